#include "data/rowlinesmodel.h"

#include "data/database.h"
#include "data/datasource.h"
#include "data/datetext.h"

#include <QSqlQuery>

#include <sqlite3.h>

namespace quorvik {

namespace {
constexpr int kCacheLimit = 20000;
}

RowLinesModel::RowLinesModel(DataSource* source, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_fields(fields.isEmpty() ? source->fields() : fields)
{
    source->attachModel(this);
    fetchMore({});
}

int RowLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int RowLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size()) + m_extraColumns;
}

QString RowLinesModel::shown(int fieldIndex, const QString& stored) const
{
    return isDateField(m_fields.at(fieldIndex)) ? displayDate(stored) : stored;
}

QVariant RowLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return cellText(index.row(), index.column());
}

QVariant RowLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_fields.size() ? m_fields.at(section) : QString();
    return QString();
}

bool RowLinesModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_allFetched && m_source && m_source->isOpen();
}

void RowLinesModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QStringList columns;
    for (const QString& f : std::as_const(m_fields))
        columns << Database::quoted(f);
    QSqlQuery q(m_source->database().connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT %3")
                  .arg(columns.join(", "), Database::quoted(m_source->table()))
                  .arg(kBatch));
    q.addBindValue(m_lastFetched);
    if (!q.exec()) {
        m_allFetched = true;
        return;
    }
    std::vector<Line> batch;
    batch.reserve(kBatch);
    while (q.next()) {
        Line line;
        line.rowid = q.value(0).toLongLong();
        for (int i = 0; i < m_extraColumns; ++i)
            line.extra << QString();
        QStringList texts;
        for (int i = 0; i < m_fields.size(); ++i)
            texts << q.value(i + 1).toString();
        if (m_cache.size() < kCacheLimit)
            m_cache.insert(line.rowid, texts);
        m_lastFetched = line.rowid;
        batch.push_back(std::move(line));
    }
    if (batch.size() < static_cast<size_t>(kBatch))
        m_allFetched = true;
    if (batch.empty())
        return;
    const int first = static_cast<int>(m_lines.size());
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    for (Line& line : batch)
        m_lines.push_back(std::move(line));
    endInsertRows();
}

void RowLinesModel::fetchAll()
{
    if (!canFetchMore({}))
        return;
    // Only the rowids of the lines still missing; cell texts are read when they are shown.
    QSqlQuery q(m_source->database().connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid").arg(Database::quoted(m_source->table())));
    q.addBindValue(m_lastFetched);
    if (!q.exec()) {
        while (canFetchMore({}))
            fetchMore({});
        return;
    }
    std::vector<Line> rest;
    while (q.next()) {
        Line line;
        line.rowid = q.value(0).toLongLong();
        for (int i = 0; i < m_extraColumns; ++i)
            line.extra << QString();
        m_lastFetched = line.rowid;
        rest.push_back(std::move(line));
    }
    m_allFetched = true;
    if (rest.empty())
        return;
    const int first = static_cast<int>(m_lines.size());
    beginInsertRows({}, first, first + static_cast<int>(rest.size()) - 1);
    for (Line& line : rest)
        m_lines.push_back(std::move(line));
    endInsertRows();
}

Bookmark RowLinesModel::bookmarkAt(int line) const
{
    if (line < 0 || line >= static_cast<int>(m_lines.size()))
        return 0;
    return m_lines[static_cast<size_t>(line)].rowid;
}

int RowLinesModel::lineOf(Bookmark bookmark) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].rowid == bookmark)
            return static_cast<int>(i);
    return -1;
}

void RowLinesModel::reload()
{
    beginResetModel();
    m_lines.clear();
    m_cache.clear();
    m_extraColumns = 0;
    m_allFetched = false;
    m_lastFetched = 0;
    endResetModel();
    fetchMore({});
}

void RowLinesModel::removeLine(Bookmark bookmark)
{
    m_cache.remove(bookmark);
    const int line = lineOf(bookmark);
    if (line < 0)
        return;
    beginRemoveRows({}, line, line);
    m_lines.erase(m_lines.begin() + line);
    endRemoveRows();
}

void RowLinesModel::fetchBlock(int firstLine) const
{
    if (!m_source || !m_source->isOpen())
        return;
    if (m_cache.size() >= kCacheLimit)
        m_cache.clear();
    QStringList ids;
    const int last = std::min(static_cast<int>(m_lines.size()), firstLine + 128);
    for (int i = firstLine; i < last; ++i) {
        const Bookmark rowid = m_lines[static_cast<size_t>(i)].rowid;
        if (!m_cache.contains(rowid))
            ids << QString::number(rowid);
    }
    if (ids.isEmpty())
        return;
    QStringList columns;
    for (const QString& f : std::as_const(m_fields))
        columns << Database::quoted(f);
    QSqlQuery q(m_source->database().connection());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                    .arg(columns.join(", "), Database::quoted(m_source->table()), ids.join(","))))
        return;
    while (q.next()) {
        QStringList texts;
        for (int i = 0; i < m_fields.size(); ++i)
            texts << q.value(i + 1).toString();
        m_cache.insert(q.value(0).toLongLong(), texts);
    }
    // Rows deleted through another data source show empty lines until the next Refresh.
    for (const QString& id : std::as_const(ids))
        if (!m_cache.contains(id.toLongLong()))
            m_cache.insert(id.toLongLong(), QStringList());
}

QString RowLinesModel::cellText(int line, int column) const
{
    if (line < 0 || line >= static_cast<int>(m_lines.size()) || column < 0)
        return {};
    const Line& l = m_lines[static_cast<size_t>(line)];
    if (column >= m_fields.size())
        return l.extra.value(column - static_cast<int>(m_fields.size()));
    auto it = m_cache.constFind(l.rowid);
    if (it == m_cache.constEnd()) {
        fetchBlock(line);
        it = m_cache.constFind(l.rowid);
        if (it == m_cache.constEnd())
            return {};
    }
    return shown(column, it->value(column));
}

QStringList RowLinesModel::columnTexts(int column, bool asStored)
{
    fetchAll();
    QStringList texts;
    texts.reserve(static_cast<int>(m_lines.size()));
    if (column >= m_fields.size()) {
        for (const Line& l : m_lines)
            texts << l.extra.value(column - static_cast<int>(m_fields.size()));
        return texts;
    }
    QHash<Bookmark, QString> values;
    values.reserve(static_cast<qsizetype>(m_lines.size()));
    // Every row of the column at once, straight from SQLite: a sort reads the whole column.
    if (sqlite3* db = m_source->database().handle()) {
        const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2")
                                   .arg(Database::quoted(m_fields.at(column)), Database::quoted(m_source->table()))
                                   .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
                values.insert(sqlite3_column_int64(stmt, 0),
                              text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, 1)) : QString());
            }
        }
        sqlite3_finalize(stmt);
    }
    for (const Line& l : m_lines)
        texts << (asStored ? values.value(l.rowid) : shown(column, values.value(l.rowid)));
    return texts;
}

int RowLinesModel::appendColumn()
{
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    ++m_extraColumns;
    for (Line& l : m_lines)
        l.extra << QString();
    endInsertColumns();
    return column;
}

bool RowLinesModel::setExtraText(int line, int column, const QString& text)
{
    const int extra = column - static_cast<int>(m_fields.size());
    if (line < 0 || line >= static_cast<int>(m_lines.size()) || extra < 0 || extra >= m_extraColumns)
        return false;
    m_lines[static_cast<size_t>(line)].extra[extra] = text;
    const QModelIndex i = index(line, column);
    Q_EMIT dataChanged(i, i);
    return true;
}

bool RowLinesModel::setExtraColumn(int column, const QStringList& texts)
{
    const int extra = column - static_cast<int>(m_fields.size());
    if (extra < 0 || extra >= m_extraColumns || texts.size() != static_cast<qsizetype>(m_lines.size()))
        return false;
    for (size_t i = 0; i < m_lines.size(); ++i)
        m_lines[i].extra[extra] = texts.at(static_cast<qsizetype>(i));
    if (!m_lines.empty())
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    return true;
}

void RowLinesModel::reorder(const std::vector<int>& order)
{
    if (order.size() != m_lines.size())
        return;
    Q_EMIT layoutAboutToBeChanged();
    std::vector<Line> lines;
    lines.reserve(m_lines.size());
    for (int i : order)
        lines.push_back(std::move(m_lines[static_cast<size_t>(i)]));
    m_lines = std::move(lines);
    Q_EMIT layoutChanged();
}

} // namespace quorvik
