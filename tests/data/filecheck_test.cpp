// The whole-file check: off the start path, run after the main window shows, and a damaged file reported.

#include "testenv.h"

#include "app/startup.h"
#include "data/database.h"
#include "data/filecheck.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace quorvik::test {
namespace {

QString pragmaResult(const QString& path, const char* pragma)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QString result;
    if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// The delivered database with 20,000 bookings whose date index was built last, so that it fills the
// file's last pages; with damaged, the file loses its last byte, which breaks an entry of that index
// deep inside the file and nothing else.
void makeFile(const QString& path, bool damaged)
{
    // The program's own database file, which is then filled through a separate raw SQLite
    // connection.
    ASSERT_TRUE(Database::createDelivered(path, nullptr));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The index is dropped inside the transaction and created again after the inserts, so that its
    // pages are written last and sit at the end of the file.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN; DROP INDEX \"Booking count\"", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "INSERT INTO Booking (Date, Lake, Name) VALUES (?1, 'Lake', ?2)", -1, &insert, nullptr),
        SQLITE_OK);
    // Dates repeat every 7000 days, so rows 0, 7000 and 14000 share a date and the index holds
    // duplicate keys.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray date = QDate(2001, 1, 1).addDays(i % 7000).toString(Qt::ISODate).toUtf8();
        const QByteArray name = "Client " + QByteArray::number(i);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the QByteArrays are freed at the
        // end of each pass.
        sqlite3_bind_text(insert, 1, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE INDEX \"Booking count\" ON \"Booking\" (\"Date\"); COMMIT", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    if (damaged) {
        QFile f(path);
        // Cutting the last byte damages only the final page, which holds the rebuilt index.
        ASSERT_TRUE(f.resize(f.size() - 1));
    }
}

TEST(FileCheck, FindsAnIndexDamagedDeepInsideThatTheQuickCheckMisses)
{
    TestEnv env(false);
    makeFile(env.databasePath(), true);
    // These two preconditions show that the damage escapes the quick check and is found only by
    // the full check, so the test proves that FileCheck goes further than a quick check.
    ASSERT_EQ(pragmaResult(env.databasePath(), "PRAGMA quick_check"), QStringLiteral("ok"));
    ASSERT_NE(pragmaResult(env.databasePath(), "PRAGMA integrity_check"), QStringLiteral("ok"));

    // checkFile reads this flag to stop early. It stays false here, so the check runs to its end.
    const std::atomic_bool stop{false};
    const auto problem = FileCheck::checkFile(env.databasePath(), stop);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QLatin1String("index"))) << problem->toStdString();
}

TEST(FileCheck, ASoundFileHasNothingToReport)
{
    TestEnv env(false);
    makeFile(env.databasePath(), false);
    const std::atomic_bool stop{false};
    EXPECT_FALSE(FileCheck::checkFile(env.databasePath(), stop).has_value());
}

TEST(FileCheck, AFileDamagedDeepInsideStartsAndTheCheckReportsItAfterTheWindowShows)
{
    TestEnv env(false);
    makeFile(env.databasePath(), true);
    // A snapshot of the file's bytes, used at the end to show that the check changed nothing.
    const QByteArray before = [&] {
        QFile f(env.databasePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    ASSERT_TRUE(startProgram(env.services));
    QWidget* main = env.windows.find(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    // No message before the window is visible shows that the check doesn't run on the start path.
    EXPECT_EQ(env.messages.count(), 0); // nothing said before the window shows

    env.messages.expectOk();
    // Waits up to 60 seconds for the background check to finish.
    ASSERT_TRUE(env.database.fileCheck().waitForResult(60000));
    ASSERT_EQ(env.messages.count(), 1);
    const auto& box = env.messages.last();
    EXPECT_EQ(box.icon, MsgIcon::Warning);
    EXPECT_TRUE(box.text.contains(env.databasePath())) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QLatin1String("is damaged"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QLatin1String("Repair in the database utility"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QLatin1String("backup copy"))) << box.text.toStdString();
    endProgram(env.services);

    // The check read the file and changed nothing in it.
    QFile f(env.databasePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(FileCheck, ASoundFileStartsWithoutAWord)
{
    TestEnv env(false);
    makeFile(env.databasePath(), false);
    ASSERT_TRUE(startProgram(env.services));
    ASSERT_TRUE(env.database.fileCheck().waitForResult(60000));
    EXPECT_EQ(env.messages.count(), 0);
    endProgram(env.services);
}

TEST(FileCheck, AWriteGoesThroughWhileTheCheckRunsAndClosingStopsIt)
{
    TestEnv env(false);
    makeFile(env.databasePath(), false);
    ASSERT_TRUE(startProgram(env.services));
    // These inserts run on the program's connection while the check reads the same file, and each
    // must succeed.
    QSqlQuery q(env.database.connection());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('2026-01-01', 'x')")))
            << q.lastError().text().toStdString();
    endProgram(env.services);
    // Ending the program leaves no check running.
    EXPECT_FALSE(env.database.fileCheck().isRunning());
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(FileCheck, RunsAtMostOnceADayUnlessTheProgramBeforeDidNotEndCleanly)
{
    TestEnv env(false);
    makeFile(env.databasePath(), false);
    ASSERT_TRUE(startProgram(env.services));
    EXPECT_TRUE(env.database.fileCheck().isRunning());
    ASSERT_TRUE(env.database.fileCheck().waitForResult(60000));
    endProgram(env.services);

    // Passed a moment ago: the next start does not check again.
    ASSERT_TRUE(startProgram(env.services));
    // A check that passed moments ago keeps the next clean start from checking again.
    EXPECT_FALSE(env.database.fileCheck().isRunning());
    endProgram(env.services);

    // After a crash (a lock taken over) it checks at once.
    env.services.uncleanExit = true;
    ASSERT_TRUE(startProgram(env.services));
    EXPECT_TRUE(env.database.fileCheck().isRunning());
    ASSERT_TRUE(env.database.fileCheck().waitForResult(60000));
    EXPECT_EQ(env.messages.count(), 0);
    endProgram(env.services);
}

} // namespace
} // namespace quorvik::test
