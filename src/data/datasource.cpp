#include "data/datasource.h"

#include "data/bindings.h"
#include "data/database.h"
#include "data/rowlinesmodel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <limits>

namespace quorvik {

DataSource::DataSource(Database& database, const QString& table, QObject* parent)
    : QObject(parent), m_db(database), m_table(table)
{
}

DataSource::~DataSource()
{
    close();
}

bool DataSource::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool DataSource::open()
{
    m_error.clear();
    if (!m_db.isOpen())
        return fail(QStringLiteral("The database is not open."));
    QSqlQuery q(m_db.connection());
    if (!q.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(QString(m_table).replace(
            QLatin1Char('\''), QStringLiteral("''")))))
        return fail(q.lastError().text());
    m_fields.clear();
    while (q.next())
        m_fields << q.value(0).toString();
    QStringList quotedFields;
    for (const QString& field : std::as_const(m_fields))
        quotedFields << Database::quoted(field);
    m_columnList = quotedFields.join(QStringLiteral(", "));
    m_nextQuery.reset();
    m_previousQuery.reset();
    m_rowQuery.reset();
    if (m_fields.isEmpty())
        return fail(QStringLiteral("The table \"%1\" does not exist.").arg(m_table));
    m_open = true;
    m_mode = EditMode::None;
    m_pending.clear();
    m_rowid = 0;
    m_deleted = false;
    m_bof = m_eof = true;
    m_values.clear();
    bool found = false;
    const bool moved = seek(true, 0, &found);
    if (!found) {
        m_rowid = 0;
        m_bof = m_eof = true; // an empty table
    }
    showRow();
    Q_EMIT refreshed();
    return moved;
}

void DataSource::close()
{
    if (!m_open)
        return;
    if (isPending()) {
        // A row still pending when its window unloads is dropped.
        m_mode = EditMode::None;
        m_pending.clear();
    } else {
        writeChangedBoxes();
    }
    m_open = false;
    m_bindings.clear();
    m_nextQuery.reset();
    m_previousQuery.reset();
    m_rowQuery.reset();
}

QSqlQuery& DataSource::statement(std::unique_ptr<QSqlQuery>& slot, const QString& sql)
{
    if (!slot) {
        slot = std::make_unique<QSqlQuery>(m_db.connection());
        slot->setForwardOnly(true);
        slot->prepare(sql);
    }
    return *slot;
}

// Runs a prepared row query with one bound rowid; a row found becomes the current row.
bool DataSource::readRow(QSqlQuery& query, Bookmark rowid, bool* found)
{
    *found = false;
    query.addBindValue(rowid);
    if (!query.exec())
        return fail(query.lastError().text());
    if (query.next()) {
        *found = true;
        m_values.clear();
        for (int i = 0; i < m_fields.size(); ++i)
            m_values << query.value(i + 1).toString();
        m_rowid = query.value(0).toLongLong();
        m_bof = m_eof = m_deleted = false;
    }
    query.finish();
    return true;
}

bool DataSource::loadRow(Bookmark rowid)
{
    bool found = false;
    QSqlQuery& q = statement(m_rowQuery, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
                                             .arg(m_columnList, Database::quoted(m_table)));
    if (!readRow(q, rowid, &found))
        return false;
    return found || fail(QStringLiteral("The row no longer exists."));
}

// Finds the first row after (forward) or before "from"; *found says whether there was one.
bool DataSource::seek(bool forward, Bookmark from, bool* found)
{
    QSqlQuery& q = forward ? statement(m_nextQuery, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? "
                                                                   "ORDER BY rowid ASC LIMIT 1")
                                                        .arg(m_columnList, Database::quoted(m_table)))
                           : statement(m_previousQuery, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid < ? "
                                                                       "ORDER BY rowid DESC LIMIT 1")
                                                            .arg(m_columnList, Database::quoted(m_table)));
    return readRow(q, from, found);
}

// Before the current row is left: drops a pending row, writes boxes changed while nothing was pending.
bool DataSource::leaveRow()
{
    if (isPending()) {
        m_mode = EditMode::None;
        m_pending.clear();
    }
    return writeChangedBoxes();
}

bool DataSource::writeChangedBoxes()
{
    QStringList fields;
    QStringList values;
    for (auto& binding : m_bindings) {
        if (!binding->alive() || !binding->changed || !binding->editable())
            continue;
        binding->changed = false;
        if (!fields.contains(binding->field())) {
            fields << binding->field();
            values << binding->read();
        }
    }
    if (fields.isEmpty() || !hasCurrentRow() || isPending())
        return true;
    QStringList sets;
    for (const QString& field : fields)
        sets << Database::quoted(field) + QStringLiteral(" = ?");
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Database::quoted(m_table), sets.join(", ")));
    for (const QString& v : values)
        q.addBindValue(v);
    q.addBindValue(m_rowid);
    if (!q.exec())
        return fail(q.lastError().text());
    for (int i = 0; i < fields.size(); ++i) {
        const int index = m_fields.indexOf(fields.at(i));
        if (index >= 0 && index < m_values.size())
            m_values[index] = values.at(i);
    }
    return true;
}

bool DataSource::moveFirst()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    leaveRow();
    bool found = false;
    const bool ok = seek(true, 0, &found);
    if (!found)
        setEmpty();
    showRow();
    return ok && (found || fail(QStringLiteral("No current record.")));
}

bool DataSource::moveLast()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    leaveRow();
    bool found = false;
    const bool ok = seek(false, std::numeric_limits<qint64>::max(), &found);
    if (!found)
        setEmpty();
    showRow();
    return ok && (found || fail(QStringLiteral("No current record.")));
}

bool DataSource::moveNext()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (m_eof)
        return fail(QStringLiteral("No current record."));
    leaveRow();
    bool found = false;
    const bool ok = seek(true, m_bof ? 0 : m_rowid, &found);
    if (ok && !found) {
        // Past the last row: EOF. The last position is kept to come back from.
        m_eof = true;
        m_bof = m_bof && m_rowid == 0;
        m_deleted = false;
        m_values.clear();
    }
    showRow();
    return ok;
}

bool DataSource::movePrevious()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (m_bof)
        return fail(QStringLiteral("No current record."));
    leaveRow();
    bool found = false;
    const bool ok = seek(false, m_eof ? std::numeric_limits<qint64>::max() : m_rowid, &found);
    if (ok && !found) {
        m_bof = true;
        m_eof = m_eof && m_rowid == 0;
        m_deleted = false;
        m_values.clear();
    }
    showRow();
    return ok;
}

void DataSource::setEmpty()
{
    m_rowid = 0;
    m_bof = m_eof = true;
    m_deleted = false;
    m_values.clear();
}

bool DataSource::setBookmark(Bookmark bookmark)
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (bookmark <= 0)
        return fail(QStringLiteral("Not a valid bookmark."));
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
    q.addBindValue(bookmark);
    if (!q.exec())
        return fail(q.lastError().text());
    if (!q.next())
        return fail(QStringLiteral("Not a valid bookmark: the row no longer exists."));
    leaveRow();
    const bool ok = loadRow(bookmark);
    showRow();
    return ok;
}

bool DataSource::refresh()
{
    if (!m_open)
        return open();
    leaveRow();
    bool found = false;
    const bool ok = seek(true, 0, &found);
    if (!found)
        setEmpty();
    showRow();
    for (const auto& model : std::as_const(m_models))
        if (model)
            model->reload();
    Q_EMIT refreshed();
    return ok;
}

int DataSource::recordCount() const
{
    return m_db.rowCount(m_table);
}

bool DataSource::addNew()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    leaveRow();
    m_beforePending = {m_rowid, m_bof, m_eof, m_deleted};
    m_mode = EditMode::Adding;
    m_pending.clear();
    showRow();
    return true;
}

bool DataSource::edit()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (isPending()) {
        m_mode = EditMode::None;
        m_pending.clear();
    }
    if (!hasCurrentRow())
        return fail(QStringLiteral("No current record."));
    writeChangedBoxes();
    // The row as stored now, in case another window changed it.
    if (!loadRow(m_rowid))
        return false;
    m_beforePending = {m_rowid, false, false, false};
    m_mode = EditMode::Editing;
    m_pending.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_pending.insert(m_fields.at(i), m_values.value(i));
    showRow();
    return true;
}

QString DataSource::pendingValueFor(const QString& field) const
{
    // The value standing in a bound control wins over the value set by the program.
    for (const auto& binding : m_bindings)
        if (binding->alive() && binding->editable() && binding->field() == field)
            return binding->read();
    return m_pending.value(field);
}

bool DataSource::update()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (!isPending())
        return fail(QStringLiteral("Update without AddNew or Edit."));
    QStringList values;
    for (const QString& field : std::as_const(m_fields))
        values << pendingValueFor(field);
    QSqlQuery q(m_db.connection());
    if (m_mode == EditMode::Adding) {
        QStringList names;
        QStringList marks;
        for (const QString& field : std::as_const(m_fields)) {
            names << Database::quoted(field);
            marks << QStringLiteral("?");
        }
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Database::quoted(m_table), names.join(", "), marks.join(", ")));
    } else {
        QStringList sets;
        for (const QString& field : std::as_const(m_fields))
            sets << Database::quoted(field) + QStringLiteral(" = ?");
        q.prepare(
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Database::quoted(m_table), sets.join(", ")));
    }
    for (const QString& v : std::as_const(values))
        q.addBindValue(v);
    if (m_mode == EditMode::Editing)
        q.addBindValue(m_rowid);
    if (!q.exec())
        return fail(q.lastError().text());
    if (m_mode == EditMode::Editing && q.numRowsAffected() == 0)
        return fail(QStringLiteral("The row was deleted by another window, so the changes could not be saved."));

    const bool adding = m_mode == EditMode::Adding;
    const Bookmark written = adding ? q.lastInsertId().toLongLong() : m_rowid;
    m_lastModified = written;
    m_mode = EditMode::None;
    m_pending.clear();
    for (auto& binding : m_bindings)
        binding->changed = false;
    if (adding) {
        // The row current before AddNew is current again; with none, the new row.
        const Position before = m_beforePending;
        if (before.rowid != 0 && !before.bof && !before.eof && !before.deleted && loadRow(before.rowid)) {
            // restored
        } else if (before.rowid != 0 && (before.bof || before.eof || before.deleted)) {
            m_rowid = before.rowid;
            m_bof = before.bof;
            m_eof = before.eof;
            m_deleted = before.deleted;
            m_values.clear();
        } else {
            loadRow(written);
        }
    } else {
        loadRow(written);
    }
    showRow();
    return true;
}

bool DataSource::cancelUpdate()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (!isPending())
        return fail(QStringLiteral("CancelUpdate without AddNew or Edit."));
    m_mode = EditMode::None;
    m_pending.clear();
    const Position before = m_beforePending;
    m_rowid = before.rowid;
    m_bof = before.bof;
    m_eof = before.eof;
    m_deleted = before.deleted;
    m_values.clear();
    if (hasCurrentRow() && !loadRow(m_rowid)) {
        // The row went away meanwhile: nothing is current until the next move.
        m_deleted = true;
    }
    for (auto& binding : m_bindings)
        binding->changed = false;
    showRow();
    return true;
}

bool DataSource::deleteRow()
{
    if (!m_open)
        return fail(QStringLiteral("The data source is not open."));
    if (isPending())
        return fail(QStringLiteral("Delete while a row is being added or edited."));
    if (!hasCurrentRow())
        return fail(QStringLiteral("No current record."));
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
    q.addBindValue(m_rowid);
    if (!q.exec())
        return fail(q.lastError().text());
    if (q.numRowsAffected() == 0)
        return fail(QStringLiteral("The row no longer exists."));
    const Bookmark gone = m_rowid;
    for (auto& binding : m_bindings)
        binding->changed = false;
    m_deleted = true;
    m_values.clear();
    for (const auto& model : std::as_const(m_models))
        if (model)
            model->removeLine(gone);
    showRow();
    Q_EMIT rowDeleted(gone);
    return true;
}

QString DataSource::value(const QString& field) const
{
    if (isPending())
        return pendingValueFor(field);
    const int index = m_fields.indexOf(field);
    return index >= 0 ? m_values.value(index) : QString();
}

bool DataSource::setValue(const QString& field, const QString& value)
{
    if (!m_fields.contains(field))
        return fail(QStringLiteral("The table \"%1\" has no field \"%2\".").arg(m_table, field));
    if (!isPending())
        return fail(QStringLiteral("Set a field without AddNew or Edit."));
    m_pending.insert(field, value);
    m_filling = true;
    for (auto& binding : m_bindings)
        if (binding->alive() && binding->field() == field)
            binding->show(value, true);
    m_filling = false;
    return true;
}

QStringList DataSource::columnValues(const QString& field, QString* error) const
{
    QStringList values;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(Database::quoted(field), Database::quoted(m_table)))) {
        if (error)
            *error = q.lastError().text();
        return values;
    }
    while (q.next())
        values << q.value(0).toString();
    return values;
}

void DataSource::bind(QWidget* control, const QString& field)
{
    auto binding = FieldBinding::make(control, field, &m_filling);
    if (!binding)
        return;
    m_filling = true;
    if (m_open)
        binding->show(value(field), hasCurrentRow() || isPending());
    m_filling = false;
    m_bindings.push_back(std::move(binding));
}

void DataSource::attachModel(RowLinesModel* model)
{
    m_models.append(model);
}

void DataSource::showRow()
{
    m_filling = true;
    const bool hasRow = hasCurrentRow() || isPending();
    for (auto& binding : m_bindings) {
        if (!binding->alive())
            continue;
        QString v;
        if (m_mode == EditMode::Adding)
            v = m_pending.value(binding->field());
        else if (m_mode == EditMode::Editing)
            v = m_pending.value(binding->field());
        else
            v = value(binding->field());
        binding->show(v, hasRow);
        binding->changed = false;
    }
    m_filling = false;
    Q_EMIT currentChanged();
}

void unloadDataSources(QObject* window)
{
    if (!window)
        return;
    const auto sources = window->findChildren<DataSource*>();
    for (DataSource* source : sources)
        source->close();
}

} // namespace quorvik
