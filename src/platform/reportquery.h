#pragma once

#include "platform/sqlitestatement.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace quorvik {

// How long and how large a report's queries may grow before they are stopped.
struct ReportLimits
{
    qint64 timeMs = 30'000;           // the longest wait for the engine to give the next record
    qint64 memoryBytes = 512LL << 20; // text of the rows read, and what the engine allocates meanwhile
};

// The longest value a report reads: a quarter of the memory limit, since its text takes twice its bytes
// again. A longer one stops the query like the memory limit.
qint64 valueBytes(const ReportLimits& limits);

// Why a guarded query stopped early.
enum class QueryStop { None, Cancelled, Time, Memory };

// The connection a report reads through: opened read-only with only reading authorised, and stopped
// through the progress handler when the run is cancelled or passes its limits. A watchdog thread
// interrupts the engine too, for work that runs long between two checks of the progress handler.
class ReportConnection final
{
public:
    ~ReportConnection();

    bool open(const QString& path, QString* error);
    sqlite3* handle() const { return m_db.handle(); }

    // Guards the statements stepped from now on; counting for a connection that only counts the records
    // beside the one that reads them.
    void startGuard(const ReportLimits& limits, const std::atomic<bool>* cancel, bool counting = false);
    // Counts the text of a row read; false once the memory limit is passed.
    bool addRowBytes(qint64 bytes);
    // What the rows read may still count.
    qint64 rowRoom() const { return m_limits.memoryBytes - m_rowBytes; }
    // One step of a statement: the next row within the time limit.
    int step(SqlStatement& statement);
    QueryStop stop() const { return m_stop.load(); }
    const ReportLimits& limits() const { return m_limits; }

private:
    static int progress(void* self);
    // Sets why the run stops, once; true when this call set it.
    bool stopFor(QueryStop why);
    QueryStop check();
    void watch();
    void endWatch();

    SqlConnection m_db;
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

// Compiles one statement that only reads. Anything after it but blanks, comments and semicolons refuses it.
// text (when given) receives the one statement, without a closing semicolon.
bool prepareSelect(sqlite3* db, const QString& sql, const QString& where, SqlStatement* out, QString* text,
                   QString* error);

QStringList columnNames(const SqlStatement& statement);

// Binds the selected row (0 for none) to :row when the statement uses it.
void bindRow(SqlStatement& statement, qint64 selectedRow);

// The text of the current row's columns; bytes receives what they count. A row that counts more than room
// is not copied: the answer is empty.
QStringList rowValues(const SqlStatement& statement, qint64* bytes = nullptr,
                      qint64 room = std::numeric_limits<qint64>::max());

QString fileLabel(const QString& path);

} // namespace quorvik
