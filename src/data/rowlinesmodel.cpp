#include "data/rowlinesmodel.h"

#include "data/database.h"
#include "data/datasource.h"
#include "platform/datetext.h"
#include "platform/sqlitestatement.h"

#include <QLocale>

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvik {

namespace {

constexpr qint32 kNoKey = INT_MAX; // a line whose row is gone sorts last

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// A stored yyyy-MM-dd date read straight from its bytes: its day number, or nothing.
std::optional<qint32> isoDayNumber(std::string_view s)
{
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
    const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    const int m = (s[5] - '0') * 10 + (s[6] - '0');
    const int d = (s[8] - '0') * 10 + (s[9] - '0');
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    static const qint64 epoch = daysFromCivil(1899, 12, 30);
    return static_cast<qint32>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - epoch);
}

// The day number of a date field's stored text: the stored form, else as the system reads a date.
std::optional<qint32> dayNumberOf(const QString& stored)
{
    auto date = storedDate(stored);
    if (!date)
        date = readDate(stored);
    if (!date)
        return std::nullopt;
    return static_cast<qint32>(dayNumber(*date));
}

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Quick answers: whole numbers, and texts that cannot start a number.
    const QChar first = t.front();
    if (!first.isDigit() && first != QLatin1Char('-') && first != QLatin1Char('+') && first != QLatin1Char('.') &&
        first != QLatin1Char(','))
        return std::nullopt;
    bool ok = false;
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return static_cast<double>(whole);
    double v = locale.toDouble(t, &ok);
    if (!ok && locale.language() != QLocale::C)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A merge sort of indices that stays within bounds whatever the comparison answers, since a comparison
// that mixes numbers and text is not a strict order.
template <typename Less> void mergeSort(std::vector<int>& items, Less less)
{
    std::vector<int> buffer(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        items.swap(buffer);
    }
}

// The grid's comparison of two cells: as numbers when both read as numbers, else as text without
// regard to case; numerically, a text that is no number counts as 0.
struct CellKey
{
    std::optional<double> number;
    QString folded;
};

bool cellLess(const CellKey& a, const CellKey& b, bool numeric)
{
    if (numeric)
        return a.number.value_or(0.0) < b.number.value_or(0.0);
    if (a.number && b.number)
        return *a.number < *b.number;
    return a.folded < b.folded;
}

// Positions 0..n-1 ordered by key, equal keys in position order; kNoKey last.
std::vector<int> stableOrder(const std::vector<qint32>& keys)
{
    const size_t n = keys.size();
    std::vector<int> order(n);
    qint32 lo = INT_MAX, hi = INT_MIN;
    for (qint32 k : keys) {
        if (k == kNoKey)
            continue;
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    if (lo > hi) {
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    const qint64 range = static_cast<qint64>(hi) - lo + 2; // the last bucket holds kNoKey
    if (range <= static_cast<qint64>(2 * n + 65536)) {
        // Counting sort: linear, and stable by construction.
        std::vector<int> start(static_cast<size_t>(range) + 1, 0);
        auto bucket = [&](qint32 k) {
            return k == kNoKey ? static_cast<size_t>(range - 1) : static_cast<size_t>(k - lo);
        };
        for (qint32 k : keys)
            ++start[bucket(k) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (size_t i = 0; i < n; ++i)
            order[static_cast<size_t>(start[bucket(keys[i])]++)] = static_cast<int>(i);
        return order;
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    return order;
}

struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

} // namespace

RowLinesModel::RowLinesModel(DataSource* source, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_fields(fields.isEmpty() ? source->fields() : fields)
{
    source->attachModel(this);
    reload();
}

int RowLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int RowLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size() + m_extras.size());
}

QString RowLinesModel::shown(int fieldIndex, const QString& stored) const
{
    return isDateField(m_fields.at(fieldIndex)) ? displayDate(stored) : stored;
}

QVariant RowLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    if (role == Qt::ToolTipRole) {
        // Tool tips take markup: the stored text is escaped so that it shows as the characters it holds.
        constexpr qsizetype kTipChars = 2000;
        const QString text = cellText(index.row(), index.column());
        if (text.isEmpty())
            return {};
        QString tip = text.left(kTipChars);
        if (text.size() > kTipChars)
            tip += QChar(0x2026);
        return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(tip.toHtmlEscaped());
    }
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

bool RowLinesModel::canFetchMore(const QModelIndex&) const
{
    return false;
}

void RowLinesModel::fetchMore(const QModelIndex&) {}

QString RowLinesModel::selectList() const
{
    QStringList columns;
    for (const QString& f : std::as_const(m_fields))
        columns << Database::quoted(f);
    return columns.join(QStringLiteral(", "));
}

void RowLinesModel::clearPages()
{
    m_pages.clear();
}

void RowLinesModel::reload()
{
    beginResetModel();
    m_extras.clear();
    m_count = 0;
    m_minRowid = m_maxRowid = 0;
    m_dense = true;
    m_holes.clear();
    m_known.clear();
    m_sorted = false;
    m_order.clear();
    m_sortedBy = -1;
    m_keys.clear();
    clearPages();
    if (m_source && m_source->isOpen()) {
        // The count is kept by the database until the file changes; the ends are two seeks.
        const int count = m_source->database().rowCount(m_source->table());
        const QString table = Database::quoted(m_source->table());
        SqlStatement ends(m_source->database().handle(),
                          QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table));
        if (count > 0 && ends && ends.next()) {
            m_count = count;
            m_minRowid = ends.integer(0);
            m_maxRowid = ends.integer(1);
            m_dense = m_maxRowid - m_minRowid + 1 == m_count;
            if (!m_dense) {
                m_known[0] = m_minRowid;
                m_known[m_count - 1] = m_maxRowid;
            }
        }
    }
    endResetModel();
}

Bookmark RowLinesModel::naturalRowid(int line) const
{
    Bookmark rowid = m_minRowid + line;
    for (Bookmark hole : m_holes) {
        if (hole > rowid)
            break;
        ++rowid;
    }
    return rowid;
}

QStringList RowLinesModel::readRowTexts(const SqlStatement& row) const
{
    QStringList texts;
    texts.reserve(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        texts << row.text(i + 1);
    return texts;
}

bool RowLinesModel::readRange(Bookmark from, Bookmark to, Page* page) const
{
    SqlStatement q(m_source->database().handle(),
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2")
                       .arg(selectList(), Database::quoted(m_source->table())));
    if (!q)
        return false;
    q.bind(1, from);
    q.bind(2, to);
    size_t i = 0;
    while (q.next()) {
        const Bookmark rowid = q.integer(0);
        while (i < page->rowids.size() && page->rowids[i] < rowid)
            ++i;
        if (i < page->rowids.size() && page->rowids[i] == rowid)
            page->texts[i++] = readRowTexts(q);
    }
    return true;
}

bool RowLinesModel::readByRowids(Page* page) const
{
    QStringList marks;
    for (size_t i = 0; i < page->rowids.size(); ++i)
        marks << QStringLiteral("?");
    SqlStatement q(m_source->database().handle(),
                   QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid IN (%3)")
                       .arg(selectList(), Database::quoted(m_source->table()), marks.join(QLatin1Char(','))));
    if (!q)
        return false;
    for (size_t i = 0; i < page->rowids.size(); ++i)
        q.bind(static_cast<int>(i) + 1, page->rowids[i]);
    QHash<Bookmark, QStringList> rows;
    while (q.next())
        rows.insert(q.integer(0), readRowTexts(q));
    for (size_t i = 0; i < page->rowids.size(); ++i)
        page->texts[i] = rows.value(page->rowids[i]);
    return true;
}

bool RowLinesModel::readByOffset(Page* page, int count) const
{
    // Counted from the nearest line whose row is known, above or below: the first and the last line are
    // always known, so End and the lines around any line read before cost a short count.
    const int first = page->first;
    const int last = first + count - 1;
    auto below = m_known.upper_bound(first);
    --below;
    const auto above = m_known.lower_bound(last);
    const int fromBelow = first - below->first;
    const int fromAbove = above->first - last;
    const QString table = Database::quoted(m_source->table());
    const bool down = fromBelow <= fromAbove;
    SqlStatement q(
        m_source->database().handle(),
        down ? QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid "
                              "LIMIT ?3 OFFSET ?4")
                   .arg(selectList(), table)
             : QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid <= ?1 AND rowid >= ?2 ORDER BY rowid DESC "
                              "LIMIT ?3 OFFSET ?4")
                   .arg(selectList(), table));
    if (!q)
        return false;
    q.bind(1, down ? below->second : above->second);
    q.bind(2, down ? m_maxRowid : m_minRowid);
    q.bind(3, count);
    q.bind(4, down ? fromBelow : fromAbove);
    std::vector<Bookmark> rowids;
    std::vector<QStringList> texts;
    while (q.next()) {
        rowids.push_back(q.integer(0));
        texts.push_back(readRowTexts(q));
    }
    if (!down) {
        std::reverse(rowids.begin(), rowids.end());
        std::reverse(texts.begin(), texts.end());
    }
    if (static_cast<int>(rowids.size()) == count) {
        m_known[first] = rowids.front();
        m_known[last] = rowids.back();
    }
    // Rows deleted through another connection since the lines were filled leave empty lines at the end.
    rowids.resize(static_cast<size_t>(count), 0);
    texts.resize(static_cast<size_t>(count));
    page->rowids = std::move(rowids);
    page->texts = std::move(texts);
    return true;
}

const RowLinesModel::Page* RowLinesModel::page(int line) const
{
    if (line < 0 || line >= m_count || !m_source || !m_source->isOpen())
        return nullptr;
    const int first = line - line % kBatch;
    for (Page& p : m_pages) {
        if (p.first == first) {
            p.used = ++m_clock;
            return &p;
        }
    }
    const int count = std::min(kBatch, m_count - first);
    Page p;
    p.first = first;
    p.texts.resize(static_cast<size_t>(count));
    if (m_sorted) {
        p.rowids.assign(m_order.begin() + first, m_order.begin() + first + count);
        readByRowids(&p);
    } else if (m_dense) {
        for (int i = 0; i < count; ++i)
            p.rowids.push_back(naturalRowid(first + i));
        readRange(p.rowids.front(), p.rowids.back(), &p);
    } else {
        readByOffset(&p, count);
    }
    p.used = ++m_clock;
    if (m_pages.size() >= static_cast<size_t>(kCachedPages)) {
        const auto oldest = std::min_element(m_pages.begin(), m_pages.end(),
                                             [](const Page& a, const Page& b) { return a.used < b.used; });
        *oldest = std::move(p);
        return &*oldest;
    }
    m_pages.push_back(std::move(p));
    return &m_pages.back();
}

Bookmark RowLinesModel::bookmarkAt(int line) const
{
    if (line < 0 || line >= m_count)
        return 0;
    if (m_sorted)
        return m_order[static_cast<size_t>(line)];
    if (m_dense)
        return naturalRowid(line);
    const Page* p = page(line);
    return p ? p->rowids[static_cast<size_t>(line - p->first)] : 0;
}

int RowLinesModel::lineOf(Bookmark bookmark) const
{
    if (m_sorted) {
        const auto it = std::find(m_order.begin(), m_order.end(), bookmark);
        return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
    }
    if (m_count == 0 || bookmark < m_minRowid || bookmark > m_maxRowid)
        return -1;
    if (m_dense) {
        const auto hole = std::lower_bound(m_holes.begin(), m_holes.end(), bookmark);
        if (hole != m_holes.end() && *hole == bookmark)
            return -1;
        const qint64 line = bookmark - m_minRowid - (hole - m_holes.begin());
        return line < m_count ? static_cast<int>(line) : -1;
    }
    for (const Page& p : m_pages) {
        const auto it = std::find(p.rowids.begin(), p.rowids.end(), bookmark);
        if (it != p.rowids.end())
            return p.first + static_cast<int>(it - p.rowids.begin());
    }
    if (!m_source || !m_source->isOpen())
        return -1;
    SqlStatement q(m_source->database().handle(),
                   QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE rowid >= ?1 AND rowid < ?2), "
                                  "EXISTS (SELECT 1 FROM %1 WHERE rowid = ?2)")
                       .arg(Database::quoted(m_source->table())));
    if (!q)
        return -1;
    q.bind(1, m_minRowid);
    q.bind(2, bookmark);
    if (!q.next() || q.integer(1) == 0)
        return -1;
    const qint64 line = q.integer(0);
    if (line >= m_count)
        return -1;
    m_known[static_cast<int>(line)] = bookmark;
    return static_cast<int>(line);
}

void RowLinesModel::removeLine(Bookmark bookmark)
{
    const int line = lineOf(bookmark);
    if (line < 0) {
        clearPages();
        return;
    }
    beginRemoveRows({}, line, line);
    if (m_sorted) {
        m_order.erase(m_order.begin() + line);
    } else if (m_dense) {
        m_holes.insert(std::lower_bound(m_holes.begin(), m_holes.end(), bookmark), bookmark);
    } else {
        // The row is gone from the table: count again from the ends.
        m_known.clear();
        const QString table = Database::quoted(m_source->table());
        SqlStatement ends(m_source->database().handle(),
                          QStringLiteral("SELECT (SELECT min(rowid) FROM %1 WHERE rowid >= ?1), "
                                         "(SELECT max(rowid) FROM %1 WHERE rowid <= ?2)")
                              .arg(table));
        if (ends) {
            ends.bind(1, m_minRowid);
            ends.bind(2, m_maxRowid);
            if (ends.next()) {
                m_minRowid = ends.integer(0);
                m_maxRowid = ends.integer(1);
            }
        }
    }
    --m_count;
    if (!m_sorted && !m_dense && m_count > 0) {
        m_known[0] = m_minRowid;
        m_known[m_count - 1] = m_maxRowid;
    }
    for (Extra& e : m_extras)
        e.texts.remove(bookmark);
    clearPages();
    endRemoveRows();
}

QString RowLinesModel::cellText(int line, int column) const
{
    if (line < 0 || line >= m_count || column < 0 || column >= columnCount())
        return {};
    if (column >= m_fields.size()) {
        const Extra& e = m_extras[static_cast<size_t>(column - m_fields.size())];
        const Bookmark rowid = bookmarkAt(line);
        const auto it = e.texts.constFind(rowid);
        if (it != e.texts.constEnd())
            return *it;
        if (e.dateColumn < 0)
            return {};
        const Page* p = page(line);
        if (!p)
            return {};
        const auto day = dayNumberOf(p->texts[static_cast<size_t>(line - p->first)].value(e.dateColumn));
        return day ? QString::number(*day) : QString();
    }
    const Page* p = page(line);
    if (!p)
        return {};
    return shown(column, p->texts[static_cast<size_t>(line - p->first)].value(column));
}

std::vector<Bookmark> RowLinesModel::displayRowids() const
{
    if (m_sorted)
        return m_order;
    std::vector<Bookmark> rowids;
    rowids.reserve(static_cast<size_t>(m_count));
    if (m_dense) {
        for (int line = 0; line < m_count; ++line)
            rowids.push_back(naturalRowid(line));
        return rowids;
    }
    if (m_source && m_source->isOpen()) {
        // Any narrow index holds every rowid; reading one and sorting beats walking the wide table.
        SqlStatement q(m_source->database().handle(),
                       QStringLiteral("SELECT rowid FROM %1").arg(Database::quoted(m_source->table())));
        while (q && q.next()) {
            const Bookmark rowid = q.integer(0);
            if (rowid >= m_minRowid && rowid <= m_maxRowid)
                rowids.push_back(rowid);
        }
        std::sort(rowids.begin(), rowids.end());
    }
    rowids.resize(static_cast<size_t>(m_count), 0);
    return rowids;
}

QStringList RowLinesModel::columnTexts(int column, bool asStored)
{
    QStringList texts;
    texts.reserve(m_count);
    if (column < 0 || column >= columnCount())
        return texts;
    if (column >= m_fields.size()) {
        for (int line = 0; line < m_count; ++line)
            texts << cellText(line, column);
        return texts;
    }
    // Every row of the column at once, straight from SQLite.
    QHash<Bookmark, QString> values;
    values.reserve(m_count);
    if (m_source && m_source->isOpen()) {
        SqlStatement q(m_source->database().handle(),
                       QStringLiteral("SELECT rowid, %1 FROM %2")
                           .arg(Database::quoted(m_fields.at(column)), Database::quoted(m_source->table())));
        while (q && q.next()) {
            const std::string_view bytes = q.bytes(1);
            values.insert(q.integer(0), QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
    }
    for (Bookmark rowid : displayRowids())
        texts << (asStored ? values.value(rowid) : shown(column, values.value(rowid)));
    return texts;
}

int RowLinesModel::appendColumn()
{
    const int column = columnCount();
    beginInsertColumns({}, column, column);
    m_extras.emplace_back();
    endInsertColumns();
    return column;
}

bool RowLinesModel::setExtraText(int line, int column, const QString& text)
{
    const int extra = column - static_cast<int>(m_fields.size());
    if (line < 0 || line >= m_count || extra < 0 || extra >= static_cast<int>(m_extras.size()))
        return false;
    m_extras[static_cast<size_t>(extra)].texts.insert(bookmarkAt(line), text);
    const QModelIndex i = index(line, column);
    Q_EMIT dataChanged(i, i);
    return true;
}

bool RowLinesModel::setExtraColumn(int column, const QStringList& texts)
{
    const int extra = column - static_cast<int>(m_fields.size());
    if (extra < 0 || extra >= static_cast<int>(m_extras.size()) || texts.size() != m_count)
        return false;
    Extra& e = m_extras[static_cast<size_t>(extra)];
    const std::vector<Bookmark> rowids = displayRowids();
    for (size_t i = 0; i < rowids.size(); ++i)
        e.texts.insert(rowids[i], texts.at(static_cast<qsizetype>(i)));
    if (m_count > 0)
        Q_EMIT dataChanged(index(0, column), index(m_count - 1, column));
    return true;
}

bool RowLinesModel::setDayNumberColumn(int column, int dateColumn)
{
    const int extra = column - static_cast<int>(m_fields.size());
    if (extra < 0 || extra >= static_cast<int>(m_extras.size()) || dateColumn < 0 || dateColumn >= m_fields.size())
        return false;
    m_extras[static_cast<size_t>(extra)].dateColumn = dateColumn;
    if (m_count > 0)
        Q_EMIT dataChanged(index(0, column), index(m_count - 1, column));
    return true;
}

void RowLinesModel::setOrder(std::vector<Bookmark> order, int sortKey)
{
    Q_EMIT layoutAboutToBeChanged();
    m_order = std::move(order);
    m_sorted = true;
    m_sortedBy = sortKey;
    clearPages();
    Q_EMIT layoutChanged();
}

void RowLinesModel::reorder(const std::vector<int>& order)
{
    if (order.size() != static_cast<size_t>(m_count))
        return;
    const std::vector<Bookmark> rowids = displayRowids();
    std::vector<Bookmark> lines;
    lines.reserve(rowids.size());
    for (int i : order)
        lines.push_back(rowids[static_cast<size_t>(i)]);
    setOrder(std::move(lines), -1);
}

const RowLinesModel::Keys* RowLinesModel::keysFor(int column, KeyKind kind, Bookmark* bad)
{
    if (!m_source || !m_source->isOpen() || column < 0 || column >= m_fields.size())
        return nullptr;
    const int id = column * 3 + static_cast<int>(kind);
    const quint64 stamp = m_source->database().changeStamp();
    const auto cached = m_keys.find(id);
    if (cached != m_keys.end() && cached->second.stamp == stamp)
        return &cached->second;

    // The one column, read straight from SQLite into plain arrays: SQLite reads it from a narrow index
    // when there is one.
    SqlStatement q(m_source->database().handle(),
                   QStringLiteral("SELECT rowid, %1 FROM %2")
                       .arg(Database::quoted(m_fields.at(column)), Database::quoted(m_source->table())));
    if (!q)
        return nullptr;
    Keys keys;
    keys.stamp = stamp;
    keys.rowids.reserve(static_cast<size_t>(m_count));
    keys.keys.reserve(static_cast<size_t>(m_count));
    auto counted = [&](Bookmark rowid) {
        return rowid >= m_minRowid && rowid <= m_maxRowid &&
               (m_holes.empty() || !std::binary_search(m_holes.begin(), m_holes.end(), rowid));
    };
    if (kind == KeyKind::Date) {
        std::unordered_map<std::string, std::optional<qint32>, BytesHash, std::equal_to<>> others;
        while (q.next()) {
            const Bookmark rowid = q.integer(0);
            if (!counted(rowid))
                continue;
            const std::string_view bytes = q.bytes(1);
            std::optional<qint32> day = isoDayNumber(bytes);
            if (!day) {
                auto it = others.find(bytes);
                if (it == others.end())
                    it =
                        others
                            .emplace(std::string(bytes),
                                     dayNumberOf(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))))
                            .first;
                day = it->second;
            }
            if (!day) {
                *bad = rowid;
                return nullptr;
            }
            keys.rowids.push_back(rowid);
            keys.keys.push_back(*day);
        }
    } else {
        // Each distinct text is read, compared and ranked once; rows carry its rank.
        std::unordered_map<std::string, int, BytesHash, std::equal_to<>> distinct;
        std::vector<CellKey> cells;
        const QLocale locale;
        while (q.next()) {
            const Bookmark rowid = q.integer(0);
            if (!counted(rowid))
                continue;
            const std::string_view bytes = q.bytes(1);
            auto it = distinct.find(bytes);
            if (it == distinct.end()) {
                const QString text =
                    shown(column, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
                cells.push_back({readNumber(text, locale), kind == KeyKind::Generic ? text.toCaseFolded() : QString()});
                it = distinct.emplace(std::string(bytes), static_cast<int>(cells.size()) - 1).first;
            }
            keys.rowids.push_back(rowid);
            keys.keys.push_back(it->second);
        }
        std::vector<int> ranked(cells.size());
        std::iota(ranked.begin(), ranked.end(), 0);
        const bool numeric = kind == KeyKind::Numeric;
        auto less = [&](int a, int b) {
            return cellLess(cells[static_cast<size_t>(a)], cells[static_cast<size_t>(b)], numeric);
        };
        mergeSort(ranked, less);
        std::vector<qint32> rank(cells.size(), 0);
        for (size_t i = 1; i < ranked.size(); ++i)
            rank[static_cast<size_t>(ranked[i])] =
                rank[static_cast<size_t>(ranked[i - 1])] + (less(ranked[i - 1], ranked[i]) ? 1 : 0);
        for (qint32& k : keys.keys)
            k = rank[static_cast<size_t>(k)];
    }
    auto& slot = m_keys[id];
    slot = std::move(keys);
    return &slot;
}

void RowLinesModel::orderByKeys(const Keys& keys, int sortKey)
{
    // A second press on lines already in this order changes nothing.
    if (m_sorted && m_sortedBy == sortKey && m_sortedStamp == keys.stamp)
        return;
    m_sortedStamp = keys.stamp;
    const size_t n = keys.rowids.size();
    std::vector<Bookmark> order;
    order.reserve(static_cast<size_t>(m_count));
    if (!m_sorted && n == static_cast<size_t>(m_count)) {
        // From table order: by key, equal keys in rowid order. A column read from an index often
        // comes in that order already.
        bool inOrder = true;
        for (size_t i = 1; i < n && inOrder; ++i)
            inOrder = keys.keys[i - 1] < keys.keys[i] ||
                      (keys.keys[i - 1] == keys.keys[i] && keys.rowids[i - 1] < keys.rowids[i]);
        if (inOrder) {
            order = keys.rowids;
        } else if (std::is_sorted(keys.rowids.begin(), keys.rowids.end())) {
            for (int i : stableOrder(keys.keys))
                order.push_back(keys.rowids[static_cast<size_t>(i)]);
        } else {
            std::vector<int> byRowid(n);
            std::iota(byRowid.begin(), byRowid.end(), 0);
            std::sort(byRowid.begin(), byRowid.end(), [&](int a, int b) {
                return keys.keys[static_cast<size_t>(a)] != keys.keys[static_cast<size_t>(b)]
                           ? keys.keys[static_cast<size_t>(a)] < keys.keys[static_cast<size_t>(b)]
                           : keys.rowids[static_cast<size_t>(a)] < keys.rowids[static_cast<size_t>(b)];
            });
            for (int i : byRowid)
                order.push_back(keys.rowids[static_cast<size_t>(i)]);
        }
        setOrder(std::move(order), sortKey);
        return;
    }
    // From the lines' present order (an earlier sort): each line's key, then a stable sort of the lines.
    const std::vector<Bookmark> lines = displayRowids();
    std::vector<qint32> lineKeys(lines.size(), kNoKey);
    if (n > 0) {
        const Bookmark lo = *std::min_element(keys.rowids.begin(), keys.rowids.end());
        const Bookmark hi = *std::max_element(keys.rowids.begin(), keys.rowids.end());
        if (static_cast<quint64>(hi - lo) < 4 * n + 1024) {
            std::vector<qint32> byRowid(static_cast<size_t>(hi - lo + 1), kNoKey);
            for (size_t i = 0; i < n; ++i)
                byRowid[static_cast<size_t>(keys.rowids[i] - lo)] = keys.keys[i];
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i] >= lo && lines[i] <= hi)
                    lineKeys[i] = byRowid[static_cast<size_t>(lines[i] - lo)];
        } else {
            std::vector<std::pair<Bookmark, qint32>> byRowid;
            byRowid.reserve(n);
            for (size_t i = 0; i < n; ++i)
                byRowid.emplace_back(keys.rowids[i], keys.keys[i]);
            std::sort(byRowid.begin(), byRowid.end());
            for (size_t i = 0; i < lines.size(); ++i) {
                const auto it = std::lower_bound(byRowid.begin(), byRowid.end(), std::make_pair(lines[i], INT_MIN));
                if (it != byRowid.end() && it->first == lines[i])
                    lineKeys[i] = it->second;
            }
        }
    }
    for (int i : stableOrder(lineKeys))
        order.push_back(lines[static_cast<size_t>(i)]);
    setOrder(std::move(order), sortKey);
}

int RowLinesModel::sortByDate(int column)
{
    Bookmark bad = 0;
    const Keys* keys = keysFor(column, KeyKind::Date, &bad);
    if (!keys) {
        if (bad == 0)
            return 1;
        const int line = lineOf(bad);
        return line < 0 ? 1 : line + 1;
    }
    orderByKeys(*keys, column * 3 + static_cast<int>(KeyKind::Date));
    return 0;
}

std::vector<int> RowLinesModel::lineOrderOfTexts(const QStringList& texts, bool numeric) const
{
    std::vector<CellKey> cells;
    cells.reserve(static_cast<size_t>(texts.size()));
    const QLocale locale;
    for (const QString& t : texts)
        cells.push_back({readNumber(t, locale), numeric ? QString() : t.toCaseFolded()});
    std::vector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    mergeSort(order, [&](int a, int b) {
        return cellLess(cells[static_cast<size_t>(a)], cells[static_cast<size_t>(b)], numeric);
    });
    return order;
}

void RowLinesModel::sortByColumn(int column, bool numeric)
{
    if (column < 0 || column >= columnCount())
        return;
    if (column < m_fields.size()) {
        const KeyKind kind = numeric ? KeyKind::Numeric : KeyKind::Generic;
        Bookmark bad = 0;
        if (const Keys* keys = keysFor(column, kind, &bad))
            orderByKeys(*keys, column * 3 + static_cast<int>(kind));
        return;
    }
    const Extra& e = m_extras[static_cast<size_t>(column - m_fields.size())];
    if (numeric && e.dateColumn >= 0 && e.texts.isEmpty()) {
        // The day numbers of a date sort's column: the same order as the date sort.
        if (sortByDate(e.dateColumn) == 0)
            return;
    }
    reorder(lineOrderOfTexts(columnTexts(column), numeric));
}

} // namespace quorvik
