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

} // namespace

QString fileLabel(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

ReportConnection::~ReportConnection()
{
    endWatch();
    if (m_db)
        sqlite3_close_v2(m_db);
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
    const QByteArray native = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("The database file %1 cannot be read: %2")
                     .arg(fileLabel(path), QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
        return false;
    }
    sqlite3_busy_timeout(m_db, 3000);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(m_db, readOnlyAuthorizer, nullptr);
    return true;
}

void ReportConnection::startGuard(const ReportLimits& limits, const std::atomic<bool>* cancel)
{
    endWatch();
    m_limits = limits;
    m_cancel = cancel;
    m_rowBytes = 0;
    m_stop = QueryStop::None;
    m_heapBase = sqlite3_memory_used();
    // No single value may outgrow the memory limit either. The cap is twice the limit: SQLite grows a value by
    // doubling only while the double fits under the cap, and after that a few bytes at a time, copying it whole
    // each time; with room to double, a growing value passes the limit and the memory check stops it at once.
    const qint64 length =
        qBound<qint64>(1, 2 * limits.memoryBytes, qint64(sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1)));
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, int(length));
    sqlite3_progress_handler(m_db, 1000, &ReportConnection::progress, this);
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
    else if (sqlite3_memory_used() - m_heapBase > m_limits.memoryBytes)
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
                sqlite3_interrupt(m_db);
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

int ReportConnection::step(sqlite3_stmt* stmt)
{
    if (m_stop.load() != QueryStop::None)
        return SQLITE_INTERRUPT;
    m_stepStart = nowNs();
    const int rc = sqlite3_step(stmt);
    m_stepStart = 0;
    return rc;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool prepareSelect(sqlite3* db, const QString& sql, const QString& where, Statement* out, QString* error)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &out->m_stmt, &tail);
    if (rc != SQLITE_OK) {
        if (sqlite3_errcode(db) == SQLITE_AUTH)
            *error = QStringLiteral("The %1 may only read the database; it tries to do more.").arg(where);
        else
            *error = QStringLiteral("The %1 cannot be run: %2").arg(where, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    if (!out->m_stmt) {
        *error = QStringLiteral("The %1 is empty.").arg(where);
        return false;
    }
    const char* end = utf8.constData() + utf8.size();
    out->text = QString::fromUtf8(utf8.constData(), tail - utf8.constData()).trimmed();
    while (out->text.endsWith(QLatin1Char(';')))
        out->text.chop(1);
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &nextTail);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(next);
            *error = QStringLiteral("The %1 must be one SELECT statement; it holds more than one.").arg(where);
            return false;
        }
        if (nextTail == tail)
            break;
        tail = nextTail;
    }
    if (!sqlite3_stmt_readonly(out->m_stmt) || sqlite3_column_count(out->m_stmt) == 0) {
        *error = QStringLiteral("The %1 must be a SELECT statement that only reads the database.").arg(where);
        return false;
    }
    return true;
}

QStringList columnNames(sqlite3_stmt* stmt)
{
    QStringList names;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    return names;
}

void bindRow(sqlite3_stmt* stmt, qint64 selectedRow)
{
    const int index = sqlite3_bind_parameter_index(stmt, ":row");
    if (index <= 0)
        return;
    if (selectedRow != 0)
        sqlite3_bind_int64(stmt, index, selectedRow);
    else
        sqlite3_bind_null(stmt, index);
}

QStringList rowValues(sqlite3_stmt* stmt, qint64* bytes)
{
    const int count = sqlite3_column_count(stmt);
    QStringList row;
    row.reserve(count);
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const int size = sqlite3_column_bytes(stmt, i);
        total += size + 16;
        row << (text ? QString::fromUtf8(text, size) : QString());
    }
    if (bytes)
        *bytes = total;
    return row;
}

} // namespace quorvik
