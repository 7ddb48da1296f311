#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvik {

// How long and how large a report's queries may grow before they are stopped.
struct ReportLimits
{
    qint64 timeMs = 30'000;           // the longest wait for the engine to give the next record
    qint64 memoryBytes = 512LL << 20; // text of the rows read, and what the engine allocates meanwhile
};

// Why a guarded query stopped early.
enum class QueryStop { None, Cancelled, Time, Memory };

// The connection a report reads through: opened read-only with only reading authorised, and stopped
// through the progress handler when the run is cancelled or passes its limits. A watchdog thread
// interrupts the engine too, for work that runs long between two checks of the progress handler.
class ReportConnection final
{
public:
    ReportConnection() = default;
    ~ReportConnection();
    ReportConnection(const ReportConnection&) = delete;
    ReportConnection& operator=(const ReportConnection&) = delete;

    bool open(const QString& path, QString* error);
    sqlite3* handle() const { return m_db; }

    // Guards the statements stepped from now on.
    void startGuard(const ReportLimits& limits, const std::atomic<bool>* cancel);
    // Counts the text of a row read; false once the memory limit is passed.
    bool addRowBytes(qint64 bytes);
    // One step of a statement: the next row within the time limit.
    int step(sqlite3_stmt* stmt);
    QueryStop stop() const { return m_stop.load(); }
    const ReportLimits& limits() const { return m_limits; }

private:
    static int progress(void* self);
    // Sets why the run stops, once; true when this call set it.
    bool stopFor(QueryStop why);
    QueryStop check();
    void watch();
    void endWatch();

    sqlite3* m_db = nullptr;
    ReportLimits m_limits;
    const std::atomic<bool>* m_cancel = nullptr;
    std::atomic<qint64> m_stepStart{0}; // steady clock, ns; 0 while no step runs
    qint64 m_rowBytes = 0;
    qint64 m_heapBase = 0;
    std::atomic<QueryStop> m_stop{QueryStop::None};
    std::thread m_watchdog;
    std::mutex m_watchMutex;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false;
};

class Statement final
{
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* m_stmt = nullptr;
    QString text; // the one statement, without a closing semicolon
};

// Compiles one statement that only reads. Anything after it but blanks, comments and semicolons refuses it.
bool prepareSelect(sqlite3* db, const QString& sql, const QString& where, Statement* out, QString* error);

QStringList columnNames(sqlite3_stmt* stmt);

// Binds the selected row (0 for none) to :row when the statement uses it.
void bindRow(sqlite3_stmt* stmt, qint64 selectedRow);

// The text of the current row's columns.
QStringList rowValues(sqlite3_stmt* stmt, qint64* bytes = nullptr);

QString fileLabel(const QString& path);

} // namespace quorvik
