// Backup, restore and repair of the database file as a whole, without the window.

#include "dbfiles.h"
#include "setup/databasefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/file.h>

namespace quorvik::test {
namespace {

// Each test gets a fresh temporary tree with empty program and backups folders and a live database
// holding 50 added bookings marked "live"; QTemporaryDir deletes the tree when the fixture is
// destroyed.
class DatabaseFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT that fails in SetUp skips the test body, so no test runs without its folders
        // or live database.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("program")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("backups")));
        QString error;
        // The error text from makeDatabase is streamed into the failure message, so a broken setup
        // shows its reason.
        ASSERT_TRUE(makeDatabase(live(), 50, QStringLiteral("live"), &error)) << error.toStdString();
    }

    QString live() const { return m_dir.filePath(QStringLiteral("program/trelby.mdb")); }
    QString programFolder() const { return m_dir.filePath(QStringLiteral("program")); }
    QString backups() const { return m_dir.filePath(QStringLiteral("backups")); }
    // backups/trelby.mdb is the one name a backup is written to and the file restore reads from.
    QString backupFile() const { return m_dir.filePath(QStringLiteral("backups/trelby.mdb")); }

    QTemporaryDir m_dir;
};

// Each case is bytes divided by 1024 in the locale's number form. For example, 1245184 / 1024 =
// 1216 exactly, and 1245696 / 1024 = 1216.5, which German writes with a comma. 1024 * 1234567
// gives no group separators. 1 byte keeps every digit of 1/1024 = 0.0009765625.
TEST(FileSizeText, IsKilobytesInTheGeneralNumberFormOfTheLocale)
{
    const struct
    {
        qint64 bytes;
        QLocale locale;
        const char* text;
    } cases[] = {
        {1245184, QLocale(QLocale::English, QLocale::UnitedStates), "1216 KB"},
        {1245696, QLocale(QLocale::English, QLocale::UnitedStates), "1216.5 KB"},
        {1245696, QLocale(QLocale::German, QLocale::Germany), "1216,5 KB"},
        {1024LL * 1234567, QLocale(QLocale::German, QLocale::Germany), "1234567 KB"},
        {1, QLocale(QLocale::English, QLocale::UnitedStates), "0.0009765625 KB"},
        {0, QLocale(QLocale::English, QLocale::UnitedStates), "0 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileSizeText(c.bytes, c.locale), QString::fromLatin1(c.text)) << c.bytes;
}

// The earlier 3-booking backup must be replaced, not kept beside the new one. pagesPerStep is set
// to 4 so the callback is called more than three times.
TEST_F(DatabaseFileTest, BackupWritesTrelbyMdbAndReplacesTheEarlierOne)
{
    QString error;
    ASSERT_TRUE(makeDatabase(backupFile(), 3, QStringLiteral("old"), &error));
    QList<int> progress;
    FileJob job;
    job.pagesPerStep = 4;
    job.progress = [&progress](int percent) { progress << percent; };

    const FileResult result = backupDatabaseFile(live(), backups(), job);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(rowsOf(backupFile()), rowsOf(live()));
    EXPECT_EQ(integrityOf(backupFile()), QStringLiteral("ok"));
    // Only the two trelby.mdb files may remain, so no temporary copy is left in either folder.
    EXPECT_EQ(filesIn(backups()), QStringList{QStringLiteral("trelby.mdb")});
    EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
    ASSERT_GT(progress.size(), 3);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 100);
}

TEST_F(DatabaseFileTest, FailedBackupKeepsTheEarlierBackupAndLeavesNoTemporaryFile)
{
    QString error;
    ASSERT_TRUE(makeDatabase(backupFile(), 3, QStringLiteral("old"), &error));
    const QStringList earlier = rowsOf(backupFile());
    // The copy is made, but the rename over the backup fails: another folder holds a folder "trelby.mdb".
    const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
    // The folder gets an entry so it is not empty. The later isDir check shows the failed backup
    // left it as it was.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/trelby.mdb/inside")));

    FileResult result = backupDatabaseFile(live(), blocked, {});
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // filesIn lists only files, so the folder named trelby.mdb is not counted. An empty list means
    // the copy made before the rename was removed.
    EXPECT_EQ(filesIn(blocked), QStringList{});
    EXPECT_TRUE(QFileInfo(blocked + QStringLiteral("/trelby.mdb/inside")).isDir());

    // A target folder that is missing must be refused, with a message saying so.
    result = backupDatabaseFile(live(), m_dir.filePath(QStringLiteral("no such folder")), {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("does not exist"))) << result.error.toStdString();

    // The database itself is never its own backup.
    const QByteArray before = hashOf(live());
    // Backing up into the program folder would make the target the live file itself. The refusal
    // must leave the live file's hash, the earlier backup's rows and the program folder unchanged.
    result = backupDatabaseFile(live(), programFolder(), {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(hashOf(live()), before);
    EXPECT_EQ(rowsOf(backupFile()), earlier);
    EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
}

// Part files that match trelby.mdb.<six characters>.quorvik-part are left by runs. A part file
// nobody locks is removed. One held under an exclusive flock stands for a run still at work and
// stays. Files whose names differ in suffix or prefix belong to the user and stay.
TEST_F(DatabaseFileTest, ACopyLeftByAKilledRunIsRemovedByTheNextButOneInUseIsNot)
{
    const QString abandoned = backups() + QStringLiteral("/trelby.mdb.Ab12Cd.quorvik-part");
    const QString inUse = backups() + QStringLiteral("/trelby.mdb.Zz99Yy.quorvik-part");
    const QStringList users = {QStringLiteral("trelby.mdb.backup"), QStringLiteral("trelby.mdb.Ab12Cd.part"),
                               QStringLiteral("old trelby.mdb.Ab12Cd.quorvik-part")};
    ASSERT_TRUE(writeFile(abandoned, "half a copy"));
    ASSERT_TRUE(writeFile(inUse, "another run at work"));
    for (const QString& name : users)
        ASSERT_TRUE(writeFile(backups() + QLatin1Char('/') + name, "the user's own"));
    QFile held(inUse);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    // The lock is held until `held` is closed at the end of the test, so it lasts for the whole
    // backup call.
    ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);

    const FileResult result = backupDatabaseFile(live(), backups(), {});

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(inUse));
    QStringList expected = users;
    expected << QStringLiteral("trelby.mdb") << QStringLiteral("trelby.mdb.Zz99Yy.quorvik-part");
    // Sorted so it can be compared with filesIn, which lists names in name order.
    expected.sort();
    EXPECT_EQ(filesIn(backups()), expected);
}

TEST_F(DatabaseFileTest, RestoreReplacesTheDatabaseWithTheBackup)
{
    QString error;
    ASSERT_TRUE(makeDatabase(backupFile(), 7, QStringLiteral("backup"), &error));
    const QStringList backupRows = rowsOf(backupFile());
    const QByteArray backupHash = hashOf(backupFile());
    // The live file is made owner read/write only. The final check shows the restored file takes
    // over that mode.
    QFile::setPermissions(live(), QFile::ReadOwner | QFile::WriteOwner);

    QList<int> progress;
    FileJob job;
    job.pagesPerStep = 4;
    job.progress = [&progress](int percent) { progress << percent; };

    const FileResult result = restoreDatabaseFile(live(), backups(), job);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The copy and the check are both measured: the bar only moves forward and is never busy without a measure.
    ASSERT_GE(progress.size(), 4);
    EXPECT_EQ(progress.first(), 0);
    // kWorking would be a progress report without a measure. Neither the copy nor the check may
    // send it.
    EXPECT_FALSE(progress.contains(FileJob::kWorking));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 100);
    EXPECT_EQ(rowsOf(live()), backupRows);
    // Database::check returns an empty optional when it finds nothing wrong.
    EXPECT_FALSE(Database::check(live()).has_value());
    EXPECT_EQ(hashOf(backupFile()), backupHash); // the backup is only read
    EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
    // The mask 0x7077 keeps the owner, group and other bits of QFile::Permissions. It drops the
    // User bits (0x0700), which describe the running user rather than the file's mode. So group
    // and other must have no access, as on the live file before.
    EXPECT_EQ(QFile::permissions(live()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
}

// A backup is checked page by page whether it is a plain file (checked while it is copied) or in WAL mode (copied
// through SQLite and its copy checked): a damaged page is refused either way, a sound one restored as a plain
// file, and the progress only moves forward.
TEST_F(DatabaseFileTest, RestoreChecksEveryPageOfPlainAndWalBackupsWithProgressThatOnlyMovesForward)
{
    const struct
    {
        const char* name;
        bool wal;
        bool damaged;
    } cases[] = {
        {"plain", false, false},
        {"plain, a damaged page", false, true},
        {"WAL", true, false},
        {"WAL, a damaged page", true, true},
    };
    // Each case removes the backup and builds a fresh 400-booking one. With 200-character notes,
    // that gives Booking enough leaf pages for the damage step.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(backupFile());
        QString error;
        ASSERT_TRUE(makeDatabase(backupFile(), 400, QStringLiteral("backup"), &error)) << error.toStdString();
        if (c.wal)
            ASSERT_TRUE(execOn(backupFile(), QStringLiteral("PRAGMA journal_mode = WAL")));
        if (c.damaged) {
            const QList<int> leaves = pagesOf(backupFile(), QStringLiteral("Booking"), "leaf");
            ASSERT_GT(leaves.size(), 4);
            // The middle leaf in tree order is spoiled. For example, with 10 leaves, index 5 is
            // the sixth leaf.
            ASSERT_TRUE(spoilPage(backupFile(), leaves.at(leaves.size() / 2)));
        }
        // A damaged backup's rows are not read, because the only expected outcome is a refusal.
        const QStringList backupRows = c.damaged ? QStringList() : rowsOf(backupFile());
        const QByteArray before = hashOf(live());

        QList<int> progress;
        FileJob job;
        job.pagesPerStep = 8;
        job.progress = [&progress](int percent) { progress << percent; };
        const FileResult result = restoreDatabaseFile(live(), backups(), job);

        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_FALSE(progress.contains(FileJob::kWorking));
        EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
        if (c.damaged) {
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.contains(QStringLiteral("damaged"))) << result.error.toStdString();
            EXPECT_EQ(hashOf(live()), before);
        } else {
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_GE(progress.size(), 4);
            EXPECT_EQ(progress.last(), 100);
            EXPECT_EQ(rowsOf(live()), backupRows);
            EXPECT_FALSE(Database::check(live(), Database::Depth::WholeFile).has_value());
            QFile restored(live());
            ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
            // In the SQLite header, bytes 18 and 19 are the write and read format versions, and 2
            // means WAL. Neither being 2 shows the restored file left WAL mode.
            EXPECT_FALSE(restored.read(20).mid(18, 2).contains('\x02')); // a plain file, as the program keeps it
        }
    }
}

// Files that are no sound Quorvik database are refused, and the live file stays byte for byte as it was.
TEST_F(DatabaseFileTest, RestoreRefusesWhatIsNoSoundDatabase)
{
    QString error;
    const QString good = m_dir.filePath(QStringLiteral("good.mdb"));
    ASSERT_TRUE(makeDatabase(good, 300, QStringLiteral("good"), &error));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    // The bytes of a sound 300-booking database are the base for the truncated and damaged cases.
    const QByteArray goodBytes = goodFile.readAll();
    goodFile.close();

    const struct
    {
        const char* name;
        // make returns false when it cannot build its file, and the case then fails at its ASSERT.
        std::function<bool()> make; // makes backups/trelby.mdb, or not
    } cases[] = {
        {"a folder without trelby.mdb", [] { return true; }},
        {"a 0-byte file", [&] { return writeFile(backupFile(), {}); }},
        {"a text file", [&] { return writeFile(backupFile(), "Dear guide,\nthis is not a database.\n"); }},
        {"a truncated database", [&] { return writeFile(backupFile(), goodBytes.left(goodBytes.size() / 2)); }},
        {"a damaged page",
         [&] {
             QByteArray bytes = goodBytes;
             for (int i = 0; i < 4096; ++i)
                 bytes[bytes.size() - 3 * 4096 + i] = char(0x5a);
             return writeFile(backupFile(), bytes);
         }},
        {"a database missing a table",
         [&] {
             return makeDatabase(backupFile(), 1, QStringLiteral("x")) &&
                    execOn(backupFile(), QStringLiteral("DROP TABLE \"Lure Color\""));
         }},
        {"a database missing a field",
         [&] {
             return makeDatabase(backupFile(), 1, QStringLiteral("x")) &&
                    execOn(backupFile(), QStringLiteral("ALTER TABLE Diary DROP COLUMN Subject"));
         }},
        {"another program's database",
         [&] {
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(backupFile()).constData(), &db);
             // A sound SQLite file with one unrelated table: valid to SQLite but not a Quorvik
             // database.
             const int rc = sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return rc == SQLITE_OK;
         }},
    };

    const QByteArray before = hashOf(live());
    // The hash and rows are taken once. Every case must leave them, so a refusal that still
    // changed the live file is caught in the case that did it.
    const QStringList rows = rowsOf(live());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps one case's backup from leaking into the next. It also
        // makes the empty-folder case.
        QFile::remove(backupFile());
        ASSERT_TRUE(c.make());
        const FileResult result = restoreDatabaseFile(live(), backups(), {});
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(hashOf(live()), before);
        EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
    }
    EXPECT_EQ(rowsOf(live()), rows);
}

TEST_F(DatabaseFileTest, RepairCompactsTwiceInARowAndKeepsEveryRow)
{
    // Deleting the even rowids frees about half the Booking pages, so a compacting repair must
    // shrink the file.
    ASSERT_TRUE(execOn(live(), QStringLiteral("DELETE FROM Booking WHERE rowid % 2 = 0")));
    const QStringList rows = rowsOf(live());
    const qint64 before = QFileInfo(live()).size();

    FileResult result = repairDatabaseFile(live(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const qint64 after = QFileInfo(live()).size();
    EXPECT_LT(after, before);
    EXPECT_EQ(rowsOf(live()), rows);
    EXPECT_EQ(integrityOf(live()), QStringLiteral("ok"));
    // repairFilePath names the repair's working copy, which must be gone after success.
    EXPECT_FALSE(QFileInfo::exists(repairFilePath(live())));

    result = repairDatabaseFile(live(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // A second repair of an already compact file must keep the same size and rows.
    EXPECT_EQ(QFileInfo(live()).size(), after);
    EXPECT_EQ(rowsOf(live()), rows);
    EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
}

TEST_F(DatabaseFileTest, ALeftOverCopyOfAKilledRepairIsRemovedAndTheRepairGoesOn)
{
    const QStringList rows = rowsOf(live());
    // The leftover copy and its -journal are tried first as 0-byte files, then as a partial copy.
    // In both rounds repair must clear them and finish.
    for (const QByteArray& leftover : {QByteArray(), QByteArray("half a copy")}) {
        ASSERT_TRUE(writeFile(repairFilePath(live()), leftover));
        ASSERT_TRUE(writeFile(repairFilePath(live()) + QStringLiteral("-journal"), leftover));
        const FileResult result = repairDatabaseFile(live(), {});
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(rowsOf(live()), rows);
        EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
    }
}

TEST_F(DatabaseFileTest, RepairOfAMissingDatabaseFails)
{
    ASSERT_TRUE(QFile::remove(live()));
    const FileResult result = repairDatabaseFile(live(), {});
    EXPECT_FALSE(result.ok);
    // An empty program folder means the failed repair neither made a new database nor left its
    // copy.
    EXPECT_EQ(filesIn(programFolder()), QStringList{});
}

TEST_F(DatabaseFileTest, ReplacingWaitsForNoOtherConnectionInTheMiddleOfAWrite)
{
    // Another program holds a write lock: restore and repair refuse and change nothing.
    QString error;
    ASSERT_TRUE(makeDatabase(backupFile(), 2, QStringLiteral("backup"), &error));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(live()).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes a write lock, and the insert stays uncommitted while restore and
    // repair run.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Reminder VALUES ('2026-01-01', 'pending');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const QByteArray before = hashOf(live());
    EXPECT_FALSE(restoreDatabaseFile(live(), backups(), {}).ok);
    EXPECT_FALSE(repairDatabaseFile(live(), {}).ok);
    EXPECT_EQ(hashOf(live()), before);
    // Committing and closing end the other connection before the folder is listed, so only the
    // database should remain.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(filesIn(programFolder()), QStringList{QStringLiteral("trelby.mdb")});
}

} // namespace
} // namespace quorvik::test
