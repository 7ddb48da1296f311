#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>

struct sqlite3;
class QObject;

namespace quorvik {

class DataSource;
class FileCheck;

// The one database file of the program and the connection the data sources share.
class Database final
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Checks the file (see check()) and opens it for reading and writing. The whole-file check is not part
    // of it: startWholeFileCheck() runs it off the window's thread. On failure the file is left
    // exactly as it was and error holds a message that names the file.
    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QSqlDatabase connection() const;
    // The SQLite handle of the connection, for reads of whole columns where Qt SQL is slow; nullptr if closed.
    sqlite3* handle() const;
    QString connectionName() const { return m_name; }

    // Starts the whole-file check of the open file after delayMs (see FileCheck); close() stops it.
    void startWholeFileCheck(int delayMs = 0);
    FileCheck& fileCheck();

    // Changes whenever the file changes, through this connection or any other: what was read from it
    // before the stamp changed may be out of date.
    quint64 changeStamp() const;

    // The rows a table holds now, exact; -1 on failure. A count is kept until the file changes, so
    // counting the same table again costs nothing.
    int rowCount(const QString& table);

    // Starts counting these tables on connections of their own, so that the counts are ready when the
    // first window asks for them; rowCount() takes a prefetched count only while nothing has changed the
    // file since it was made.
    void prefetchCounts(const QStringList& tables);

    // What the program makes in a database file: its 17 tables and their indexes, as sqlite_master holds them.
    struct SchemaObject
    {
        QString type;
        QString name;
        QString table;
        QString sql;
    };
    static const QList<SchemaObject>& programSchema();

    // The 17 tables and their fields, in field order.
    static const QStringList& tableNames();
    static QStringList fieldNames(const QString& table);

    // Why the file cannot serve as the program's database, or nothing when it can: the header, a quick_check,
    // nothing in the schema but what the program makes, and the 17 tables with their fields. With Depth::Schema the
    // quick_check is limited to the schema, so nothing of it grows with the file (the start); Depth::WholeFile reads
    // every page (a restored copy). Opens the file read-only: a file that fails writes nothing (no journal, no schema).
    enum class Depth { WholeFile, Schema };
    static std::optional<QString> check(const QString& path, Depth depth = Depth::WholeFile);

    // Makes the delivered database (tables, service details, starter rows) at path, which must not exist.
    static bool createDelivered(const QString& path, QString* error);

    // Another program's lock on the file: one user action waits for it at most this long in all, however many
    // statements meet it; the steps after that fail at once with SQLITE_BUSY. The time renews when the program
    // is back in the event loop that started the action.
    static constexpr int kLockWaitMs = 3000;
    struct LockWaits
    {
        int waits = 0;       // sleeps while the file was locked
        qint64 waitedMs = 0; // their total length
    };
    // Every wait of the program's connections so far.
    static LockWaits lockWaits();
    // Makes another connection of the program to the file wait for a lock from the same time of the user action.
    static void shareLockWait(sqlite3* connection);

    // Quotes a table or field name for SQL.
    static QString quoted(const QString& identifier);

    // Shows a failure of the data sources that no command can report (text typed into a window that
    // unloads): origin is the data source that met it; with canRetry, asks whether to try again and returns
    // the answer. Set once by the program.
    using FailureNotice = std::function<bool(QObject* origin, const QString& text, bool canRetry)>;
    void setFailureNotice(FailureNotice notice) { m_notice = std::move(notice); }
    bool notifyFailure(QObject* origin, const QString& text, bool canRetry) const
    {
        return m_notice ? m_notice(origin, text, canRetry) : false;
    }

    // The data sources made on this connection and not yet deleted; each adds and removes itself.
    void addSource(DataSource* source) { m_sources.append(source); }
    void removeSource(DataSource* source) { m_sources.removeOne(source); }
    const QList<DataSource*>& sources() const { return m_sources; }

private:
    QList<DataSource*> m_sources;

    struct Count
    {
        int rows = -1;
        qint64 changes = -1;
        unsigned int version = 0;
    };
    QString m_name;
    QString m_path;
    struct Prefetch
    {
        int rows = -1;
        quint32 fileChanges = 0; // the file header's change counter while counting
    };
    struct PendingCount
    {
        std::future<Prefetch> result;
        qint64 changes = -1; // this connection's changes when the count began
    };
    QHash<QString, Count> m_counts;
    FailureNotice m_notice;
    std::map<QString, PendingCount> m_prefetched;
    std::unique_ptr<FileCheck> m_check;
};

} // namespace quorvik
