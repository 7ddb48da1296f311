#include "platform/reportquery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>

namespace quorvik {

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Only reading is authorised: a statement that would do anything else does not even compile.
int readOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// The largest single allocation of the engine since the guard started.
qint64 largestAllocation()
{
    sqlite3_int64 current = 0;
    sqlite3_int64 largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 0);
    return largest;
}

} // namespace

qint64 valueBytes(const ReportLimits& limits)
{
    return qMax<qint64>(1, limits.memoryBytes / 4);
}

QString fileLabel(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

ReportConnection::~ReportConnection()
{
    endWatch();
}

void ReportConnection::endWatch()
{
    if (!m_watchdog.joinable())
        return;
    {
        std::lock_guard lock(m_watchMutex);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watchdog.join();
}

bool ReportConnection::open(const QString& path, QString* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("The database file %1 was not found.").arg(fileLabel(path));
        return false;
    }
    const int rc = m_db.open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX);
    if (rc != SQLITE_OK) {
        sqlite3* db = m_db.handle();
        *error = QStringLiteral("The database file %1 cannot be read: %2")
                     .arg(fileLabel(path), QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        return false;
    }
    sqlite3* db = m_db.handle();
    sqlite3_busy_timeout(db, 3000);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    m_db.exec("PRAGMA query_only = 1");
    sqlite3_set_authorizer(db, readOnlyAuthorizer, nullptr);
    return true;
}

void ReportConnection::startGuard(const ReportLimits& limits, const std::atomic<bool>* cancel, bool counting)
{
    endWatch();
    m_limits = limits;
    m_cancel = cancel;
    m_rowBytes = 0;
    m_stop = QueryStop::None;
    m_heapBase = sqlite3_memory_used();
    // One value may take at most a quarter of the memory limit (with its copy as text, three quarters). The
    // engine refuses a stored value longer than twice that before reading it. A value that grows (a string
    // built row by row) is stopped by the check of the largest allocation while it still grows by doubling:
    // past half the length cap SQLite would regrow it a few bytes at a time, copying it whole each time.
    const qint64 length =
        qBound<qint64>(1, 2 * valueBytes(limits), qint64(sqlite3_limit(m_db.handle(), SQLITE_LIMIT_LENGTH, -1)));
    sqlite3_limit(m_db.handle(), SQLITE_LIMIT_LENGTH, int(length));
    // The largest allocation is counted for the whole program: only the connection that reads the records
    // starts it afresh, so that a count beside it never hides a value the records read.
    if (!counting) {
        sqlite3_int64 current = 0;
        sqlite3_int64 largest = 0;
        sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 1);
    }
    sqlite3_progress_handler(m_db.handle(), 1000, &ReportConnection::progress, this);
    m_watchEnd = false;
    m_watchdog = std::thread([this] { watch(); });
}

bool ReportConnection::stopFor(QueryStop why)
{
    QueryStop none = QueryStop::None;
    return m_stop.compare_exchange_strong(none, why);
}

QueryStop ReportConnection::check()
{
    const qint64 started = m_stepStart.load();
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        stopFor(QueryStop::Cancelled);
    else if (started != 0 && nowNs() - started > m_limits.timeMs * 1'000'000)
        stopFor(QueryStop::Time);
    else if (sqlite3_memory_used() - m_heapBase > m_limits.memoryBytes || largestAllocation() > valueBytes(m_limits))
        stopFor(QueryStop::Memory);
    return m_stop.load();
}

int ReportConnection::progress(void* self)
{
    return static_cast<ReportConnection*>(self)->check() == QueryStop::None ? 0 : 1;
}

// Some work runs long inside the engine without a call of the progress handler (one huge value, a sort's
// merge): the watchdog looks at the limits on its own clock and interrupts the engine when one is passed.
void ReportConnection::watch()
{
    std::unique_lock lock(m_watchMutex);
    while (!m_watchEnd) {
        m_watchWake.wait_for(lock, std::chrono::milliseconds(20));
        if (m_watchEnd)
            break;
        if (m_stop.load() != QueryStop::None || check() != QueryStop::None) {
            if (m_stepStart.load() != 0)
                sqlite3_interrupt(m_db.handle());
        }
    }
}

bool ReportConnection::addRowBytes(qint64 bytes)
{
    m_rowBytes += bytes;
    if (m_rowBytes > m_limits.memoryBytes)
        stopFor(QueryStop::Memory);
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        stopFor(QueryStop::Cancelled);
    return m_stop.load() == QueryStop::None;
}

int ReportConnection::step(SqlStatement& statement)
{
    if (m_stop.load() != QueryStop::None)
        return SQLITE_INTERRUPT;
    m_stepStart = nowNs();
    statement.step();
    m_stepStart = 0;
    // A value longer than the cap, or one that was read whole but is too large to be copied as text.
    if (statement.code() == SQLITE_TOOBIG)
        stopFor(QueryStop::Memory);
    if (check() != QueryStop::None)
        return SQLITE_INTERRUPT;
    return statement.code();
}

bool prepareSelect(sqlite3* db, const QString& sql, const QString& where, SqlStatement* out, QString* text,
                   QString* error)
{
    const QByteArray utf8 = sql.toUtf8();
    const std::string_view all(utf8.constData(), static_cast<size_t>(utf8.size()));
    size_t used = 0;
    if (out->prepare(db, all, &used) != SQLITE_OK) {
        if (sqlite3_errcode(db) == SQLITE_AUTH)
            *error = QStringLiteral("The %1 may only read the database; it tries to do more.").arg(where);
        else
            *error = QStringLiteral("The %1 cannot be run: %2").arg(where, out->errorText());
        return false;
    }
    if (!out->valid()) {
        *error = QStringLiteral("The %1 is empty.").arg(where);
        return false;
    }
    if (text) {
        *text = QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(used)).trimmed();
        while (text->endsWith(QLatin1Char(';')))
            text->chop(1);
    }
    // Only blanks, comments and semicolons may follow: they compile to no statement.
    while (used < all.size()) {
        size_t more = 0;
        SqlStatement next;
        const int rc = next.prepare(db, all.substr(used), &more);
        if (rc != SQLITE_OK || next.valid()) {
            *error = QStringLiteral("The %1 must be one SELECT statement; it holds more than one.").arg(where);
            return false;
        }
        if (more == 0)
            break;
        used += more;
    }
    if (!out->readOnly() || out->columnCount() == 0) {
        *error = QStringLiteral("The %1 must be a SELECT statement that only reads the database.").arg(where);
        return false;
    }
    return true;
}

QStringList columnNames(const SqlStatement& statement)
{
    QStringList names;
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i)
        names << statement.columnName(i);
    return names;
}

void bindRow(SqlStatement& statement, qint64 selectedRow)
{
    const int index = statement.parameterIndex(":row");
    if (index <= 0)
        return;
    if (selectedRow != 0)
        statement.bind(index, selectedRow);
    else
        statement.bindNull(index);
}

QStringList rowValues(const SqlStatement& statement, qint64* bytes, qint64 room)
{
    const int count = statement.columnCount();
    qint64 total = 0;
    for (int i = 0; i < count; ++i)
        total += static_cast<qint64>(statement.bytes(i).size()) + 16;
    QStringList row;
    if (total > room) {
        // Counted, never copied: the caller stops on the count.
        if (bytes)
            *bytes = total;
        return row;
    }
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string_view text = statement.bytes(i);
        row << (text.data() ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) : QString());
    }
    if (bytes)
        *bytes = total;
    return row;
}

} // namespace quorvik
