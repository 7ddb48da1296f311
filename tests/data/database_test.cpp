/*
 * Tests the database file and program start-up. The tests cover the delivered database's tables,
 * fields and count plans, and check that installing shipped files never overwrites a user's
 * copies. They also cover where the program folder comes from, how damaged, read-only or locked
 * files are refused without being touched, exact row counts across connections, and the rollback
 * of a write cut short. Most tests work on a TestEnv's database path, some through the SQLite C
 * API to act as another program on the same file.
 */
#include "app/services.h"
#include "app/startup.h"
#include "data/database.h"
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "testenv.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// SHA-256 of the file's contents, or an empty array when the file cannot be opened; comparing it
// before and after proves a file untouched.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList folderEntries(const QString& folder)
{
    // Plain files, hidden ones included, sorted by name; subfolders are not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(DeliveredDatabase, HoldsTheSeventeenTablesAndTheRowsWindowsNeed)
{
    TestEnv env;
    EXPECT_EQ(Database::tableNames().size(), 17);
    // Guide Info holds exactly one row, while the lists the windows choose from hold at least
    // three rows each.
    EXPECT_EQ(env.count(QStringLiteral("Guide Info")), 1);
    for (const char* table : {"Booking", "Phone", "Reminder", "Rods", "Boat", "Equipment", "Patterns", "Diary"})
        EXPECT_GE(env.count(QString::fromLatin1(table)), 1) << table;
    for (const char* table :
         {"Lakes Fished", "Marinas", "Trip Type", "Trip Rates", "Deposits", "Species", "Lures", "Lure Color"})
        EXPECT_GE(env.count(QString::fromLatin1(table)), 3) << table;

    // Field order as the windows rely on it: Booking starts Date, Lake; Reminder is Date, Reminder.
    QSqlQuery q(env.database.connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT name FROM pragma_table_info('Booking')")));
    QStringList fields;
    while (q.next())
        fields << q.value(0).toString();
    EXPECT_EQ(fields, Database::fieldNames(QStringLiteral("Booking")));
    EXPECT_EQ(fields.mid(0, 2), (QStringList{QStringLiteral("Date"), QStringLiteral("Lake")}));
    EXPECT_EQ(fields.size(), 51);
    EXPECT_EQ(Database::fieldNames(QStringLiteral("Reminder")),
              (QStringList{QStringLiteral("Date"), QStringLiteral("Reminder")}));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Trip Rates"), 2, QStringLiteral("Trip Rates")), QStringLiteral("250.00"));
    // check reports no problem for the delivered file.
    EXPECT_FALSE(Database::check(env.databasePath()).has_value());
}

TEST(DeliveredDatabase, CountsOfWideTablesUseANarrowIndex)
{
    TestEnv env;
    for (const QString& table : Database::tableNames()) {
        // Single-field tables are skipped.
        if (Database::fieldNames(table).size() < 2)
            continue;
        QSqlQuery q(env.database.connection());
        // In SQLite's query plan the detail text is the fourth column; a COUNT(*) read through a
        // covering index reads fewer pages than scanning the wide table.
        ASSERT_TRUE(q.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM %1").arg(Database::quoted(table))));
        ASSERT_TRUE(q.next());
        EXPECT_TRUE(q.value(3).toString().contains(QLatin1String("COVERING INDEX"))) << table.toStdString();
    }
}

TEST(ProgramFolder, ShippedFilesAreAddedButNeverOverwritten)
{
    TestEnv env(false);
    const QString db = env.databasePath();
    ASSERT_TRUE(installShippedFiles(env.folder(), nullptr));
    ASSERT_TRUE(QFile::exists(db));
    EXPECT_FALSE(Database::check(db).has_value());

    // A user's changed database and template stay as they are.
    QString error;
    ASSERT_TRUE(env.database.open(db, &error));
    // This change makes the database differ from the delivered one, so an overwrite would change
    // its hash.
    env.exec(QStringLiteral("UPDATE \"Guide Info\" SET \"Guide Name\" = 'Mine'"));
    env.database.close();
    const QByteArray before = fileHash(db);
    const QStringList shipped = folderEntries(env.folder());
    for (const QString& name : shipped) {
        // The database itself is checked by hash instead, since its change was made through SQL.
        if (name == QLatin1String("trelby.mdb"))
            continue;
        QFile f(QDir(env.folder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("changed by the user");
    }
    // A second install must leave every existing file as it is.
    ASSERT_TRUE(installShippedFiles(env.folder(), nullptr));
    EXPECT_EQ(fileHash(db), before);
    for (const QString& name : shipped) {
        if (name == QLatin1String("trelby.mdb"))
            continue;
        QFile f(QDir(env.folder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("changed by the user")) << name.toStdString();
    }
}

TEST(ProgramFolder, ComesFromTheEnvironment)
{
    // Saved so it can be put back afterwards; the variable is left unset when it was empty or
    // absent.
    const QByteArray saved = qgetenv("QUORVIK_HOME");
    qputenv("QUORVIK_HOME", "/tmp/somewhere/Quorvik/");
    // The program's own home variable takes precedence, with its trailing slash dropped.
    EXPECT_EQ(programFolder(), QStringLiteral("/tmp/somewhere/Quorvik"));
    qunsetenv("QUORVIK_HOME");
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/xdg");
    // Without that variable, the folder sits under XDG_DATA_HOME.
    EXPECT_EQ(programFolder(), QStringLiteral("/tmp/xdg/Quorvik"));
    qputenv("XDG_DATA_HOME", xdg);
    if (!saved.isEmpty())
        qputenv("QUORVIK_HOME", saved);
}

enum class Damage { NotSqlite, Empty, MissingTable, MissingField, Truncated };

struct RefusalCase
{
    const char* name;
    Damage damage;
    // A phrase the refusal message must contain.
    const char* says;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedFile : public ::testing::TestWithParam<RefusalCase>
{
};

// Makes the damaged file in place of the delivered database.
void damage(const QString& path, Damage kind)
{
    // Files that are not databases are written directly: text for NotSqlite, zero bytes for Empty.
    if (kind == Damage::NotSqlite || kind == Damage::Empty) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (kind == Damage::NotSqlite)
            f.write("Name,Address\nSample,12 Elm Street\n");
        return;
    }
    // The other kinds start from a delivered database.
    ASSERT_TRUE(Database::createDelivered(path, nullptr));
    if (kind == Damage::Truncated) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Halves the file and overwrites 2000 bytes from offset 100, just past SQLite's 100-byte
        // header, so the file still starts like a database but its pages are garbage.
        f.resize(f.size() / 2);
        f.seek(100);
        f.write(QByteArray(2000, '\x7f'));
        return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // MissingTable drops "Lure Color", and MissingField renames the "Reminder" column of Reminder
    // to "Note".
    const char* sql = kind == Damage::MissingTable ? "DROP TABLE \"Lure Color\""
                                                   : "ALTER TABLE \"Reminder\" RENAME COLUMN \"Reminder\" TO \"Note\"";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_P(RefusedFile, EndsTheProgramWithAMessageAndLeavesTheFileAlone)
{
    TestEnv env(false);
    const QString path = env.databasePath();
    damage(path, GetParam().damage);
    const QByteArray before = fileHash(path);
    const QStringList entriesBefore = folderEntries(env.folder());

    // The refusal offers the database utility; No ends the program.
    env.messages.expectNo();
    EXPECT_FALSE(startProgram(env.services));
    ASSERT_EQ(env.messages.count(), 1);
    // The single message names the utility, the file's path and the phrase for this kind of
    // damage, and it carries a stop icon.
    EXPECT_TRUE(env.messages.last().text.contains(QLatin1String("database utility")));
    EXPECT_TRUE(env.messages.last().text.contains(path)) << env.messages.last().text.toStdString();
    EXPECT_TRUE(env.messages.last().text.contains(QString::fromUtf8(GetParam().says)))
        << env.messages.last().text.toStdString();
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
    // Nothing stays open or loaded after a refusal.
    EXPECT_FALSE(env.database.isOpen());
    EXPECT_TRUE(env.windows.loadedWindows().isEmpty());

    EXPECT_EQ(fileHash(path), before);
    // No journal or other file was left beside it (shipped files were already there before).
    QStringList entriesAfter = folderEntries(env.folder());
    for (const QString& e : entriesAfter)
        EXPECT_FALSE(e.endsWith(QLatin1String("-journal")) || e.endsWith(QLatin1String("-wal"))) << e.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFile,
                         ::testing::Values(RefusalCase{"NotSqlite", Damage::NotSqlite, "is not a Quorvik database"},
                                           RefusalCase{"Empty", Damage::Empty, "is not a Quorvik database"},
                                           RefusalCase{"MissingTable", Damage::MissingTable,
                                                       "lacks the table \"Lure Color\""},
                                           RefusalCase{"MissingField", Damage::MissingField,
                                                       "lacks the field \"Reminder\""},
                                           RefusalCase{"Damaged", Damage::Truncated, "database file"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefusedFile, ReadOnlyFileIsRefused)
{
    // root ignores file permissions, so the test could not make the file unwritable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root can write any file";
    TestEnv env(false);
    ASSERT_TRUE(Database::createDelivered(env.databasePath(), nullptr));
    // Owner-read only removes every write permission.
    QFile::setPermissions(env.databasePath(), QFile::ReadOwner);
    const auto problem = Database::check(env.databasePath());
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QLatin1String("cannot be written")));
}

TEST(RefusedFile, FileLockedByAnotherProgramIsRefused)
{
    TestEnv env(false);
    ASSERT_TRUE(Database::createDelivered(env.databasePath(), nullptr));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &other), SQLITE_OK);
    // The other connection holds an exclusive lock for the whole of the check.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto problem = Database::check(env.databasePath());
    // The lock is released before the asserts run, so a failing assert leaves no lock behind.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QLatin1String("in use by another program")) ||
                problem->contains(QLatin1String("cannot be")))
        << problem->toStdString();
}

TEST(StartUp, OpensTheDatabaseAndShowsTheMainWindowTitledQuorvik)
{
    TestEnv env(false);
    ASSERT_TRUE(startProgram(env.services));
    EXPECT_TRUE(env.database.isOpen());
    QWidget* main = env.windows.find(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quorvik"));
    EXPECT_TRUE(main->isVisible());
    // endProgram closes the database and unloads every window.
    endProgram(env.services);
    EXPECT_FALSE(env.database.isOpen());
    EXPECT_TRUE(env.windows.loadedWindows().isEmpty());
}

} // namespace

namespace {

TEST(RowCount, IsExactAfterEveryChangeOfTheFile)
{
    TestEnv env;
    // rowCount must match a plain COUNT at every step.
    const int start = env.database.rowCount(QStringLiteral("Reminder"));
    EXPECT_EQ(start, env.count(QStringLiteral("Reminder")));
    env.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('2026-01-01', 'a')"));
    EXPECT_EQ(env.database.rowCount(QStringLiteral("Reminder")), start + 1);
    // An update changes no count but must not confuse it.
    env.exec(QStringLiteral("UPDATE Reminder SET Reminder = 'b'"));
    EXPECT_EQ(env.database.rowCount(QStringLiteral("Reminder")), start + 1);
    // A change made through another connection to the file is counted too.
    sqlite3* other = nullptr;
    // A connection outside the program's own deletes every row, and rowCount must notice it.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "DELETE FROM Reminder", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(env.database.rowCount(QStringLiteral("Reminder")), 0);
}

// A count made ahead on another connection is taken only while nothing has changed the file since.
TEST(RowCount, APrefetchedCountIsExactWhateverChangedTheFileMeanwhile)
{
    // Round 0 changes nothing, round 1 inserts one row through the program's connection and round
    // 2 inserts two rows through another connection, so Reminder must count start + round.
    for (int round = 0; round < 3; ++round) {
        TestEnv env;
        const int start = env.count(QStringLiteral("Reminder"));
        // Counts both tables ahead of use; Phone is never changed and its count must stay exact.
        env.database.prefetchCounts({QStringLiteral("Reminder"), QStringLiteral("Phone")});
        if (round == 1) {
            env.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('2026-01-01', 'a')"));
        } else if (round == 2) {
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &other), SQLITE_OK);
            sqlite3_busy_timeout(other, 3000); // as the program's connections wait for a count to finish
            ASSERT_EQ(sqlite3_exec(other,
                                   "INSERT INTO Reminder (Date, Reminder) VALUES ('2026-01-01', 'b'); "
                                   "INSERT INTO Reminder (Date, Reminder) VALUES ('2026-01-02', 'c')",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(other);
        }
        EXPECT_EQ(env.database.rowCount(QStringLiteral("Reminder")), start + round) << round;
        EXPECT_EQ(env.database.rowCount(QStringLiteral("Phone")), env.count(QStringLiteral("Phone"))) << round;
    }
}

} // namespace

namespace {

// A write cut short leaves a hot journal beside the file: copying the file and its journal while
// another connection is in the middle of a large write makes exactly that.
TEST(StartUp, AWriteCutShortIsRolledBackAndTheProgramStarts)
{
    TestEnv env(false);
    QTemporaryDir elsewhere;
    // The database is built first in another folder, where the interrupted write takes place.
    const QString original = elsewhere.filePath(QStringLiteral("trelby.mdb"));
    ASSERT_TRUE(Database::createDelivered(original, nullptr));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(original).constData(), &writer), SQLITE_OK);
    // A one-page cache makes SQLite spill changed pages into the file mid-transaction, which first
    // writes their old contents to the journal.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA cache_size = 1; BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(sqlite3_exec(writer,
                               "INSERT INTO Booking (Name, Notes) VALUES ('half written', "
                               "'a note long enough to fill the pages quickly, a note long enough to fill')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    // The journal must hold data, or there would be nothing to roll back.
    ASSERT_TRUE(QFileInfo(original + QStringLiteral("-journal")).size() > 0);
    ASSERT_TRUE(QFile::copy(original, env.databasePath()));
    // Copying the file and its journal while the transaction is open leaves the copy with changed
    // pages and a hot journal.
    ASSERT_TRUE(QFile::copy(original + QStringLiteral("-journal"), env.databasePath() + QStringLiteral("-journal")));
    // Only the writer's own file is rolled back here; the copy in the program folder keeps its
    // journal.
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    // On failure, the last message the program showed is printed.
    ASSERT_TRUE(startProgram(env.services)) << (env.messages.count() ? env.messages.last().text.toStdString() : "");
    EXPECT_EQ(env.count(QStringLiteral("Booking")), 1); // the delivered booking, none of the half-written ones
    // After start-up the journal is gone or empty.
    EXPECT_FALSE(QFileInfo(env.databasePath() + QStringLiteral("-journal")).size() > 0);
    endProgram(env.services);
}

} // namespace
