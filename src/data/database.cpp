#include "data/database.h"

#include "data/failuretext.h"
#include "data/filecheck.h"
#include "platform/sqlitestatement.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>

namespace quorvik {

namespace {

QAtomicInt g_connectionCounter;

struct TableDef
{
    const char* name;
    QStringList fields;
};

const QList<TableDef>& tableDefs()
{
    static const QList<TableDef> defs = {
        {"Booking",
         {"Date",         "Lake",           "Name",           "Address",      "Address2",   "City",
          "State",        "ZipCode",        "Telephone",      "Work Phone",   "Cell Phone", "Email",
          "Type",         "Meet At",        "Lodging",        "Notes",        "Total Charge", "Deposit Amount",
          "Deposit Received", "Paid By",    "Balance Due",    "Billing Notes", "Weather",   "Air Temp",
          "Wind Speed",   "Wind Direction", "Water Temp",     "Water Color",  "Lake Area",  "Depth",
          "Structure",    "Species",        "Big Fish",       "Weight",       "Length",     "Total Fish",
          "Lure",         "Lure Color",     "Remarks",        "Picture",      "GS Qty",     "GS Total",
          "Goods",        "Goods Cost",     "Goods Qty",      "Goods Total",  "Sub Total",  "Tax Rate",
          "Tax",          "Charge Total",   "Less Deposit"}},
        {"Phone",
         {"Name", "Address", "City", "State", "Zip Code", "Home Telephone Number", "Work Telephone Number",
          "Mobile Phone Number", "Email", "Remarks"}},
        {"Guide Info", {"Guide Name", "Address", "City", "State", "ZipCode", "Phone", "Email", "Website"}},
        {"Lakes Fished", {"Lake"}},
        {"Marinas", {"Ramps"}},
        {"Trip Type", {"Trip Type"}},
        {"Trip Rates", {"Trip Rates"}},
        {"Deposits", {"Deposits"}},
        {"Species", {"Fish"}},
        {"Lures", {"Bait"}},
        {"Lure Color", {"Color"}},
        {"Reminder", {"Date", "Reminder"}},
        {"Rods",
         {"Reel Make", "Reel Model", "Reel Type", "Reel Note", "Rod Make", "Rod Model", "Rod Length", "Rod Note"}},
        {"Boat", {"Boat", "Serial", "Maint", "Motor", "SerialM", "MaintM"}},
        {"Equipment", {"Item", "Make", "Model", "Serial No", "Price", "Remarks"}},
        {"Patterns",
         {"Lake", "Month", "Air Temp", "Water Temp", "Moon Phase", "Structure", "Lure", "Lure Color", "Best Depth",
          "Pattern", "Remarks"}},
        {"Diary", {"Date", "Subject", "Page"}},
    };
    return defs;
}

// The change counter in the file's header: every commit by any connection changes it (rollback journal),
// or nothing when the file is not in that mode.
std::optional<quint32> fileChangeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = file.read(28);
    if (header.size() < 28 || header.at(18) != 1 || header.at(19) != 1)
        return std::nullopt;
    const auto* b = reinterpret_cast<const uchar*>(header.constData()) + 24;
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

QString fileLabel(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// Runs one statement on a raw connection and returns the first column of every row.
bool queryColumn(sqlite3* db, const char* sql, QStringList* out, QString* error)
{
    SqlStatement q(db, sql);
    if (q.code() != SQLITE_OK) {
        *error = q.errorText();
        return false;
    }
    while (q.next())
        out->append(q.text(0));
    if (q.code() != SQLITE_DONE)
        *error = q.errorText();
    return q.code() == SQLITE_DONE;
}

// The text of a schema statement or a declared type as SQLite reads it: a blank only where it parts two words,
// one blank there, words in capitals, quoted names and texts exactly as written. The same statement written
// over other lines or in other capitals compares equal; "TE XT", two words, stays apart from "TEXT".
QString normalSql(const QString& sql)
{
    const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    QString out;
    out.reserve(sql.size());
    QChar closing; // the quote that ends the quoted text being read
    bool blank = false;
    for (const QChar c : sql) {
        if (!closing.isNull()) {
            out.append(c);
            if (c == closing)
                closing = QChar(); // a doubled quote ends and starts again: the same text either way
            continue;
        }
        if (c.isSpace()) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty() && isWord(out.back()) && isWord(c))
            out.append(QLatin1Char(' '));
        blank = false;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('`'))
            closing = c;
        else if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        out.append(closing.isNull() ? c.toUpper() : c);
    }
    return out;
}

// What SQLite makes of a column's declared type (its affinity), by SQLite's own rules in their order.
QString affinityOf(const QString& declared)
{
    const QString type = declared.toUpper();
    const auto has = [&type](const char* part) { return type.contains(QLatin1String(part)); };
    if (has("INT"))
        return QStringLiteral("INTEGER");
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return QStringLiteral("TEXT");
    if (has("BLOB") || type.trimmed().isEmpty())
        return QStringLiteral("BLOB");
    if (has("REAL") || has("FLOA") || has("DOUB"))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

// Each field of a table with its declared type, in field order; false with the reason when it cannot be read.
bool readColumns(sqlite3* db, const QString& table, QList<QPair<QString, QString>>* columns, QString* error)
{
    SqlStatement q(db, "SELECT name, type FROM pragma_table_xinfo(?)");
    if (q.code() != SQLITE_OK) {
        *error = q.errorText();
        return false;
    }
    q.bind(1, table.toUtf8());
    while (q.next())
        columns->append({q.text(0), q.text(1)});
    if (q.code() != SQLITE_DONE)
        *error = q.errorText();
    return q.code() == SQLITE_DONE;
}

// The program's own tables as SQLite holds them: what the delivered database script makes.
template <typename Read> void readProgramSchema(Read read)
{
    QFile script(QStringLiteral(":/database/trelby.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return;
    const QByteArray sql = script.readAll();
    SqlConnection db;
    if (db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) == SQLITE_OK &&
        db.exec(sql.constData()) == SQLITE_OK)
        read(db.handle());
}

// Each field of the program's tables with the type the program declares for it.
const QHash<QString, QList<QPair<QString, QString>>>& programColumns()
{
    static const QHash<QString, QList<QPair<QString, QString>>> columns = [] {
        QHash<QString, QList<QPair<QString, QString>>> byTable;
        readProgramSchema([&byTable](sqlite3* db) {
            QString error;
            for (const QString& table : Database::tableNames())
                readColumns(db, table, &byTable[table], &error);
        });
        return byTable;
    }();
    return columns;
}

// The first field of a table whose declared type differs from the program's, after blanks and capitals: SQLite
// may store what is typed into it otherwise (a blank inside "TE XT" makes a number of "01234").
std::optional<QString> foreignColumnType(const QString& table, const QList<QPair<QString, QString>>& columns,
                                         const QString& file)
{
    const QList<QPair<QString, QString>> own = programColumns().value(table);
    for (const auto& [field, declared] : columns) {
        for (const auto& [ownField, ownDeclared] : own) {
            if (ownField != field)
                continue;
            const QString type = normalSql(declared);
            const QString ownType = normalSql(ownDeclared);
            if (type == ownType && affinityOf(type) == affinityOf(ownType))
                break;
            const QString written = declared.simplified().isEmpty()
                                        ? QStringLiteral("without a type")
                                        : QStringLiteral("\"%1\"").arg(declared.simplified());
            return QStringLiteral(
                       "The database file %1 is not a Quorvik database:\nthe field \"%2\" of the table "
                       "\"%3\" is declared %4, which SQLite treats as %5; Quorvik declares it \"%6\", treated as %7.")
                .arg(file, field, table, written, affinityOf(type), ownType, affinityOf(ownType));
        }
    }
    return std::nullopt;
}

// The first problem with the file's sqlite_master: anything the program does not make (a trigger, a view, a
// table or index of another name, one of the program's tables written otherwise, as with a CHECK constraint
// or WITHOUT ROWID). An index of the program may be missing.
std::optional<QString> foreignSchemaObject(sqlite3* db, const QString& file)
{
    const QList<Database::SchemaObject>& own = Database::programSchema();
    SqlStatement q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master");
    if (q.code() != SQLITE_OK)
        return QStringLiteral("The database file %1 cannot be read:\n%2").arg(file, q.errorText());
    std::optional<QString> problem;
    while (!problem && q.next()) {
        const QString type = q.text(0);
        const QString name = q.text(1);
        const QString table = q.text(2);
        const QString sql = normalSql(q.text(3));
        bool known = false;
        for (const Database::SchemaObject& object : own)
            if (object.type == type && object.name == name && object.table == table && normalSql(object.sql) == sql)
                known = true;
        if (known)
            continue;
        const bool programTable = type == QLatin1String("table") && Database::tableNames().contains(name);
        problem = programTable
                      ? QStringLiteral("The database file %1 is not a Quorvik database:\nthe table \"%2\" is not "
                                       "made as Quorvik makes it.")
                            .arg(file, name)
                      : QStringLiteral("The database file %1 is not a Quorvik database:\nit holds the %2 \"%3\", "
                                       "which Quorvik does not make.")
                            .arg(file, type, name);
    }
    if (!problem && q.code() != SQLITE_DONE)
        problem = QStringLiteral("The database file %1 cannot be read:\n%2").arg(file, q.errorText());
    return problem;
}

// The time one user action may wait for another program's lock, shared by every statement of the program's
// connection. Spent by waits on the window's thread; renewed once control is back in the event loop in which it
// was spent, so a message box shown in the middle of the action does not renew it.
class LockBudget final
{
public:
    static LockBudget& instance()
    {
        static LockBudget budget;
        return budget;
    }

    // SQLite's busy handler: non-zero to wait and try again, 0 to give up.
    static int onBusy(void*, int attempts) { return instance().wait(attempts); }

    Database::LockWaits counts() const { return {m_waits.loadRelaxed(), m_waitedMs.loadRelaxed()}; }

private:
    static constexpr int kStepMs = 25;

    int wait(int attempts)
    {
        QCoreApplication* app = QCoreApplication::instance();
        const bool windowThread = app && QThread::currentThread() == app->thread();
        qint64 left = Database::kLockWaitMs - (windowThread ? m_spentMs : qint64(attempts) * kStepMs);
        if (windowThread)
            renewLater();
        if (left <= 0)
            return 0;
        QElapsedTimer slept;
        slept.start();
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, kStepMs)));
        const qint64 ms = std::max<qint64>(1, slept.elapsed());
        if (windowThread)
            m_spentMs += ms;
        m_waits.fetchAndAddRelaxed(1);
        m_waitedMs.fetchAndAddRelaxed(ms);
        return 1;
    }

    void renewLater()
    {
        if (m_renewing)
            return;
        m_renewing = true;
        m_level = QThread::currentThread()->loopLevel();
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { renew(); });
    }

    void renew()
    {
        // Still inside a message box or another nested loop of the same action: look again later.
        if (QThread::currentThread()->loopLevel() > m_level) {
            QTimer::singleShot(100, QCoreApplication::instance(), [this] { renew(); });
            return;
        }
        m_spentMs = 0;
        m_renewing = false;
    }

    qint64 m_spentMs = 0;
    bool m_renewing = false;
    int m_level = 0;
    QAtomicInt m_waits;
    QAtomicInteger<qint64> m_waitedMs;
};

} // namespace

const QList<Database::SchemaObject>& Database::programSchema()
{
    // What the delivered database script makes, read back from SQLite itself.
    static const QList<SchemaObject> objects = [] {
        QList<SchemaObject> list;
        readProgramSchema([&list](sqlite3* db) {
            SqlStatement q(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
            while (q && q.next()) {
                SchemaObject o;
                o.type = q.text(0);
                o.name = q.text(1);
                o.table = q.text(2);
                o.sql = q.text(3);
                list << o;
            }
        });
        return list;
    }();
    return objects;
}

Database::LockWaits Database::lockWaits()
{
    return LockBudget::instance().counts();
}

void Database::shareLockWait(sqlite3* connection)
{
    if (connection)
        sqlite3_busy_handler(connection, &LockBudget::onBusy, nullptr);
}

Database::Database() : m_name(QStringLiteral("quorvik-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1))) {}

Database::~Database()
{
    close();
}

const QStringList& Database::tableNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const TableDef& def : tableDefs())
            list << QString::fromLatin1(def.name);
        return list;
    }();
    return names;
}

QStringList Database::fieldNames(const QString& table)
{
    for (const TableDef& def : tableDefs())
        if (table == QLatin1String(def.name))
            return def.fields;
    return {};
}

QString Database::quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

std::optional<QString> Database::check(const QString& path, Depth depth)
{
    const QString file = fileLabel(path);
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The database file %1 does not exist.").arg(file);
    if (!info.isFile())
        return QStringLiteral("The database file %1 is not a file.").arg(file);

    QFile raw(path);
    if (!raw.open(QIODevice::ReadOnly))
        return QStringLiteral("The database file %1 cannot be read:\n%2").arg(file, raw.errorString());
    const QByteArray header = raw.read(16);
    raw.close();
    if (header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("The file %1 is not a Quorvik database.\nIt is not an SQLite database file.").arg(file);

    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    SqlConnection db;
    int rc = SQLITE_OK;
    // A write cut short (a crash, a power cut) leaves a journal beside the file; reading the file
    // read-write lets SQLite roll the unfinished write back, as any open of the file would. Without
    // that the read-only checks below could never read it again.
    if (QFileInfo(info.absoluteFilePath() + QStringLiteral("-journal")).size() > 0) {
        rc = db.open(native.constData(), SQLITE_OPEN_READWRITE);
        if (rc == SQLITE_OK)
            rc = db.exec("SELECT COUNT(*) FROM sqlite_master");
        const QString why = db.message(rc);
        db.close();
        if (rc != SQLITE_OK)
            return QStringLiteral("The database file %1 cannot be opened:\n%2").arg(file, why);
    }

    // Read-only, without creating anything: a damaged or foreign file stays exactly as it was.
    rc = db.open(native.constData(), SQLITE_OPEN_READONLY);
    std::optional<QString> problem;
    QString error;
    if (rc != SQLITE_OK) {
        problem = QStringLiteral("The database file %1 cannot be opened:\n%2").arg(file, db.message(rc));
    } else {
        QStringList result;
        // At start the schema alone: checking every page costs a second per million bookings and runs after the
        // window shows (FileCheck).
        if (!queryColumn(db.handle(),
                         depth == Depth::Schema ? "PRAGMA quick_check('sqlite_schema')" : "PRAGMA quick_check", &result,
                         &error)) {
            problem = QStringLiteral("The database file %1 cannot be read:\n%2").arg(file, error);
        } else if (result != QStringList{QStringLiteral("ok")}) {
            problem = QStringLiteral("The database file %1 is damaged:\n%2").arg(file, failure::firstLines(result));
        } else {
            QStringList present;
            queryColumn(db.handle(), "SELECT name FROM sqlite_master WHERE type = 'table'", &present, &error);
            for (const TableDef& def : tableDefs()) {
                const QString table = QString::fromLatin1(def.name);
                if (!present.contains(table)) {
                    problem = QStringLiteral("The database file %1 lacks the table \"%2\".").arg(file, table);
                    break;
                }
                QList<QPair<QString, QString>> typed;
                readColumns(db.handle(), table, &typed, &error);
                QStringList columns;
                for (const auto& column : typed)
                    columns << column.first;
                for (const QString& field : def.fields) {
                    if (!columns.contains(field)) {
                        problem = QStringLiteral("The database file %1 lacks the field \"%2\" of the table \"%3\".")
                                      .arg(file, field, table);
                        break;
                    }
                }
                if (!problem)
                    problem = foreignColumnType(table, typed, file);
                if (problem)
                    break;
            }
            if (!problem)
                problem = foreignSchemaObject(db.handle(), file);
        }
    }
    db.close();
    if (problem)
        return problem;

    if (!info.isWritable())
        return QStringLiteral("The database file %1 cannot be written.\nCheck its permissions.").arg(file);
    if (!QFileInfo(info.absolutePath()).isWritable())
        return QStringLiteral("The folder of the database file %1 cannot be written.\nCheck its permissions.")
            .arg(file);

    // Another program holding a write lock: take and give back the write lock, writing nothing.
    rc = db.open(native.constData(), SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK)
        rc = db.exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        db.exec("ROLLBACK");
    else
        problem = QStringLiteral("The database file %1 is in use by another program:\n%2").arg(file, db.message(rc));
    return problem;
}

bool Database::createDelivered(const QString& path, QString* error)
{
    QFile script(QStringLiteral(":/database/trelby.sql"));
    if (!script.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The delivered database script is missing from the program.");
        return false;
    }
    const QByteArray sql = "BEGIN;\n" + script.readAll() + "\nCOMMIT;\n";
    // Built beside the target and renamed into place, so a failure never leaves a half-made file.
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    SqlConnection db;
    int rc = db.open(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db.handle(), sql.constData(), nullptr, nullptr, &message);
    const QString why = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(message);
    db.close();
    if (rc != SQLITE_OK || !QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("The database file %1 could not be made:\n%2").arg(fileLabel(path), why);
        return false;
    }
    return true;
}

bool Database::open(const QString& path, QString* error)
{
    close();
    if (const auto problem = check(path, Depth::Schema)) {
        if (error)
            *error = *problem;
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open()) {
        if (error)
            *error = QStringLiteral("The database file %1 cannot be opened:\n%2")
                         .arg(fileLabel(path), db.lastError().text());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    m_path = path;
    // In place of the driver's timeout per statement: one wait for the whole user action.
    if (sqlite3* raw = handle())
        sqlite3_busy_handler(raw, &LockBudget::onBusy, nullptr);
    return true;
}

void Database::startWholeFileCheck(int delayMs)
{
    if (isOpen())
        fileCheck().start(m_path, delayMs);
}

FileCheck& Database::fileCheck()
{
    if (!m_check)
        m_check = std::make_unique<FileCheck>();
    return *m_check;
}

quint64 Database::changeStamp() const
{
    sqlite3* raw = handle();
    if (!raw)
        return 0;
    // The header's change counter is read from the file itself: no lock is taken, so the stamp is there at
    // once while another program writes the file.
    quint64 version = 0;
    if (const auto counter = fileChangeCounter(m_path)) {
        version = *counter;
    } else {
        SqlStatement q(raw, "PRAGMA data_version");
        if (q && q.next())
            version = static_cast<quint64>(q.integer(0));
    }
    return (version << 32) ^ static_cast<quint64>(sqlite3_total_changes64(raw));
}

void Database::close()
{
    if (m_check)
        m_check->stop();
    for (auto& [table, pending] : m_prefetched)
        pending.result.wait();
    m_prefetched.clear();
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_path.clear();
    m_counts.clear();
}

sqlite3* Database::handle() const
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    return (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}

void Database::prefetchCounts(const QStringList& tables)
{
    sqlite3* raw = handle();
    if (!raw || !fileChangeCounter(m_path))
        return;
    for (const QString& table : tables) {
        if (!tableNames().contains(table) || m_prefetched.count(table))
            continue;
        const QString path = m_path;
        PendingCount pending;
        pending.changes = sqlite3_total_changes64(raw);
        pending.result = std::async(std::launch::async, [path, table] {
            Prefetch done;
            SqlConnection db;
            const QByteArray sql = "SELECT COUNT(*) FROM " + quoted(table).toUtf8();
            if (db.open(path, SQLITE_OPEN_READONLY) == SQLITE_OK && db.exec("BEGIN") == SQLITE_OK) {
                SqlStatement q(db.handle(), sql.constData());
                if (q && q.next()) {
                    const int rows = static_cast<int>(q.integer(0));
                    // Still inside the read transaction: no commit can come between the count and this.
                    if (const auto changes = fileChangeCounter(path)) {
                        done.rows = rows;
                        done.fileChanges = *changes;
                    }
                }
                q.finalize();
                db.exec("COMMIT");
            }
            return done;
        });
        m_prefetched.emplace(table, std::move(pending));
    }
}

int Database::rowCount(const QString& table)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        return -1;
    sqlite3* raw = handle();
    qint64 changes = -1;
    unsigned int version = 0;
    if (raw) {
        // Changes made through this connection, and commits by any other connection to the file.
        changes = sqlite3_total_changes64(raw);
        SqlStatement q(raw, "PRAGMA data_version");
        if (q && q.next())
            version = static_cast<unsigned int>(q.integer(0));
        q.finalize();
        const auto it = m_counts.constFind(table);
        if (it != m_counts.constEnd() && it->changes == changes && it->version == version)
            return it->rows;
        const auto pending = m_prefetched.find(table);
        if (pending != m_prefetched.end()) {
            const Prefetch done = pending->second.result.get();
            const qint64 changesThen = pending->second.changes;
            m_prefetched.erase(pending);
            // Taken only when neither this connection nor any other has changed the file since.
            const auto fileChanges = fileChangeCounter(m_path);
            if (done.rows >= 0 && changesThen == changes && fileChanges && *fileChanges == done.fileChanges) {
                m_counts.insert(table, {done.rows, changes, version});
                return done.rows;
            }
        }
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(table))) || !q.next())
        return -1;
    const int rows = q.value(0).toInt();
    if (raw)
        m_counts.insert(table, {rows, changes, version});
    return rows;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

} // namespace quorvik
