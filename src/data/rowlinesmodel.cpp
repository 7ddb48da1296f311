/*
 * Shows the rows of one data source's table as the lines of a Qt table model, reading their texts
 * in cached pages only when a line is painted or asked for. A line maps to a rowid through
 * TableLines: a gap-free rowid range, a sorted list of holes or of rowids read on a worker thread,
 * or, until that read ends, a count from the nearest line whose rowid is known. Sorts run on
 * worker threads, each waiting for the one started before it and ordering the lines it left, so
 * equal keys keep the earlier order; the window's thread takes the outcomes through queued calls
 * and shows only the last. Keys read by a sort are kept per sort key and change stamp for the next
 * press, and extra columns hold texts by rowid so that they follow their rows through every order.
 */
#include "data/rowlinesmodel.h"

#include "data/database.h"
#include "data/datasource.h"
#include "platform/datetext.h"
#include "platform/sqlitestatement.h"

#include <QFile>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sys/stat.h>

namespace quorvik {

namespace {

// Being INT_MAX, it also sorts last under a plain <, which the stable_sort branch of stableOrder
// relies on.
constexpr qint32 kNoKey = INT_MAX; // a line whose row is gone sorts last

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // January and February count as months of the year before, so the leap day falls last in the
    // counted year: 1970-01-01 is taken as month index 10 of 1969.
    y -= m <= 2;
    // Eras of 400 years; the -399 makes the division round down for negative years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Traced for 1970-01-01: era 4, yoe 369, doy 306, doe 135080, so 4*146097 + 135080 = 719468
    // and the result is 0.
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// A stored yyyy-MM-dd date read straight from its bytes: its day number, or nothing.
std::optional<qint32> isoDayNumber(std::string_view s)
{
    // Only the exact ten-character form with dashes at 4 and 7 is read here; anything longer or
    // shorter goes to dayNumberOf through the caller's cache.
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
    const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
    const int m = (s[5] - '0') * 10 + (s[6] - '0');
    const int d = (s[8] - '0') * 10 + (s[9] - '0');
    // Month lengths of a common year; February gains a day below in leap years, so "2023-02-29" is
    // refused and "2024-02-29" accepted.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0000 is refused, and the month check keeps kDays[m - 1] inside the table.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    // Computed once; days are counted from 1899-12-30, so "1899-12-30" gives 0 and "1900-01-01"
    // gives 2.
    static const qint64 epoch = daysFromCivil(1899, 12, 30);
    return static_cast<qint32>(daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - epoch);
}

// The day number of a date field's stored text: the stored form, else as the system reads a date.
std::optional<qint32> dayNumberOf(const QString& stored)
{
    // The stored form is tried first, so a text both readings accept takes its stored meaning.
    auto date = storedDate(stored);
    if (!date)
        date = readDate(stored);
    if (!date)
        return std::nullopt;
    return static_cast<qint32>(dayNumber(*date));
}

// A cell text as a number for sorting: nothing for blank text or text whose first character cannot
// begin a number.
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
    // Whole numbers are read without the locale, so "42" and "-7" never depend on the locale's
    // separators.
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return static_cast<double>(whole);
    // The user's locale first, then the C locale when the user's locale refuses the text.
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
    // Bottom-up: runs of width 1, 2, 4... are merged pairwise; each pass writes every position of
    // buffer, and the swap makes the merged pass the input of the next.
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            // Left run [lo, mid), right run [mid, hi); both ends are clamped to the size, so the
            // last right run may be short or empty.
            size_t i = lo, j = mid, k = lo;
            // The right element is taken only when strictly less than the left, so equal elements
            // keep their order; i and j never leave their runs whatever less answers.
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // For 0 or 1 items the loop never runs and items stays as given.
        items.swap(buffer);
    }
}

// The grid's comparison of two cells: as numbers when both read as numbers, else as text without
// regard to case; numerically, a text that is no number counts as 0.
struct CellKey
{
    // Set when the text reads as a number through readNumber.
    std::optional<double> number;
    // Case-folded text; left empty for a numeric-kind sort, where it is never compared.
    QString folded;
};

bool cellLess(const CellKey& a, const CellKey& b, bool numeric)
{
    // Numerically "abc" and "" count as 0, so they sit with "0", after "-2" and before "1".
    if (numeric)
        return a.number.value_or(0.0) < b.number.value_or(0.0);
    // "9" comes before "10" as numbers, but "10" against "x" goes by folded text, so three mixed
    // cells need not compare transitively.
    if (a.number && b.number)
        return *a.number < *b.number;
    return a.folded < b.folded;
}

// Positions 0..n-1 ordered by key, equal keys in position order; kNoKey last.
std::vector<int> stableOrder(const std::vector<qint32>& keys)
{
    // Sorts positions, not keys: order[i] is the position of the i-th smallest key.
    const size_t n = keys.size();
    std::vector<int> order(n);
    // The bounds are taken over real keys only, so kNoKey does not widen the range.
    qint32 lo = INT_MAX, hi = INT_MIN;
    for (qint32 k : keys) {
        if (k == kNoKey)
            continue;
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    // No keys, or only kNoKey: the identity order.
    if (lo > hi) {
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    // For keys {5, 3, kNoKey, 3}: lo 3, hi 5, range 4 buckets, the last (bucket 3) for kNoKey.
    const qint64 range = static_cast<qint64>(hi) - lo + 2; // the last bucket holds kNoKey
    // Counting is used only when the buckets are at most twice the keys plus a fixed allowance;
    // widely spread day numbers fall to stable_sort.
    if (range <= static_cast<qint64>(2 * n + 65536)) {
        // Counting sort: linear, and stable by construction.
        std::vector<int> start(static_cast<size_t>(range) + 1, 0);
        auto bucket = [&](qint32 k) {
            return k == kNoKey ? static_cast<size_t>(range - 1) : static_cast<size_t>(k - lo);
        };
        // start[b + 1] counts bucket b; the partial sum then makes start[b] the first position of
        // bucket b.
        for (qint32 k : keys)
            ++start[bucket(k) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        // For the example, start becomes [0, 2, 2, 3, 4] and order [1, 3, 0, 2]: both 3s in
        // position order, then 5, then kNoKey.
        for (size_t i = 0; i < n; ++i)
            order[static_cast<size_t>(start[bucket(keys[i])]++)] = static_cast<int>(i);
        return order;
    }
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
    return order;
}

// Transparent, so with std::equal_to<> the maps below look up a string_view from SQLite without
// building a std::string for every row.
struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Keys = RowLinesModel::Keys;
using KeyKind = RowLinesModel::KeyKind;
using Lines = RowLinesModel::Lines;
using SharedLines = RowLinesModel::SharedLines;
using TableLines = RowLinesModel::TableLines;
using SortOutcome = RowLinesModel::SortOutcome;
using SortedLines = RowLinesModel::SortedLines;

// Checking only every 4096th row keeps the atomic load out of most iterations of the read loops.
constexpr int kCancelCheck = 4096; // rows read between two looks at the cancel flag

// A worker thread's own read-only connection to the file.
bool openReader(SqlConnection& db, const QString& path)
{
    // Each worker connection is used by one thread at a time (under SortReader's mutex, or local
    // to readTableLines), which NOMUTEX requires; an empty path opens nothing.
    if (path.isEmpty() || db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX) != SQLITE_OK)
        return false;
    Database::shareLockWait(db.handle());
    return true;
}

// Whether a row read now is one of the lines.
bool counted(const TableLines& t, Bookmark rowid)
{
    // Rows outside the counted ends were added since the lines were counted and are not lines.
    if (rowid < t.minRowid || rowid > t.maxRowid)
        return false;
    // Both lists are ascending, as binary_search needs: readTableLines sorts them and removeLine
    // inserts at lower_bound.
    if (t.rowids)
        return std::binary_search(t.rowids->begin(), t.rowids->end(), rowid);
    // With neither list, every rowid between the ends is a line.
    return !t.holes || t.holes->empty() || !std::binary_search(t.holes->begin(), t.holes->end(), rowid);
}

// Whether an index of the table starts with the field in SQLite's own text order, so that reading the
// field in that order costs no sort.
bool indexedInTextOrder(sqlite3* db, const QString& table, const QString& field)
{
    // Matches only a full, non-partial index whose first column is the field, ascending and in
    // BINARY collation.
    SqlStatement q(db, "SELECT 1 FROM pragma_index_list(?1) AS l, pragma_index_xinfo(l.name) AS i "
                       "WHERE l.partial = 0 AND i.seqno = 0 AND i.name = ?2 AND i.desc = 0 AND i.coll = 'BINARY'");
    if (!q)
        return false;
    q.bind(1, table.toUtf8());
    q.bind(2, field.toUtf8());
    // One matching row is enough.
    return q.next();
}

// What a sort needs from the window's thread, copied or shared so that the worker touches nothing else.
} // namespace

// The connection of a model's sorts, kept between sorts so that what it read stays warm; one sort uses it
// at a time.
struct RowLinesModel::SortReader
{
    // Held for the whole of readKeys, so one sort reads at a time and the connection, the file
    // identity and the cache change only under it.
    std::mutex mutex;
    SqlConnection db;
    QString path;
    // Compared with the file's stat on every read; a different device or inode closes the
    // connection.
    dev_t device = 0; // the file the connection has open: a file put in its place (a restore) is opened anew
    ino_t inode = 0;
    // Keyed by table and field joined with a newline; cleared whenever the connection is opened
    // anew.
    std::map<QString, bool> indexed; // by field: whether an index gives its text order
};

namespace {

struct SortRequest
{
    QString path;
    QString table;
    QString field;
    bool dateField = false;
    KeyKind kind = KeyKind::Generic;
    // column * 3 + kind; runSort compares it with the present order's to skip a repeated press.
    int sortKey = -1;
    // The database's change stamp when the sort started; keys and orders carry it so that stale
    // ones are not reused.
    quint64 stamp = 0;
    // A copy of the model's TableLines at the start, which decides which rows read are lines.
    TableLines lines;
    std::shared_ptr<const Keys> keys;     // read by an earlier sort of the same file, or null
    std::shared_future<SortOutcome> base; // the sort before this one, when one is under way
    SortedLines present;                  // else the lines as shown
    std::shared_ptr<std::atomic_bool> cancelled;
    std::shared_ptr<RowLinesModel::SortReader> reader;
};

// One key per row of the column. For dates, a stored date read in the order of an index on the field
// comes in date order already (yyyy-MM-dd sorts as its text), which the keys remember.
std::shared_ptr<const Keys> readKeys(const SortRequest& r, Bookmark* bad)
{
    // The lock covers the identity check, the reopen, the index cache and the read.
    const std::lock_guard<std::mutex> hold(r.reader->mutex);
    SqlConnection& db = r.reader->db;
    struct stat file = {};
    // A file that cannot be stat'ed gives no keys, so the sort fails.
    if (::stat(QFile::encodeName(r.reader->path).constData(), &file) != 0)
        return nullptr;
    // The open connection still reads the replaced file; closing it makes the check below open the
    // new one.
    if (file.st_dev != r.reader->device || file.st_ino != r.reader->inode)
        db.close();
    if (!db.isOpen()) {
        if (!openReader(db, r.reader->path)) {
            db.close();
            return nullptr;
        }
        r.reader->device = file.st_dev;
        r.reader->inode = file.st_ino;
        r.reader->indexed.clear();
    }
    // Only a date field read through a matching index asks for ORDER BY; other reads take the rows
    // as they come.
    bool ordered = false;
    if (r.kind == KeyKind::Date) {
        const QString key = r.table + QLatin1Char('\n') + r.field;
        auto known = r.reader->indexed.find(key);
        if (known == r.reader->indexed.end())
            known = r.reader->indexed.emplace(key, indexedInTextOrder(db.handle(), r.table, r.field)).first;
        ordered = known->second;
    }
    const QString column = Database::quoted(r.field);
    // Without ORDER BY the rows may come in any order; orderByKeys checks the rowids before
    // relying on it.
    SqlStatement q(db.handle(), QStringLiteral("SELECT rowid, %1 FROM %2%3")
                                    .arg(column, Database::quoted(r.table),
                                         ordered ? QStringLiteral(" ORDER BY ") + column : QString()));
    if (!q)
        return nullptr;
    auto keys = std::make_shared<Keys>();
    keys->stamp = r.stamp;
    keys->rowids.reserve(static_cast<size_t>(r.lines.count));
    keys->keys.reserve(static_cast<size_t>(r.lines.count));
    int read = 0;
    // Every row read counts towards the cancel check, lines or not.
    auto stop = [&] { return ++read % kCancelCheck == 0 && r.cancelled->load(std::memory_order_relaxed); };
    if (r.kind == KeyKind::Date) {
        // Caches the day number, or its absence, of each text the quick ISO reading refuses, so a
        // repeated non-ISO date is parsed once.
        std::unordered_map<std::string, std::optional<qint32>, BytesHash, std::equal_to<>> others;
        while (q.next()) {
            if (stop())
                return nullptr;
            const Bookmark rowid = q.integer(0);
            if (!counted(r.lines, rowid))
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
            // One unreadable date ends the sort; bad carries its rowid so that resultOf can name
            // its line.
            if (!day) {
                *bad = rowid;
                return nullptr;
            }
            keys->rowids.push_back(rowid);
            keys->keys.push_back(*day);
        }
    } else {
        // Each distinct text is read, compared and ranked once; rows carry its rank.
        std::unordered_map<std::string, int, BytesHash, std::equal_to<>> distinct;
        // cells[i] describes the i-th distinct text; keys hold that i until the ranking below
        // replaces it.
        std::vector<CellKey> cells;
        const QLocale locale;
        while (q.next()) {
            if (stop())
                return nullptr;
            const Bookmark rowid = q.integer(0);
            if (!counted(r.lines, rowid))
                continue;
            const std::string_view bytes = q.bytes(1);
            auto it = distinct.find(bytes);
            if (it == distinct.end()) {
                QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
                // A date field sorted as text or number compares its shown form, so the order
                // follows what the grid shows.
                if (r.dateField)
                    text = displayDate(text, locale);
                cells.push_back(
                    {readNumber(text, locale), r.kind == KeyKind::Generic ? text.toCaseFolded() : QString()});
                it = distinct.emplace(std::string(bytes), static_cast<int>(cells.size()) - 1).first;
            }
            keys->rowids.push_back(rowid);
            keys->keys.push_back(it->second);
        }
        // The distinct texts' indices, in the grid's order after the merge sort.
        std::vector<int> ranked(cells.size());
        std::iota(ranked.begin(), ranked.end(), 0);
        const bool numeric = r.kind == KeyKind::Numeric;
        auto less = [&](int a, int b) {
            return cellLess(cells[static_cast<size_t>(a)], cells[static_cast<size_t>(b)], numeric);
        };
        mergeSort(ranked, less);
        // Adjacent texts neither of which is less share a rank: "b", "A", "a" fold to "b", "a",
        // "a", sort to [1, 2, 0] and get ranks 1, 0, 0.
        std::vector<qint32> rank(cells.size(), 0);
        for (size_t i = 1; i < ranked.size(); ++i)
            rank[static_cast<size_t>(ranked[i])] =
                rank[static_cast<size_t>(ranked[i - 1])] + (less(ranked[i - 1], ranked[i]) ? 1 : 0);
        // Each row's key becomes its text's rank, so keys compare as the grid compares cells.
        for (qint32& k : keys->keys)
            k = rank[static_cast<size_t>(k)];
    }
    // A read that stopped on an error gives no keys rather than a partial set.
    if (q.code() != SQLITE_DONE)
        return nullptr;
    // Read in key order, equal keys in rowid order: that order is the sort from table order.
    const std::vector<Bookmark>& ids = keys->rowids;
    const std::vector<qint32>& k = keys->keys;
    // True when each pair ascends strictly by key, then by rowid; no rows or one row count as in
    // order.
    bool inOrder = true;
    for (size_t i = 1; i < ids.size() && inOrder; ++i)
        inOrder = k[i - 1] < k[i] || (k[i - 1] == k[i] && ids[i - 1] < ids[i]);
    keys->inOrder = inOrder;
    return keys;
}

// The lines in table order, for a sort that starts from there.
Lines tableOrder(const TableLines& t, const Keys& keys)
{
    Lines lines;
    // The stored rowid list, else each line's rowid by arithmetic over the holes, else the rowids
    // the keys were read from.
    if (t.rowids) {
        lines = *t.rowids;
    } else if (t.known) {
        lines.reserve(static_cast<size_t>(t.count));
        for (int line = 0; line < t.count; ++line)
            lines.push_back(t.rowid(line));
    } else {
        // The rowids of the lines are the rows the keys were read from.
        lines = keys.rowids;
        std::sort(lines.begin(), lines.end());
    }
    // Pads with rowid 0 or trims, so there are exactly t.count lines even if the file gained or
    // lost rows.
    lines.resize(static_cast<size_t>(t.count), 0);
    return lines;
}

// The lines ordered stably by the keys, starting from the lines of `from` (null: table order).
SharedLines orderByKeys(const std::shared_ptr<const Keys>& keyed, const SharedLines& from, const TableLines& t)
{
    const Keys& keys = *keyed;
    const size_t n = keys.rowids.size();
    // The fast path needs table order as the start and a key for every line.
    if (!from && n == static_cast<size_t>(t.count)) {
        // From table order: by key, equal keys in rowid order.
        if (keys.inOrder)
            return SharedLines(keyed, &keyed->rowids);
        auto order = std::make_shared<Lines>();
        order->reserve(n);
        // Rows that came in rowid order need only a stable order by key.
        if (std::is_sorted(keys.rowids.begin(), keys.rowids.end())) {
            for (int i : stableOrder(keys.keys))
                order->push_back(keys.rowids[static_cast<size_t>(i)]);
        } else {
            std::vector<int> byRowid(n);
            std::iota(byRowid.begin(), byRowid.end(), 0);
            // Rowids are distinct, so a plain sort by key then rowid gives what a stable sort
            // would.
            std::sort(byRowid.begin(), byRowid.end(), [&](int a, int b) {
                return keys.keys[static_cast<size_t>(a)] != keys.keys[static_cast<size_t>(b)]
                           ? keys.keys[static_cast<size_t>(a)] < keys.keys[static_cast<size_t>(b)]
                           : keys.rowids[static_cast<size_t>(a)] < keys.rowids[static_cast<size_t>(b)];
            });
            for (int i : byRowid)
                order->push_back(keys.rowids[static_cast<size_t>(i)]);
        }
        return order;
    }
    // From the lines' present order: each line's key, then a stable sort of the lines.
    Lines own;
    if (!from)
        own = tableOrder(t, keys);
    const Lines& lines = from ? *from : own;
    // Lines with no key (rows added since, or padding rowid 0) get kNoKey and go last.
    std::vector<qint32> lineKeys(lines.size(), kNoKey);
    if (n > 0) {
        const Bookmark lo = *std::min_element(keys.rowids.begin(), keys.rowids.end());
        const Bookmark hi = *std::max_element(keys.rowids.begin(), keys.rowids.end());
        // A table indexed by rowid offset when the span is small: 1000 keys over rowids 1..5000
        // use a 5000-entry table, since 4999 < 5024; wider spans use sorted pairs and binary
        // search.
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
                // The pair (rowid, INT_MIN) finds the first pair with that rowid whatever its key.
                const auto it = std::lower_bound(byRowid.begin(), byRowid.end(), std::make_pair(lines[i], INT_MIN));
                if (it != byRowid.end() && it->first == lines[i])
                    lineKeys[i] = it->second;
            }
        }
    }
    auto order = std::make_shared<Lines>();
    order->reserve(lines.size());
    for (int i : stableOrder(lineKeys))
        order->push_back(lines[static_cast<size_t>(i)]);
    return order;
}

// A sort on a worker thread: waits for the sort before it, then orders what that one left.
SortOutcome runSort(const SortRequest& r)
{
    SortOutcome out;
    // get() blocks this worker until the previous sort ends; its lines are this sort's start, so
    // sorts apply in the order they were started.
    out.lines = r.base.valid() ? r.base.get().lines : r.present;
    // A cancelled sort hands back its starting lines, marked failed.
    if (r.cancelled->load()) {
        out.failed = true;
        return out;
    }
    // A second press on lines already in this order changes nothing.
    if (out.lines.order && out.lines.sortedBy == r.sortKey && out.lines.stamp == r.stamp)
        return out;
    std::shared_ptr<const Keys> keys = r.keys;
    // Keys from the model's cache come only when their stamp matched at the start; otherwise they
    // are read now.
    if (!keys)
        keys = readKeys(r, &out.bad);
    if (!keys || r.cancelled->load()) {
        out.failed = true;
        return out;
    }
    // Handed back so that the window's thread caches them under the sort key.
    out.keys = keys;
    out.lines = {orderByKeys(keys, out.lines.order, r.lines), r.sortKey, keys->stamp};
    return out;
}

// The rowids of the lines of a table with deleted rows, read from the smallest index: the holes between
// the first and the last, or the rowids themselves where they are fewer.
TableLines readTableLines(TableLines t, const QString& path, const QString& table, const std::atomic_bool& cancelled)
{
    // Every early return leaves known false, which takeIndex takes as "keep counting".
    t.known = false;
    SqlConnection db;
    if (!openReader(db, path))
        return t;
    SqlStatement q(db.handle(), QStringLiteral("SELECT rowid FROM %1").arg(Database::quoted(table)));
    if (!q)
        return t;
    auto rowids = std::make_shared<Lines>();
    rowids->reserve(static_cast<size_t>(t.count));
    int read = 0;
    while (q.next()) {
        if (++read % kCancelCheck == 0 && cancelled.load(std::memory_order_relaxed))
            return t;
        const Bookmark rowid = q.integer(0);
        // Rows outside the counted ends were added since the count and are not lines.
        if (rowid >= t.minRowid && rowid <= t.maxRowid)
            rowids->push_back(rowid);
    }
    // A file changed since the lines were counted keeps the lines found by counting.
    if (q.code() != SQLITE_DONE || rowids->size() != static_cast<size_t>(t.count))
        return t;
    std::sort(rowids->begin(), rowids->end());
    const quint64 span = static_cast<quint64>(t.maxRowid - t.minRowid) + 1;
    // Holes are kept when they are no more than the rows: rowids 1..10 without 4 and 7 give span
    // 10, 8 rows, holes [4, 7]; 3 rows spread over 1..100 keep the three rowids.
    if (span - rowids->size() <= rowids->size()) {
        auto holes = std::make_shared<Lines>();
        holes->reserve(static_cast<size_t>(span - rowids->size()));
        Bookmark next = t.minRowid;
        // Every rowid skipped between two consecutive rows becomes a hole.
        for (Bookmark rowid : *rowids) {
            for (; next < rowid; ++next)
                holes->push_back(next);
            next = rowid + 1;
        }
        t.holes = std::move(holes);
    } else {
        t.rowids = std::move(rowids);
    }
    t.known = true;
    return t;
}

} // namespace

// Rowid 0 answers a line out of range or past a short rowid list.
Bookmark RowLinesModel::TableLines::rowid(int line) const
{
    if (line < 0 || line >= count)
        return 0;
    if (rowids)
        return static_cast<size_t>(line) < rowids->size() ? (*rowids)[static_cast<size_t>(line)] : 0;
    if (!holes || holes->empty())
        return minRowid + line;
    // Before the k-th hole lie holes[k] - minRowid - k lines: the holes before the line are those whose
    // count of lines before them is at most the line.
    size_t lo = 0, hi = holes->size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if ((*holes)[mid] - minRowid - static_cast<Bookmark>(mid) <= line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return minRowid + line + static_cast<Bookmark>(lo);
}

int RowLinesModel::TableLines::lineOf(Bookmark rowid) const
{
    // -1 means the rowid is no line.
    if (count == 0 || rowid < minRowid || rowid > maxRowid)
        return -1;
    if (rowids) {
        const auto it = std::lower_bound(rowids->begin(), rowids->end(), rowid);
        return it != rowids->end() && *it == rowid ? static_cast<int>(it - rowids->begin()) : -1;
    }
    qint64 before = 0;
    if (holes) {
        const auto hole = std::lower_bound(holes->begin(), holes->end(), rowid);
        if (hole != holes->end() && *hole == rowid)
            return -1;
        before = hole - holes->begin();
    }
    const qint64 line = rowid - minRowid - before;
    // A rowid past the last line is no line.
    return line < count ? static_cast<int>(line) : -1;
}

// An empty field list takes every field of the source; the cancel flag exists from the start so
// the first sort can share it.
RowLinesModel::RowLinesModel(DataSource* source, const QStringList& fields, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_fields(fields.isEmpty() ? source->fields() : fields),
      m_cancelSorts(std::make_shared<std::atomic_bool>(false))
{
    source->attachModel(this);
    // Fills the count and the ends, and starts the rowid read when rows were deleted.
    reload();
}

RowLinesModel::~RowLinesModel()
{
    // The workers post to this model: each ends before it goes.
    m_cancelSorts->store(true);
    // Setting the flags first makes running workers stop at their next look at them, so the waits
    // below end sooner.
    if (m_indexing.cancelled)
        m_indexing.cancelled->store(true);
    // Blocks until every worker has returned, so none runs past the model it captured.
    for (const SortJob& job : m_sorts)
        job.outcome.wait();
    for (const auto& retired : m_retired)
        retired.wait();
    if (m_indexing.lines.valid())
        m_indexing.lines.wait();
}

int RowLinesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : m_count;
}

int RowLinesModel::columnCount(const QModelIndex& parent) const
{
    // The fields come first, then the extra columns.
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size() + m_extras.size());
}

QString RowLinesModel::shown(int fieldIndex, const QString& stored) const
{
    // Date fields show through displayDate; other fields as stored.
    return isDateField(m_fields.at(fieldIndex)) ? displayDate(stored) : stored;
}

QVariant RowLinesModel::data(const QModelIndex& index, int role) const
{
    // Every role but display and tool tip is empty.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // What is painted never waits for the rowids of the lines.
    if (role == Qt::ToolTipRole) {
        // Tool tips take markup: the stored text is escaped so that it shows as the characters it holds.
        constexpr qsizetype kTipChars = 2000;
        // Passing false: a line far from any known rowid shows empty instead of blocking the
        // paint; takeIndex repaints it once the rowids are read.
        const QString text = cellTextOf(index.row(), index.column(), false);
        if (text.isEmpty())
            return {};
        // A 5000-character text shows its first 2000 characters and an ellipsis.
        QString tip = text.left(kTipChars);
        if (text.size() > kTipChars)
            tip += QChar(0x2026);
        return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(tip.toHtmlEscaped());
    }
    return cellTextOf(index.row(), index.column(), false);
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
    // All m_count lines exist from the reset and their texts are read per page by data(), so there
    // is nothing more to fetch.
    return false;
}

void RowLinesModel::fetchMore(const QModelIndex&) {}

QString RowLinesModel::selectList() const
{
    // Field order here fixes the result columns that readRowTexts reads.
    QStringList columns;
    for (const QString& f : std::as_const(m_fields))
        columns << Database::quoted(f);
    return columns.join(QStringLiteral(", "));
}

void RowLinesModel::clearPages()
{
    // Later reads go back to the file for every page.
    m_pages.clear();
}

void RowLinesModel::cancelWork()
{
    // Running workers see the old flag set; sorts started later share a fresh flag and are not
    // cancelled by this call.
    m_cancelSorts->store(true);
    m_cancelSorts = std::make_shared<std::atomic_bool>(false);
    std::vector<SortJob> cancelled;
    cancelled.swap(m_sorts);
    // A future from std::async waits in its destructor for its task, so a running one is kept here
    // rather than dropped on the window's thread.
    for (SortJob& job : cancelled)
        m_retired.push_back(std::move(job.outcome));
    // Ended workers are let go; one still running is waited for only when the model goes.
    std::erase_if(m_retired, [](const std::shared_future<SortOutcome>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (m_indexing.cancelled)
        m_indexing.cancelled->store(true);
    if (m_indexing.lines.valid())
        m_retiredIndexing.push_back(std::move(m_indexing.lines));
    m_indexing = {};
    // The new generation makes a takeIndex already queued by the cancelled read do nothing.
    ++m_indexGeneration;
    std::erase_if(m_retiredIndexing, [](const std::future<TableLines>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // Whoever waits for a cancelled sort hears that it ended without an order.
    for (const SortJob& job : cancelled)
        Q_EMIT sortFinished(job.ticket, 0, true);
}

void RowLinesModel::reload()
{
    // The reset covers all the clearing below, so views ask for everything again.
    beginResetModel();
    m_extras.clear();
    m_count = 0;
    m_table = {};
    m_known.clear();
    m_placeholders = false;
    m_sorted = false;
    m_order.reset();
    m_sortedBy = -1;
    m_keys.clear();
    clearPages();
    bool index = false;
    if (m_source && m_source->isOpen()) {
        // The count is kept by the database until the file changes; the ends are two seeks.
        const int count = m_source->database().rowCount(m_source->table());
        const QString table = Database::quoted(m_source->table());
        SqlStatement ends(m_source->database().handle(),
                          QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table));
        // An empty table or a failed query leaves no lines.
        if (count > 0 && ends && ends.next()) {
            m_count = count;
            m_table.count = count;
            m_table.minRowid = ends.integer(0);
            m_table.maxRowid = ends.integer(1);
            // min 1, max 10, count 8 means deleted rows; min 1, max 8, count 8 means the lines are
            // rowids 1..8 by arithmetic.
            if (m_table.maxRowid - m_table.minRowid + 1 != m_count) {
                // Rows were deleted: their rowids are read off this thread; until then a line is found by
                // counting from the nearest known one.
                m_table.known = false;
                // The known ends guarantee that readByOffset and page() always find a known line
                // at or below and at or above any line.
                m_known[0] = m_table.minRowid;
                m_known[m_count - 1] = m_table.maxRowid;
                index = true;
            }
        }
    }
    endResetModel();
    // Sorts under way were of the lines as they were.
    cancelWork();
    // The rowid read runs only when there are holes.
    if (index)
        startIndexing();
}

void RowLinesModel::startIndexing()
{
    // Its own flag, so cancelWork can stop this read alone.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    const int generation = m_indexGeneration;
    const TableLines lines = m_table;
    const QString path = m_source->database().path();
    const QString table = m_source->table();
    m_indexing.cancelled = cancelled;
    // The worker works on copies and touches model state only through the queued takeIndex, which
    // runs on the model's thread.
    m_indexing.lines = std::async(std::launch::async, [this, generation, lines, path, table, cancelled] {
        TableLines read = readTableLines(lines, path, table, *cancelled);
        // A cancelled read posts nothing; its future waits in m_retiredIndexing.
        if (!cancelled->load())
            QMetaObject::invokeMethod(
                this, [this, generation] { takeIndex(generation, true); }, Qt::QueuedConnection);
        return read;
    });
}

void RowLinesModel::takeIndex(int generation, bool notify)
{
    // A stale generation, or a read already taken by waitForIndex, does nothing.
    if (generation != m_indexGeneration || !m_indexing.lines.valid())
        return;
    // Blocks until the worker returns when reached through waitForIndex.
    TableLines read = m_indexing.lines.get();
    m_indexing = {};
    if (!read.known)
        return; // the lines stay found by counting
    m_table = std::move(read);
    m_known.clear();
    // Lines drawn empty while counting was too far are repainted all at once.
    if (notify && m_placeholders && m_count > 0) {
        m_placeholders = false;
        Q_EMIT dataChanged(index(0, 0), index(m_count - 1, columnCount() - 1));
    }
    Q_EMIT linesIndexReady();
}

void RowLinesModel::waitForIndex() const
{
    // Blocks the caller until the rowid read ends; const readers use it, and only the mapping of
    // lines to rowids changes.
    if (m_indexing.lines.valid())
        const_cast<RowLinesModel*>(this)->takeIndex(m_indexGeneration, true);
}

bool RowLinesModel::linesIndexed() const
{
    return m_table.known;
}

QStringList RowLinesModel::readRowTexts(const SqlStatement& row) const
{
    QStringList texts;
    texts.reserve(m_fields.size());
    // Result column 0 is the rowid, so field i is column i + 1.
    for (int i = 0; i < m_fields.size(); ++i)
        texts << row.text(i + 1);
    return texts;
}
bool RowLinesModel::readRange(Bookmark from, Bookmark to, Page* page) const
{
    // One range query for the page's rowids, which ascend in table order; a page rowid with no row
    // left keeps empty texts.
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
        // Page rowids smaller than the row just read have no row and are passed over.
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
    // IN returns rows in any order, so they are put back in page order by rowid; a row no longer
    // there gives an empty list.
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
    // below becomes the greatest known line at or before first; above is the least known line at
    // or after last.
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
    // The far bound is the table's end the lines were counted to, so rows added past it are not
    // counted.
    q.bind(2, down ? m_table.maxRowid : m_table.minRowid);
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
    // A full page's ends become known lines, shortening later counts near them; a short read
    // records nothing.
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

const RowLinesModel::Page* RowLinesModel::page(int line, bool mayWait) const
{
    if (line < 0 || line >= m_count || !m_source || !m_source->isOpen())
        return nullptr;
    // Pages start at multiples of kBatch.
    const int first = line - line % kBatch;
    for (Page& p : m_pages) {
        if (p.first == first) {
            // m_clock stamps each use for the eviction below.
            p.used = ++m_clock;
            return &p;
        }
    }
    // The last page may be shorter than kBatch.
    const int count = std::min(kBatch, m_count - first);
    if (!m_sorted && !m_table.known) {
        if (mayWait) {
            waitForIndex();
        } else {
            // Counting far from a known line walks the table: the line shows empty until the rowids are read.
            const int last = first + count - 1;
            auto below = m_known.upper_bound(first);
            --below;
            const auto above = m_known.lower_bound(last);
            if (std::min(first - below->first, above->first - last) > kCountedSeek) {
                // Tells takeIndex that empty lines were shown and must be repainted.
                m_placeholders = true;
                return nullptr;
            }
        }
    }
    Page p;
    p.first = first;
    p.texts.resize(static_cast<size_t>(count));
    // A sorted page's rowids may be anywhere and are read by IN; table-ordered known lines ascend
    // and are read by one range.
    if (m_sorted) {
        p.rowids.assign(m_order->begin() + first, m_order->begin() + first + count);
        readByRowids(&p);
    } else if (m_table.known) {
        for (int i = 0; i < count; ++i)
            p.rowids.push_back(m_table.rowid(first + i));
        readRange(p.rowids.front(), p.rowids.back(), &p);
    } else {
        readByOffset(&p, count);
    }
    p.used = ++m_clock;
    // Replaces the least recently used page; a returned pointer holds only until m_pages changes
    // again (the next page() or clearPages).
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
        return (*m_order)[static_cast<size_t>(line)];
    // Waits for the rowids so that the answer is exact and needs no count.
    waitForIndex();
    if (m_table.known)
        return m_table.rowid(line);
    const Page* p = page(line, true);
    return p ? p->rowids[static_cast<size_t>(line - p->first)] : 0;
}

int RowLinesModel::lineOf(Bookmark bookmark) const
{
    if (m_sorted) {
        // A linear search over the whole order.
        const auto it = std::find(m_order->begin(), m_order->end(), bookmark);
        return it == m_order->end() ? -1 : static_cast<int>(it - m_order->begin());
    }
    waitForIndex();
    if (m_table.known)
        return m_table.lineOf(bookmark);
    // Rowids outside the counted ends are no line.
    if (m_count == 0 || bookmark < m_table.minRowid || bookmark > m_table.maxRowid)
        return -1;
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
    q.bind(1, m_table.minRowid);
    q.bind(2, bookmark);
    if (!q.next() || q.integer(1) == 0)
        return -1;
    const qint64 line = q.integer(0);
    // Rows added since the count may push the line past the last one.
    if (line >= m_count)
        return -1;
    // The found line becomes a known line for later counts.
    m_known[static_cast<int>(line)] = bookmark;
    return static_cast<int>(line);
}

void RowLinesModel::removeLine(Bookmark bookmark)
{
    // Found before cancelWork, while the shown lines still hold the row.
    const int line = lineOf(bookmark);
    if (line < 0) {
        // Not a line, but cached pages may still hold the row's texts.
        clearPages();
        return;
    }
    // A sort under way was of the lines with this one.
    cancelWork();
    beginRemoveRows({}, line, line);
    if (m_sorted) {
        // Copied before erasing: the order may be shared with a sort's Keys, which must keep their
        // vector.
        auto order = std::make_shared<Lines>(*m_order);
        order->erase(order->begin() + line);
        m_order = std::move(order);
    } else if (m_table.known && m_table.rowids) {
        auto rowids = std::make_shared<Lines>(*m_table.rowids);
        rowids->erase(rowids->begin() + line);
        m_table.rowids = std::move(rowids);
    } else if (m_table.known) {
        // The rowid becomes a hole, so rowid() and lineOf skip it: removing 5 from holes [4, 7]
        // gives [4, 5, 7].
        auto holes = m_table.holes ? std::make_shared<Lines>(*m_table.holes) : std::make_shared<Lines>();
        holes->insert(std::lower_bound(holes->begin(), holes->end(), bookmark), bookmark);
        m_table.holes = std::move(holes);
    } else {
        // The row is gone from the table: count again from the ends.
        m_known.clear();
        const QString table = Database::quoted(m_source->table());
        SqlStatement ends(m_source->database().handle(),
                          QStringLiteral("SELECT (SELECT min(rowid) FROM %1 WHERE rowid >= ?1), "
                                         "(SELECT max(rowid) FROM %1 WHERE rowid <= ?2)")
                              .arg(table));
        if (ends) {
            // The ends are sought again from the old ones, since the removed row may have been one
            // of them.
            ends.bind(1, m_table.minRowid);
            ends.bind(2, m_table.maxRowid);
            if (ends.next()) {
                m_table.minRowid = ends.integer(0);
                m_table.maxRowid = ends.integer(1);
            }
        }
    }
    --m_count;
    m_table.count = m_count;
    // Reseeded ends, as readByOffset needs.
    if (!m_sorted && !m_table.known && m_count > 0) {
        m_known[0] = m_table.minRowid;
        m_known[m_count - 1] = m_table.maxRowid;
    }
    // The removed row's extra texts go with it.
    for (Extra& e : m_extras)
        e.texts.remove(bookmark);
    clearPages();
    endRemoveRows();
}

QString RowLinesModel::cellText(int line, int column) const
{
    // Passing true: blocks for the rowids where needed, for callers that need the text rather than
    // a paint.
    return cellTextOf(line, column, true);
}

QString RowLinesModel::cellTextOf(int line, int column, bool mayWait) const
{
    if (line < 0 || line >= m_count || column < 0 || column >= columnCount())
        return {};
    const Page* p = page(line, mayWait);
    if (!p)
        return {};
    const size_t at = static_cast<size_t>(line - p->first);
    if (column >= m_fields.size()) {
        const Extra& e = m_extras[static_cast<size_t>(column - m_fields.size())];
        // An explicit text first, then the computed day number, else nothing.
        const auto it = e.texts.constFind(p->rowids[at]);
        if (it != e.texts.constEnd())
            return *it;
        if (e.dateColumn < 0)
            return {};
        // The day number of the row's text in the date field; a text that reads as no date shows
        // empty.
        const auto day = dayNumberOf(p->texts[at].value(e.dateColumn));
        return day ? QString::number(*day) : QString();
    }
    return shown(column, p->texts[at].value(column));
}

std::vector<Bookmark> RowLinesModel::displayRowids() const
{
    // Every rowid in display order, exactly m_count long.
    if (m_sorted)
        return *m_order;
    std::vector<Bookmark> rowids;
    rowids.reserve(static_cast<size_t>(m_count));
    waitForIndex();
    if (m_table.known) {
        if (m_table.rowids)
            return *m_table.rowids;
        for (int line = 0; line < m_count; ++line)
            rowids.push_back(m_table.rowid(line));
        return rowids;
    }
    if (m_source && m_source->isOpen()) {
        // Any narrow index holds every rowid; reading one and sorting beats walking the wide table.
        SqlStatement q(m_source->database().handle(),
                       QStringLiteral("SELECT rowid FROM %1").arg(Database::quoted(m_source->table())));
        while (q && q.next()) {
            const Bookmark rowid = q.integer(0);
            // Rows outside the counted ends are not lines.
            if (rowid >= m_table.minRowid && rowid <= m_table.maxRowid)
                rowids.push_back(rowid);
        }
        std::sort(rowids.begin(), rowids.end());
    }
    // Pads with rowid 0 or trims, so positions match the lines.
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
        // Extra columns go line by line through cellText, which may wait for the rowids.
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
    // Texts follow the display order; a line whose row was not read gets an empty text.
    for (Bookmark rowid : displayRowids())
        texts << (asStored ? values.value(rowid) : shown(column, values.value(rowid)));
    return texts;
}

int RowLinesModel::appendColumn()
{
    // The new column starts empty, after every field and earlier extra column.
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
    // Kept by the row's rowid, so the text follows its row through sorts and removals.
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
    // texts[i] goes to the row shown on line i now.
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
    // Computed only where the column holds no explicit text for a row.
    m_extras[static_cast<size_t>(extra)].dateColumn = dateColumn;
    if (m_count > 0)
        Q_EMIT dataChanged(index(0, column), index(m_count - 1, column));
    return true;
}

void RowLinesModel::setOrder(SharedLines order, int sortKey, quint64 stamp)
{
    // An order longer or shorter than the lines is trimmed or padded with rowid 0, which shows
    // empty lines.
    if (order->size() != static_cast<size_t>(m_count)) {
        // The file changed while the sort read it: the lines stay as many as they are.
        auto sized = std::make_shared<Lines>(*order);
        sized->resize(static_cast<size_t>(m_count), 0);
        order = std::move(sized);
    }
    Q_EMIT layoutAboutToBeChanged();
    m_order = std::move(order);
    m_sorted = true;
    m_sortedBy = sortKey;
    m_sortedStamp = stamp;
    // Pages hold texts by line, so they are dropped inside the layout change.
    clearPages();
    Q_EMIT layoutChanged();
}

// order lists, for each new line, the line it comes from: [2, 0, 1] over rowids [10, 20, 30] gives
// [30, 10, 20].
void RowLinesModel::reorder(const std::vector<int>& order)
{
    if (order.size() != static_cast<size_t>(m_count))
        return;
    // A pending sort taken now can no longer replace this order, and displayRowids reads the order
    // it left.
    finishSorts();
    const std::vector<Bookmark> rowids = displayRowids();
    auto lines = std::make_shared<Lines>();
    lines->reserve(rowids.size());
    for (int i : order)
        lines->push_back(rowids[static_cast<size_t>(i)]);
    // Sort key -1 matches no column's key, so the next press on any column sorts again.
    setOrder(std::move(lines), -1, 0);
}

int RowLinesModel::startSortByDate(int column)
{
    return startSort(column, KeyKind::Date);
}

int RowLinesModel::startSortByColumn(int column, bool numeric)
{
    return startSort(column, numeric ? KeyKind::Numeric : KeyKind::Generic);
}

int RowLinesModel::startSort(int column, KeyKind kind)
{
    // 0 means no sort was started; tickets start at 1.
    if (!m_source || !m_source->isOpen() || column < 0 || column >= m_fields.size())
        return 0;
    SortRequest r;
    r.path = m_source->database().path();
    r.table = m_source->table();
    r.field = m_fields.at(column);
    r.dateField = isDateField(r.field);
    r.kind = kind;
    // One key per column and kind, used by the keys cache and by the repeat check.
    r.sortKey = column * 3 + static_cast<int>(kind);
    r.stamp = m_source->database().changeStamp();
    r.lines = m_table;
    const auto cached = m_keys.find(r.sortKey);
    // Cached keys are used only when read at the current change stamp.
    if (cached != m_keys.end() && cached->second->stamp == r.stamp)
        r.keys = cached->second;
    // A new sort starts from the last one started; with none, from the lines as shown.
    if (!m_sorts.empty())
        r.base = m_sorts.back().outcome;
    else
        r.present = {m_sorted ? m_order : nullptr, m_sortedBy, m_sortedStamp};
    r.cancelled = m_cancelSorts;
    // One reader per file, kept across sorts; a new path gets a new reader while sorts still
    // holding the old one keep it.
    if (!m_reader || m_reader->path != r.path) {
        m_reader = std::make_shared<SortReader>();
        m_reader->path = r.path;
    }
    r.reader = m_reader;

    SortJob job;
    job.ticket = ++m_lastTicket;
    job.sortKey = r.sortKey;
    job.dateSort = kind == KeyKind::Date;
    const int ticket = job.ticket;
    const std::shared_ptr<std::atomic_bool> cancelled = m_cancelSorts;
    // The worker owns the request; it posts takeSortOutcome to the model's thread unless its flag
    // was set.
    job.outcome = std::async(std::launch::async, [this, ticket, cancelled, r = std::move(r)] {
                      SortOutcome outcome = runSort(r);
                      if (!cancelled->load())
                          QMetaObject::invokeMethod(
                              this, [this, ticket] { takeSortOutcome(ticket); }, Qt::QueuedConnection);
                      return outcome;
                  }).share();
    m_sorts.push_back(std::move(job));
    Q_EMIT sortStarted(ticket);
    return ticket;
}

int RowLinesModel::resultOf(const SortJob& job, const SortOutcome& outcome) const
{
    // 0 for success, and for a failed sort that is not by date.
    if (!outcome.failed || !job.dateSort)
        return 0;
    if (outcome.bad == 0)
        return 1;
    const int line = lineOf(outcome.bad);
    return line < 0 ? 1 : line + 1;
}

void RowLinesModel::takeSortOutcome(int ticket)
{
    // The sorts end in the order they were started; each one up to this one is taken now.
    while (!m_sorts.empty() && m_sorts.front().ticket <= ticket) {
        const SortJob job = m_sorts.front();
        const SortOutcome outcome = job.outcome.get();
        m_sorts.erase(m_sorts.begin());
        // A job with later jobs behind it is superseded.
        const bool superseded = !m_sorts.empty();
        // Keys are cached even from superseded jobs, so the next press needs no read.
        if (outcome.keys)
            m_keys[job.sortKey] = outcome.keys;
        // Only the last sort's order is shown; an earlier one's is where the later one started.
        if (!superseded && outcome.lines.order && outcome.lines.order != m_order)
            setOrder(outcome.lines.order, outcome.lines.sortedBy, outcome.lines.stamp);
        // Superseded jobs report result 0.
        Q_EMIT sortFinished(job.ticket, superseded ? 0 : resultOf(job, outcome), superseded);
    }
}

void RowLinesModel::finishSorts()
{
    // Blocks the caller until the last sort ends, taking every outcome before it.
    if (!m_sorts.empty())
        takeSortOutcome(m_sorts.back().ticket);
}

int RowLinesModel::sortByDate(int column)
{
    // A sort that could not start counts as failed with result 1.
    const int ticket = startSortByDate(column);
    if (ticket == 0)
        return 1;
    int result = 0;
    // The lambda runs within finishSorts on this thread while result still exists, and is
    // disconnected before result goes.
    const auto heard = connect(this, &RowLinesModel::sortFinished, this, [&result, ticket](int t, int r, bool) {
        if (t == ticket)
            result = r;
    });
    finishSorts();
    disconnect(heard);
    return result;
}

std::vector<int> RowLinesModel::lineOrderOfTexts(const QStringList& texts, bool numeric) const
{
    // The grid's comparison over given texts; positions come back in order, equal texts keeping
    // theirs.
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
    // Field columns sort on a worker, waited for here.
    if (column < m_fields.size()) {
        if (startSortByColumn(column, numeric) != 0)
            finishSorts();
        return;
    }
    const Extra& e = m_extras[static_cast<size_t>(column - m_fields.size())];
    // A computed day-number column is ordered by sorting its date field; a failed date sort
    // (nonzero) falls through to sorting the shown texts.
    if (numeric && e.dateColumn >= 0 && e.texts.isEmpty()) {
        // The day numbers of a date sort's column: the same order as the date sort.
        if (sortByDate(e.dateColumn) == 0)
            return;
    }
    // Other extra columns sort in memory: their texts in display order, ordered by the grid's
    // comparison and applied through reorder.
    reorder(lineOrderOfTexts(columnTexts(column), numeric));
}

} // namespace quorvik
