/*
 * Tracks a position in one table by rowid, moving with prepared queries that fetch the next or
 * previous rowid, and fills the bound controls from the row read. AddNew and Edit open a pending
 * row held in m_pending, whose values come from bound boxes or setValue; update writes it with
 * INSERT or UPDATE, and cancelUpdate returns to the position saved before it began. Text typed
 * into boxes while nothing is pending is written by writeChangedBoxes whenever the row is left, on
 * Edit and on close. Moves and edits need a successful open first, since each checks m_open.
 */
#include "data/datasource.h"

#include "data/bindings.h"
#include "data/database.h"
#include "data/failuretext.h"
#include "data/rowlinesmodel.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWidget>

#include <limits>

namespace quorvik {

DataSource::DataSource(Database& database, const QString& table, QObject* parent)
    : QObject(parent), m_db(database), m_table(table)
{
    // The database's source list is what editedInAnotherWindow walks through sources().
    m_db.addSource(this);
}

DataSource::~DataSource()
{
    // close runs before removal, so typed text is written or dropped while the database still
    // lists this source.
    close();
    m_db.removeSource(this);
}

bool DataSource::editedInAnotherWindow() const
{
    const Bookmark row = bookmark();
    // With no current row nothing can be edited elsewhere, so the answer is false at once.
    if (row == 0)
        return false;
    const QWidget* own = window();
    for (const DataSource* other : m_db.sources()) {
        const QWidget* otherWindow = other->window();
        // Sources without a window, and those in this same window, are skipped: only another
        // window's Edit counts.
        if (other == this || !otherWindow || otherWindow == own)
            continue;
        if (other->m_table == m_table && other->m_mode == EditMode::Editing && other->bookmark() == row)
            return true;
    }
    return false;
}

bool DataSource::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool DataSource::failNotOpen()
{
    // A source whose opening failed tells why, not only that it is closed.
    return fail(m_openError.isEmpty() ? failure::notOpen() : m_openError);
}

bool DataSource::failSql(const QSqlError& error)
{
    return fail(failure::fromSql(error, m_db.handle()));
}

QString DataSource::noRowReason() const
{
    // Deleted is checked first, because after deleteRow m_deleted is set while BOF and EOF may
    // both be false; BOF and EOF both true is the empty-table state that open and setEmpty set.
    if (m_deleted)
        return failure::rowDeleted();
    return m_bof && m_eof ? failure::emptyTable() : failure::noCurrentRow();
}

QWidget* DataSource::window() const
{
    // Only a widget parent yields a window; a source parented to a plain QObject has none and is
    // skipped by editedInAnotherWindow.
    auto* widget = qobject_cast<QWidget*>(parent());
    return widget ? widget->window() : nullptr;
}

void DataSource::dropPending()
{
    // Clears the pending state but not the position; callers that restore m_beforePending do that
    // themselves.
    m_mode = EditMode::None;
    m_pending.clear();
    m_original.clear();
    m_setByCode.clear();
}

bool DataSource::open()
{
    // Both errors are cleared so a successful reopen leaves no stale reason for failNotOpen.
    m_error.clear();
    m_openError.clear();
    if (!m_db.isOpen())
        return fail(failure::notOpen());
    QSqlQuery q(m_db.connection());
    // Single quotes in the table name are doubled so the name stays inside the SQL string literal,
    // e.g. o'k becomes 'o''k'.
    if (!q.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1')")
                    .arg(QString(m_table).replace(QLatin1Char('\''), QStringLiteral("''"))))) {
        failSql(q.lastError());
        // Kept apart from m_error, which later operations overwrite, so failNotOpen can still give
        // this reason.
        m_openError = m_error;
        return false;
    }
    m_fields.clear();
    while (q.next())
        m_fields << q.value(0).toString();
    QStringList quotedFields;
    for (const QString& field : std::as_const(m_fields))
        quotedFields << Database::quoted(field);
    m_columnList = quotedFields.join(QStringLiteral(", "));
    // The cached statements hold the old column list, so they are dropped and prepared again by
    // statement on next use.
    m_nextQuery.reset();
    m_previousQuery.reset();
    m_rowQuery.reset();
    // A table that reports no columns returns here with m_open still false.
    if (m_fields.isEmpty())
        return fail(failure::noSuchTable(m_table));
    m_open = true;
    dropPending();
    m_rowid = 0;
    m_deleted = false;
    m_bof = m_eof = true;
    m_values.clear();
    bool found = false;
    // Seeking past rowid 0 reaches the row with the lowest positive rowid.
    const bool moved = seek(true, 0, &found);
    // readRow changes the position only when it finds a row, so the empty state is set here
    // explicitly.
    if (!found) {
        m_rowid = 0;
        m_bof = m_eof = true; // an empty table
    }
    showRow();
    Q_EMIT refreshed();
    // The source is open even when this first read fails; the result only tells whether that read
    // ran.
    return moved;
}

void DataSource::close()
{
    if (!m_open)
        return;
    if (isPending()) {
        // A row still pending when its window unloads is dropped.
        dropPending();
    } else {
        // Typed text is stored; when that fails the user is told and may try again.
        while (!writeChangedBoxes()) {
            // section(0, 1) keeps the first two lines of the error for the question.
            const QString why = m_error.section(QLatin1Char('\n'), 0, 1);
            // The loop ends once the text is written or notifyFailure returns false.
            if (!m_db.notifyFailure(this, why + QStringLiteral("\nTry again? With No the text is not stored."), true))
                break;
        }
    }
    m_open = false;
    // Bindings are released, so controls bound before close no longer follow this source after a
    // reopen.
    m_bindings.clear();
    m_nextQuery.reset();
    m_previousQuery.reset();
    m_rowQuery.reset();
}

QSqlQuery& DataSource::statement(std::unique_ptr<QSqlQuery>& slot, const QString& sql)
{
    // Each slot is prepared once and reused until open or close resets it; forward-only suits
    // queries that read at most one row.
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
    // The single placeholder takes the rowid; finish below releases the result so the same
    // prepared query can run again.
    query.addBindValue(rowid);
    if (!query.exec())
        return failSql(query.lastError());
    if (query.next()) {
        *found = true;
        m_values.clear();
        // Column 0 is the rowid, so field i is read from column i + 1.
        for (int i = 0; i < m_fields.size(); ++i)
            m_values << query.value(i + 1).toString();
        m_rowid = query.value(0).toLongLong();
        // A row read clears BOF, EOF and deleted together: the position is on a live row.
        m_bof = m_eof = m_deleted = false;
    }
    query.finish();
    return true;
}

bool DataSource::loadRow(Bookmark rowid)
{
    bool found = false;
    QSqlQuery& q = statement(
        m_rowQuery,
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?").arg(m_columnList, Database::quoted(m_table)));
    if (!readRow(q, rowid, &found))
        return false;
    // A query that ran but found nothing means the row is gone; the position stays as it was.
    return found || fail(failure::rowDeleted());
}

// Finds the first row after (forward) or before "from"; *found says whether there was one.
bool DataSource::seek(bool forward, Bookmark from, bool* found)
{
    // Forward finds the smallest rowid above from, backward the largest below it: with rows 3, 7
    // and 9, from 7 gives 9 forward and 3 backward.
    QSqlQuery& q = forward ? statement(m_nextQuery, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? "
                                                                   "ORDER BY rowid ASC LIMIT 1")
                                                        .arg(m_columnList, Database::quoted(m_table)))
                           : statement(m_previousQuery, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid < ? "
                                                                       "ORDER BY rowid DESC LIMIT 1")
                                                            .arg(m_columnList, Database::quoted(m_table)));
    return readRow(q, from, found);
}

// Before the current row is left: drops a pending row, writes boxes changed while nothing was pending.
// False when typed text could not be written: the row stays current with the text in its boxes.
bool DataSource::leaveRow()
{
    // A pending row is dropped, never written, when the row is left.
    if (isPending())
        dropPending();
    return writeChangedBoxes();
}

bool DataSource::hasTypedText() const
{
    // While a row is pending, box edits belong to that row, so none count as typed text.
    if (isPending())
        return false;
    for (const auto& binding : m_bindings)
        if (binding->alive() && binding->editable() && binding->changed)
            return true;
    return false;
}

bool DataSource::writeChangedBoxes()
{
    if (isPending())
        return true;
    QStringList fields;
    QStringList values;
    for (auto& binding : m_bindings) {
        if (!binding->alive() || !binding->changed || !binding->editable())
            continue;
        // A box edited back to the text it showed is unmarked and not written.
        if (!binding->differs()) {
            binding->changed = false; // typed and taken back
            continue;
        }
        // With two boxes on one field, the first in binding order supplies the value and later
        // ones are ignored.
        if (!fields.contains(binding->field())) {
            fields << binding->field();
            values << binding->read();
        }
    }
    if (fields.isEmpty())
        return true;
    // With no current row nothing is written; the boxes keep their text and changed mark, and the
    // error says why.
    if (!hasCurrentRow())
        return fail(failure::typedTextKept(fields, noRowReason()));
    QStringList sets;
    for (const QString& field : std::as_const(fields))
        sets << Database::quoted(field) + QStringLiteral(" = ?");
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Database::quoted(m_table), sets.join(", ")));
    for (const QString& v : std::as_const(values))
        q.addBindValue(v);
    q.addBindValue(m_rowid);
    if (!q.exec())
        return fail(failure::typedTextKept(fields, failure::fromSql(q.lastError(), m_db.handle())));
    // Zero rows affected means the row was deleted meanwhile, for instance from another window.
    if (q.numRowsAffected() == 0)
        return fail(failure::typedTextKept(fields, failure::rowDeleted()));
    // The cached values take the written text, so value() agrees with the table without a re-read.
    for (int i = 0; i < fields.size(); ++i) {
        const int index = m_fields.indexOf(fields.at(i));
        if (index >= 0 && index < m_values.size())
            m_values[index] = values.at(i);
    }
    // Every box of a written field is unmarked, including boxes skipped above; editable ones take
    // their current text as their new baseline.
    for (auto& binding : m_bindings) {
        if (binding->alive() && fields.contains(binding->field())) {
            binding->changed = false;
            if (binding->editable())
                binding->shown = binding->read();
        }
    }
    return true;
}

bool DataSource::moveFirst()
{
    if (!m_open)
        return failNotOpen();
    // When typed text cannot be written the move is refused and the row stays current.
    if (!leaveRow())
        return false;
    bool found = false;
    const bool ok = seek(true, 0, &found);
    // A read that failed (the file locked) leaves the shown row as it is.
    if (ok && !found)
        setEmpty();
    showRow();
    // On an empty table the bound controls are cleared first, then false is returned with
    // emptyTable.
    return ok && (found || fail(failure::emptyTable()));
}

bool DataSource::moveLast()
{
    if (!m_open)
        return failNotOpen();
    if (!leaveRow())
        return false;
    bool found = false;
    // Seeking below the largest qint64 reaches the row with the highest rowid.
    const bool ok = seek(false, std::numeric_limits<qint64>::max(), &found);
    // A read that failed (the file locked) leaves the shown row as it is.
    if (ok && !found)
        setEmpty();
    showRow();
    return ok && (found || fail(failure::emptyTable()));
}

bool DataSource::moveNext()
{
    if (!m_open)
        return failNotOpen();
    // Already past the end: emptyTable when BOF is also set, otherwise noCurrentRow.
    if (m_eof)
        return fail(m_bof ? failure::emptyTable() : failure::noCurrentRow());
    if (!leaveRow())
        return false;
    bool found = false;
    // From BOF the search starts at 0 to reach the first row; otherwise from m_rowid, which after
    // deleteRow still holds the deleted rowid, so the row after it is found.
    const bool ok = seek(true, m_bof ? 0 : m_rowid, &found);
    if (ok && !found) {
        // Past the last row: EOF. The last position is kept to come back from.
        m_eof = true;
        // BOF stays set only when it already was and no rowid is kept, so BOF and EOF both true
        // still marks the empty state.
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
        return failNotOpen();
    // Already before the start: emptyTable when EOF is also set, otherwise noCurrentRow.
    if (m_bof)
        return fail(m_eof ? failure::emptyTable() : failure::noCurrentRow());
    if (!leaveRow())
        return false;
    bool found = false;
    // From EOF the search starts at the top of the rowid range to reach the last row.
    const bool ok = seek(false, m_eof ? std::numeric_limits<qint64>::max() : m_rowid, &found);
    if (ok && !found) {
        m_bof = true;
        // EOF stays set only when it already was and no rowid is kept, mirroring moveNext.
        m_eof = m_eof && m_rowid == 0;
        m_deleted = false;
        m_values.clear();
    }
    showRow();
    return ok;
}

// The empty-table state: BOF and EOF with no rowid and no values.
void DataSource::setEmpty()
{
    m_rowid = 0;
    m_bof = m_eof = true;
    m_deleted = false;
    m_values.clear();
}

bool DataSource::rowExists(Bookmark rowid)
{
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
    q.addBindValue(rowid);
    if (!q.exec())
        return failSql(q.lastError());
    // A row present gives true; a query that ran and found none fails with rowDeleted.
    return q.next() || fail(failure::rowDeleted());
}

bool DataSource::setBookmark(Bookmark bookmark)
{
    if (!m_open)
        return failNotOpen();
    // 0 names no row, and negative bookmarks are refused the same way.
    if (bookmark <= 0)
        return fail(failure::rowDeleted());
    // Existence is checked before leaveRow, so a bad bookmark fails without writing typed text or
    // dropping a pending row.
    if (!rowExists(bookmark) || !leaveRow())
        return false;
    const bool ok = loadRow(bookmark);
    showRow();
    return ok;
}

bool DataSource::refresh()
{
    // A closed source is opened instead, which also emits refreshed.
    if (!m_open)
        return open();
    if (isPending())
        dropPending();
    // Text typed into a box and not yet written stays with its row, which stays current: it is written
    // when the user leaves the row, not by a Refresh that another window asked for.
    bool keep = hasTypedText() && hasCurrentRow();
    bool ok = true;
    // loadRow re-reads the kept row from the table; a failure means it is gone.
    if (keep && !loadRow(m_rowid)) {
        // The row went away in another window: its typed text has nowhere to go.
        keep = false;
        QStringList boxes;
        for (const auto& binding : m_bindings)
            if (binding->alive() && binding->editable() && binding->changed && !boxes.contains(binding->field()))
                boxes << binding->field();
        // Only the first two lines of the message are passed, and the source then moves to the
        // first row below.
        m_db.notifyFailure(this, failure::typedTextKept(boxes, failure::rowDeleted()).section(QLatin1Char('\n'), 0, 1),
                           false);
    }
    if (!keep) {
        bool found = false;
        // Without kept text the source goes back to the first row, as open does.
        ok = seek(true, 0, &found);
        if (ok && !found)
            setEmpty();
    }
    // keep makes showRow leave boxes that hold unwritten typed text untouched.
    showRow(keep);
    // A read that failed (the file locked) leaves the shown row and the lists as they are.
    if (!ok)
        return false;
    // m_models holds QPointer, so lists destroyed since attaching are null and skipped.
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
        return failNotOpen();
    if (!leaveRow())
        return false;
    // The position is saved before the row becomes pending, so update and cancelUpdate can return
    // to it.
    m_beforePending = {m_rowid, m_bof, m_eof, m_deleted};
    dropPending();
    // dropPending clears m_pending first, so showRow fills every bound box with an empty value for
    // the new row.
    m_mode = EditMode::Adding;
    showRow();
    return true;
}

bool DataSource::edit()
{
    if (!m_open)
        return failNotOpen();
    if (isPending())
        dropPending();
    if (!hasCurrentRow())
        return fail(noRowReason());
    // Typed text from before is written first, so it is part of the row Edit starts from.
    if (!writeChangedBoxes())
        return false;
    // The row as stored now, in case another window changed it.
    if (!loadRow(m_rowid))
        return false;
    // Edit needs a current row, so the saved position is always a plain row.
    m_beforePending = {m_rowid, false, false, false};
    m_mode = EditMode::Editing;
    // changedFields compares setValue values with this copy to tell real changes.
    m_original = m_values;
    for (int i = 0; i < m_fields.size(); ++i)
        m_pending.insert(m_fields.at(i), m_values.value(i));
    showRow();
    return true;
}

QString DataSource::pendingValueFor(const QString& field) const
{
    // A bound box changed by the user or the program wins; then a value set by the program; then the box.
    const FieldBinding* box = nullptr;
    for (const auto& binding : m_bindings) {
        if (!binding->alive() || !binding->editable() || binding->field() != field)
            continue;
        // A box whose text differs from what it last showed is taken at once, before any setValue
        // value.
        if (binding->differs())
            return binding->read();
        if (!box)
            box = binding.get();
    }
    // A field set by setValue, or one with no editable box, takes its m_pending value; otherwise
    // the first box's text, which here matches what it showed.
    if (m_setByCode.contains(field) || !box)
        return m_pending.value(field);
    return box->read();
}

void DataSource::changedFields(QStringList* fields, QStringList* values) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString& field = m_fields.at(i);
        // A field counts as changed when setValue gave it a value unlike the one read at Edit, or
        // when any box bound to it differs from what it last showed.
        bool changed = m_setByCode.contains(field) && m_pending.value(field) != m_original.value(i);
        for (const auto& binding : m_bindings)
            if (!changed && binding->field() == field && binding->differs())
                changed = true;
        if (changed) {
            *fields << field;
            *values << pendingValueFor(field);
        }
    }
}

bool DataSource::update()
{
    if (!m_open)
        return failNotOpen();
    if (!isPending())
        return fail(failure::nothingPending());
    QStringList fields;
    QStringList values;
    if (m_mode == EditMode::Adding) {
        // Adding writes every field, so a field with no box and no setValue gets an empty string.
        fields = m_fields;
        for (const QString& field : std::as_const(m_fields))
            values << pendingValueFor(field);
    } else {
        // Only what this window changed since Edit: other windows' changes to the other fields stand.
        changedFields(&fields, &values);
    }
    QStringList names;
    for (const QString& field : std::as_const(fields))
        names << Database::quoted(field);
    QSqlQuery q(m_db.connection());
    bool written = true;
    if (m_mode == EditMode::Adding) {
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Database::quoted(m_table), names.join(", "), marks.join(", ")));
    } else if (!fields.isEmpty()) {
        // Names joined with " = ?, " and a final " = ?" form the SET list, e.g. "a" and "b" become
        // "a" = ?, "b" = ?.
        q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                      .arg(Database::quoted(m_table), names.join(QStringLiteral(" = ?, "))));
    } else {
        // Nothing changed: the row is left as stored, if it is still there.
        if (!rowExists(m_rowid))
            return false;
        written = false;
    }
    if (written) {
        for (const QString& v : std::as_const(values))
            q.addBindValue(v);
        // The rowid binds the WHERE placeholder, which comes after the values.
        if (m_mode == EditMode::Editing)
            q.addBindValue(m_rowid);
        if (!q.exec())
            return failSql(q.lastError());
        // Zero rows affected on an edit means the row was deleted meanwhile; the row stays
        // pending.
        if (m_mode == EditMode::Editing && q.numRowsAffected() == 0)
            return fail(failure::rowDeleted());
    }

    const bool adding = m_mode == EditMode::Adding;
    // For an insert the new rowid comes from lastInsertId.
    const Bookmark writtenRow = adding ? q.lastInsertId().toLongLong() : m_rowid;
    m_lastModified = writtenRow;
    dropPending();
    // All boxes are unmarked, since their text is now stored or replaced by showRow below.
    for (auto& binding : m_bindings)
        binding->changed = false;
    if (adding) {
        // The row current before AddNew is current again; with none, the new row.
        const Position before = m_beforePending;
        // A plain saved row is read again; if that read fails, the next test fails too and the new
        // row is loaded instead.
        if (before.rowid != 0 && !before.bof && !before.eof && !before.deleted && loadRow(before.rowid)) {
            // restored
        } else if (before.rowid != 0 && (before.bof || before.eof || before.deleted)) {
            // A saved BOF, EOF or deleted position is restored as it was, with no values.
            m_rowid = before.rowid;
            m_bof = before.bof;
            m_eof = before.eof;
            m_deleted = before.deleted;
            m_values.clear();
        } else {
            // With no earlier row, as after AddNew on an empty table, the new row becomes current.
            loadRow(writtenRow);
        }
    } else {
        loadRow(writtenRow);
    }
    showRow();
    return true;
}

bool DataSource::cancelUpdate()
{
    if (!m_open)
        return failNotOpen();
    if (!isPending())
        return fail(failure::nothingPending());
    dropPending();
    const Position before = m_beforePending;
    // The position from before AddNew or Edit comes back; its values are read again only when it
    // is a plain row.
    m_rowid = before.rowid;
    m_bof = before.bof;
    m_eof = before.eof;
    m_deleted = before.deleted;
    m_values.clear();
    // Marking the row deleted makes hasCurrentRow false until the next move.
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
        return failNotOpen();
    // A pending row must be updated or cancelled before a delete.
    if (isPending())
        return fail(failure::rowPending());
    if (!hasCurrentRow())
        return fail(noRowReason());
    QSqlQuery q(m_db.connection());
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Database::quoted(m_table)));
    q.addBindValue(m_rowid);
    if (!q.exec())
        return failSql(q.lastError());
    if (q.numRowsAffected() == 0)
        return fail(failure::rowDeleted());
    const Bookmark gone = m_rowid;
    for (auto& binding : m_bindings)
        binding->changed = false;
    // The rowid is kept with m_deleted set, so moveNext and movePrevious step from where the row
    // was.
    m_deleted = true;
    m_values.clear();
    // Attached lists drop the row's line instead of reloading.
    for (const auto& model : std::as_const(m_models))
        if (model)
            model->removeLine(gone);
    showRow();
    Q_EMIT rowDeleted(gone);
    return true;
}

QString DataSource::value(const QString& field) const
{
    // While pending, values come from the boxes and setValue, as update would write them.
    if (isPending())
        return pendingValueFor(field);
    const int index = m_fields.indexOf(field);
    // An unknown field, or a position with no row (values cleared), gives an empty string.
    return index >= 0 ? m_values.value(index) : QString();
}

bool DataSource::setValue(const QString& field, const QString& value)
{
    // The field is checked first, so a bad name reports noSuchField even with nothing pending.
    if (!m_fields.contains(field))
        return fail(failure::noSuchField(m_table, field));
    if (!isPending())
        return fail(failure::nothingPending());
    m_pending.insert(field, value);
    m_setByCode.insert(field);
    // The flag whose address each binding receives in bind stays raised while code fills the
    // controls.
    m_filling = true;
    for (auto& binding : m_bindings) {
        if (binding->alive() && binding->field() == field) {
            binding->show(value, true);
            // The box's baseline becomes the text it shows now, so it does not count as differing
            // from the set value.
            if (binding->editable())
                binding->shown = binding->read();
        }
    }
    m_filling = false;
    return true;
}

QStringList DataSource::columnValues(const QString& field, QString* error) const
{
    QStringList values;
    QSqlQuery q(m_db.connection());
    q.setForwardOnly(true);
    // The field name is quoted but not checked against the table's fields; a query failure leaves
    // the list empty and fills *error when given.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(Database::quoted(field), Database::quoted(m_table)))) {
        if (error)
            *error = failure::fromSql(q.lastError(), m_db.handle());
        return values;
    }
    while (q.next())
        values << q.value(0).toString();
    return values;
}

void DataSource::bind(QWidget* control, const QString& field)
{
    auto binding = FieldBinding::make(control, field, &m_filling);
    // make gives null for a control it cannot bind, and then nothing is bound.
    if (!binding)
        return;
    m_filling = true;
    // A control bound to a closed source stays unfilled until the next showRow; editable ones
    // still record their text as baseline.
    if (m_open)
        binding->show(value(field), hasCurrentRow() || isPending());
    if (binding->editable())
        binding->shown = binding->read();
    m_filling = false;
    m_bindings.push_back(std::move(binding));
}

void DataSource::attachModel(RowLinesModel* model)
{
    m_models.append(model);
}

void DataSource::showRow(bool keepTyped)
{
    m_filling = true;
    const bool hasRow = hasCurrentRow() || isPending();
    for (auto& binding : m_bindings) {
        if (!binding->alive())
            continue;
        if (keepTyped && binding->changed && binding->editable())
            continue;
        QString v;
        // Adding and Editing both show the m_pending value, so showRow resets boxes to the pending
        // row rather than keeping typed text.
        if (m_mode == EditMode::Adding)
            v = m_pending.value(binding->field());
        else if (m_mode == EditMode::Editing)
            v = m_pending.value(binding->field());
        else
            v = value(binding->field());
        binding->show(v, hasRow);
        if (binding->editable())
            binding->shown = binding->read();
        // Every shown control loses its changed mark, so only edits made after this fill count as
        // typed text.
        binding->changed = false;
    }
    m_filling = false;
    // Emitted on every call, even when the position did not change.
    Q_EMIT currentChanged();
}

void unloadDataSources(QObject* window)
{
    if (!window)
        return;
    // findChildren searches recursively, so sources held by any widget of the window are closed.
    const auto sources = window->findChildren<DataSource*>();
    for (DataSource* source : sources)
        source->close();
}

} // namespace quorvik
