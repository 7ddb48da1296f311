// Damaged, crafted and unlucky database files: Repair mends what can be mended and refuses the rest with its
// reason; Restore takes only the program's own schema, the database's pages and one state of the backup; the
// start offers the database utility when the file cannot serve.

#include "app/startup.h"
#include "app/windowregistry.h"
#include "platform/programfolder.h"
#include "dbfiles.h"
#include "setup/databasefile.h"
#include "setup/dbutility.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <random>
#include <thread>
#include <unistd.h>

namespace quorvik::test {
namespace {

// The middle-page spoils below return false when Booking has ten or fewer leaf pages, so this
// count must keep Booking at least that large.
constexpr int kBookings = 3000;

// The rows of one table, as rowsOf() gives them, by their rowid.
QMap<qint64, QString> rowsByRowid(const QStringList& rows, const QString& table)
{
    // The rowid is the second '|'-separated field. A later row with the same rowid replaces an
    // earlier one, and rows of other tables are skipped.
    QMap<qint64, QString> byRowid;
    for (const QString& row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        if (fields.first() == table)
            byRowid.insert(fields.at(1).toLongLong(), row);
    }
    return byRowid;
}

QStringList rowsNotOf(const QStringList& rows, const QString& table)
{
    // The trailing '|' keeps a table whose name merely begins with the given name, such as
    // BookingX for Booking, from being dropped. The rows keep their order.
    QStringList other;
    for (const QString& row : rows)
        if (!row.startsWith(table + QLatin1Char('|')))
            other << row;
    return other;
}

// Each test gets its own temporary folder. The program folder holds the live file, and the backups
// folder holds a file of the same name, which is the folder restoreDatabaseFile is given.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(program()));
        ASSERT_TRUE(QDir().mkpath(backups()));
    }
    QString program() const { return m_dir.filePath(QStringLiteral("program")); }
    QString backups() const { return m_dir.filePath(QStringLiteral("backups")); }
    QString live() const { return program() + QStringLiteral("/trelby.mdb"); }
    QString backupFile() const { return backups() + QStringLiteral("/trelby.mdb"); }
    QStringList keptCopies() const
    {
        // These are the copies a repair keeps of the damaged file. The damage test expects exactly
        // one after a repair that lost rows.
        return QDir(program()).entryList({QStringLiteral("trelby-damaged-*.mdb")}, QDir::Files);
    }

    QTemporaryDir m_dir;
};

// --- Repair of files damaged on purpose ----------------------------------------------------------------

enum class Outcome { EveryRow, RowsAroundTheDamage, Refused };

struct Damage
{
    const char* name;
    // Spoils the file in place. It returns false when the damage could not be done, and the test
    // then stops at once instead of repairing a sound file.
    std::function<bool(const QString& path)> spoil;
    Outcome outcome;
    const char* says; // part of the reason when refused
};

class RepairOfDamage : public FilesTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(RepairOfDamage, MendsWhatCanBeMendedOrSaysWhyAndTouchesNothing)
{
    // The rows are taken before the damage so that they can be compared with what repair gives
    // back.
    ASSERT_TRUE(makeDatabase(live(), kBookings, QStringLiteral("live")));
    const QStringList rows = rowsOf(live());
    ASSERT_TRUE(GetParam().spoil(live()));
    if (QFileInfo(live()).size() > 0) // SQLite reads an empty file as an empty database
        ASSERT_NE(integrityOf(live()), QStringLiteral("ok"));
    // This hash proves two things: a refused repair leaves the bytes as they were, and the kept
    // copy is the damaged file itself.
    const QByteArray damaged = hashOf(live());

    const FileResult result = repairDatabaseFile(live(), {});
    if (GetParam().outcome == Outcome::Refused) {
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().says))) << result.error.toStdString();
        EXPECT_EQ(hashOf(live()), damaged);
        // A refusal must leave no working, temporary or kept file beside the live one.
        EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
        return;
    }
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(integrityOf(live()), QStringLiteral("ok"));
    // No value from check means the repaired file passes the program's own check.
    EXPECT_FALSE(Database::check(live()).has_value());
    EXPECT_FALSE(QFileInfo::exists(repairFilePath(live())));
    const QStringList now = rowsOf(live());
    // EveryRow outcomes, such as a spoiled index page, must give back exactly the rows taken
    // before the damage, in the same order.
    if (GetParam().outcome == Outcome::EveryRow) {
        EXPECT_EQ(now, rows);
        return;
    }
    // Rows of the damaged page are gone; every other row is there, unchanged, with its rowid.
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(rowsNotOf(now, QStringLiteral("Booking")), rowsNotOf(rows, QStringLiteral("Booking")));
    const auto before = rowsByRowid(rows, QStringLiteral("Booking"));
    const auto after = rowsByRowid(now, QStringLiteral("Booking"));
    EXPECT_LT(after.size(), before.size());
    // With 3000 bookings, before.size() * 2 / 5 is 1200, so more than 1200 rows must survive.
    EXPECT_GT(after.size(), before.size() * 2 / 5);
    // In every case here, the spoiled page comes after the first Booking row, so that row must
    // survive unchanged.
    EXPECT_EQ(after.first(), before.first());
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        ASSERT_EQ(it.value(), before.value(it.key())) << "rowid " << it.key();
    // Only one leaf page is lost in this case, so the last row survives as well. With 3000 rows,
    // at least 2961 must remain.
    if (QString::fromLatin1(GetParam().name) == QLatin1String("a table page in the middle of Booking")) {
        EXPECT_EQ(after.last(), before.last()); // rows after the damaged page too
        EXPECT_GT(after.size(), before.size() - 40);
    }
    // rowsKept must list Booking, with the number of rows actually found in the repaired file.
    bool counted = false;
    for (const auto& [table, kept] : result.rowsKept)
        if (table == QLatin1String("Booking")) {
            EXPECT_EQ(kept, after.size());
            counted = true;
        }
    EXPECT_TRUE(counted);
    // The damaged file is kept beside the new one.
    const QStringList kept = keptCopies();
    ASSERT_EQ(kept.size(), 1);
    // keptAs must name the same file that is found on disk.
    EXPECT_EQ(program() + QLatin1Char('/') + kept.first(), result.keptAs);
    EXPECT_EQ(hashOf(result.keptAs), damaged);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RepairOfDamage,
    ::testing::Values(
        Damage{"an index page",
               [](const QString& path) {
                   // The index "Booking count" holds no table rows, so the repair is expected to
                   // keep every row. The middle one of at least three index leaves is spoiled.
                   const QList<int> pages = pagesOf(path, QStringLiteral("Booking count"), "leaf");
                   return pages.size() > 2 && spoilPage(path, pages.at(pages.size() / 2));
               },
               Outcome::EveryRow, ""},
        Damage{"a table page in the middle of Booking",
               [](const QString& path) {
                   const QList<int> pages = pagesOf(path, QStringLiteral("Booking"), "leaf");
                   return pages.size() > 10 && spoilPage(path, pages.at(pages.size() / 2));
               },
               Outcome::RowsAroundTheDamage, ""},
        Damage{"the schema page", [](const QString& path) { return spoilPage(path, 1); }, Outcome::Refused,
               "list of tables"},
        Damage{"a truncated tail",
               [](const QString& path) {
                   // Cut at a page's end, as a copy or a write cut short leaves it.
                   QFile file(path);
                   // For a file of 12,345,678 bytes, seven tenths is 8,641,974, rounded down to
                   // 2109 whole pages, or 8,638,464 bytes. The size is read before resize runs.
                   return file.resize(file.size() * 7 / 10 / 4096 * 4096);
               },
               Outcome::RowsAroundTheDamage, ""},
        Damage{"zero bytes", [](const QString& path) { return writeFile(path, {}); }, Outcome::Refused, "is empty"},
        Damage{"not a database",
               [](const QString& path) { return writeFile(path, "Name,Address\nSample,12 Elm Street\n"); },
               Outcome::Refused, "not an SQLite database"}),
    [](const ::testing::TestParamInfo<Damage>& info) {
        // GoogleTest test names allow only letters, digits and underscores, so the spaces become
        // underscores.
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST_F(FilesTest, RepairOfASoundFileWithForeignObjectsKeepsOnlyTheProgramsSchema)
{
    ASSERT_TRUE(makeDatabase(live(), 20, QStringLiteral("live")));
    const QStringList rows = rowsOf(live());
    // The trigger and the view are foreign to the program's schema, so check must flag the file.
    // Repair must drop them while keeping every row, without marking the file damaged or keeping a
    // copy.
    ASSERT_TRUE(execOn(live(), QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON Booking BEGIN DELETE FROM Phone; "
                                              "END; CREATE VIEW everything AS SELECT * FROM Booking;")));
    ASSERT_TRUE(Database::check(live()).has_value());
    const FileResult result = repairDatabaseFile(live(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(rowsOf(live()), rows);
    EXPECT_FALSE(Database::check(live()).has_value());
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
}

TEST_F(FilesTest, RestoreAndRepairOfASymlinkedDatabaseWriteThroughToItsTarget)
{
    // The real file lives in its own data folder, so a link replaced by a plain file, or any stray
    // file, would show up in the checks below.
    const QString elsewhere = m_dir.filePath(QStringLiteral("data/real.mdb"));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(makeDatabase(elsewhere, 30, QStringLiteral("live")));
    ASSERT_TRUE(QFile::link(elsewhere, live()));
    ASSERT_TRUE(makeDatabase(backupFile(), 5, QStringLiteral("saved")));

    FileResult result = restoreDatabaseFile(live(), backups(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(QFileInfo(live()).isSymLink());
    EXPECT_EQ(rowsOf(elsewhere), rowsOf(backupFile()));

    // Changes the content after the restore, so the comparison after repair checks this state and
    // not the restored one.
    ASSERT_TRUE(execOn(elsewhere, QStringLiteral("DELETE FROM Booking WHERE rowid % 2 = 0")));
    const QStringList rows = rowsOf(elsewhere);
    result = repairDatabaseFile(live(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(QFileInfo(live()).isSymLink());
    EXPECT_EQ(rowsOf(elsewhere), rows);
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
    EXPECT_EQ(filesIn(m_dir.filePath(QStringLiteral("data"))), QStringList{QStringLiteral("real.mdb")});
}

// --- Crafted backups: nothing but the program's schema comes in ------------------------------------------

struct Crafted
{
    const char* name;
    QString sql;
    const char* says;
};

// Rebuilds Booking with the same columns, all TEXT, as a WITHOUT ROWID table. SQLite accepts such
// a table only with a primary key, here Date, and INSERT OR IGNORE drops rows whose Date repeats.
// A backup changed this way must be refused as a changed Booking table.
QString bookingWithoutRowid()
{
    QStringList columns;
    for (const QString& field : Database::fieldNames(QStringLiteral("Booking")))
        columns << Database::quoted(field) + QStringLiteral(" TEXT") +
                       (field == QLatin1String("Date") ? QStringLiteral(" PRIMARY KEY") : QString());
    return QStringLiteral("DROP INDEX \"Booking count\"; ALTER TABLE Booking RENAME TO b0; "
                          "CREATE TABLE Booking (%1) WITHOUT ROWID; "
                          "INSERT OR IGNORE INTO Booking SELECT * FROM b0; DROP TABLE b0;")
        .arg(columns.join(QStringLiteral(", ")));
}

class CraftedBackup : public FilesTest, public ::testing::WithParamInterface<Crafted>
{
};

TEST_P(CraftedBackup, IsRefusedAndTheLiveFileStaysByteForByte)
{
    ASSERT_TRUE(makeDatabase(live(), 40, QStringLiteral("live")));
    ASSERT_TRUE(makeDatabase(backupFile(), 20, QStringLiteral("crafted")));
    QString error;
    // execOn fills error when the SQL fails, so a broken case shows its SQLite message.
    ASSERT_TRUE(execOn(backupFile(), GetParam().sql, &error)) << error.toStdString();
    const QByteArray before = hashOf(live());

    const FileResult result = restoreDatabaseFile(live(), backups(), {});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QLatin1String(GetParam().says))) << result.error.toStdString();
    EXPECT_EQ(hashOf(live()), before);
    EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
    // The start refuses such a file too.
    const auto refused = Database::check(backupFile(), Database::Depth::Schema);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(QLatin1String(GetParam().says))) << refused->toStdString();
}

// Each case is SQL run on a sound backup, paired with text the refusal must contain. The CHECK(0)
// case edits the stored CREATE TABLE through writable_schema, so Booking rejects every row while
// its columns stay the same.
INSTANTIATE_TEST_SUITE_P(
    Backups, CraftedBackup,
    ::testing::Values(
        Crafted{"trigger_deleting_contacts",
                QStringLiteral("CREATE TRIGGER wipe AFTER UPDATE ON Booking BEGIN DELETE FROM Phone; END"),
                "trigger \"wipe\""},
        Crafted{"trigger_rewriting_charges",
                QStringLiteral("CREATE TRIGGER charge AFTER INSERT ON Booking BEGIN UPDATE Booking SET "
                               "\"Total Charge\" = '999.00' WHERE rowid = new.rowid; END"),
                "trigger \"charge\""},
        Crafted{"trigger_refusing_writes",
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Booking BEGIN SELECT RAISE(ABORT, 'no'); END"),
                "trigger \"refuse\""},
        Crafted{"check_0_on_Booking",
                QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, "
                               "'\"Less Deposit\" TEXT)', '\"Less Deposit\" TEXT, CHECK(0))') WHERE name = "
                               "'Booking'; PRAGMA writable_schema = OFF;"),
                "table \"Booking\""},
        Crafted{"Booking_without_rowid", bookingWithoutRowid(), "table \"Booking\""},
        Crafted{"a_view", QStringLiteral("CREATE VIEW everything AS SELECT * FROM Booking"), "view \"everything\""},
        Crafted{"another_table", QStringLiteral("CREATE TABLE extra (a)"), "table \"extra\""}),
    [](const ::testing::TestParamInfo<Crafted>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, APaddedBackupIsRestoredAsItsPagesNotItsLength)
{
    ASSERT_TRUE(makeDatabase(live(), 40, QStringLiteral("live")));
    ASSERT_TRUE(makeDatabase(backupFile(), 50, QStringLiteral("saved")));
    const QStringList saved = rowsOf(backupFile());
    // This is the size before padding. The restored live file must have exactly this length, so
    // the restore copies the database's pages and not the padding.
    const qint64 pages = QFileInfo(backupFile()).size();
    {
        QFile padded(backupFile());
        ASSERT_TRUE(padded.resize(qint64(4) << 30)); // zeros to 4 GB, without using the disk
    }
    const FileResult result = restoreDatabaseFile(live(), backups(), {});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(QFileInfo(live()).size(), pages);
    EXPECT_EQ(rowsOf(live()), saved);
    EXPECT_FALSE(Database::check(live()).has_value());
}

// A backup rewritten in place (a sync tool, another program) while it is restored: the live file ends as
// the old database, or as one of the backup's states whole, never a mix.
TEST_F(FilesTest, ABackupRewrittenDuringRestoreIsTakenAsOneStateOrRefused)
{
    // Both files have the same number of rows, and b differs only in the Notes of even rows. The
    // two states therefore have one size, so a single pwrite of either replaces the whole content.
    const QString a = m_dir.filePath(QStringLiteral("a.mdb"));
    const QString b = m_dir.filePath(QStringLiteral("b.mdb"));
    ASSERT_TRUE(makeDatabase(a, 2000, QStringLiteral("A")));
    ASSERT_TRUE(makeDatabase(b, 2000, QStringLiteral("B")));
    ASSERT_TRUE(execOn(b, QStringLiteral("UPDATE Booking SET Notes = 'changed' WHERE rowid % 2 = 0")));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const QByteArray stateA = fa.readAll(), stateB = fb.readAll();
    ASSERT_EQ(stateA.size(), stateB.size());
    ASSERT_TRUE(writeFile(backupFile(), stateA));
    const QStringList rowsA = rowsOf(a), rowsB = rowsOf(b);
    ASSERT_TRUE(makeDatabase(live(), 10, QStringLiteral("live")));
    const QStringList rowsLive = rowsOf(live());

    std::atomic_bool stop{false};
    std::thread writer([&] {
        // The fixed seed makes the pauses repeat from run to run.
        std::mt19937 random(7);
        // The file is opened without O_TRUNC, so it never shrinks between writes. A reader sees
        // one state, the other, or a mix while a write is under way.
        const int fd = ::open(QFile::encodeName(backupFile()).constData(), O_WRONLY);
        for (int round = 0; !stop; ++round) {
            const QByteArray& state = round % 2 ? stateB : stateA;
            // One write per state: a writer that stops in the middle of a file for longer than the restore's
            // settling time cannot be told from one that has finished, and a loaded machine can stop a thread
            // that long between two small writes.
            const ssize_t n = ::pwrite(fd, state.constData(), state.size(), 0);
            (void)n;
            ::usleep(std::uniform_int_distribution<int>(0, 100000)(random));
        }
        ::close(fd);
    });
    int restored = 0, refused = 0;
    // There are twenty restores, each racing the writer. A restore that succeeds must hold exactly
    // one state and pass the integrity check. A restore that is refused must leave the live rows
    // as they were.
    for (int run = 0; run < 20; ++run) {
        const QStringList before = rowsOf(live());
        const FileResult result = restoreDatabaseFile(live(), backups(), {});
        const QStringList now = rowsOf(live());
        if (result.ok) {
            ++restored;
            EXPECT_TRUE(now == rowsA || now == rowsB) << "run " << run << ": a mix of two states was restored";
            EXPECT_EQ(integrityOf(live()), QStringLiteral("ok"));
        } else {
            ++refused;
            EXPECT_EQ(now, before) << "run " << run;
        }
        // Whatever the outcome, no temporary or kept file may be left beside the live one.
        EXPECT_EQ(filesIn(program()), QStringList{QStringLiteral("trelby.mdb")});
    }
    stop = true;
    writer.join();
    std::cout << "restored " << restored << " times, refused " << refused << " times" << std::endl;
    // The writer pauses up to 100 ms between writes, and the test expects at least one of the
    // twenty restores to succeed in such a pause.
    EXPECT_GT(restored, 0);
    (void)rowsLive;
}

// --- The start and the left-overs ----------------------------------------------------------------------

TEST(DamagedStart, TheRefusalOffersTheUtilityWhichRestoresABackupWithoutTheMainWindow)
{
    TestEnv env(false);
    // An empty database file makes the start refuse it.
    ASSERT_TRUE(writeFile(env.databasePath(), {}));
    QTemporaryDir usb;
    ASSERT_TRUE(makeDatabase(usb.filePath(QStringLiteral("trelby.mdb")), 7, QStringLiteral("saved")));
    // Left-overs of killed operations go at the start.
    ASSERT_TRUE(writeFile(env.folder() + QStringLiteral("/trelby2.mdb"), "half"));
    // This leftover's name follows the ".quorvik-part" pattern, and the start must remove it along
    // with trelby2.mdb.
    ASSERT_TRUE(writeFile(env.folder() + QStringLiteral("/trelby.mdb.Ab12Cd.quorvik-part"), "half"));

    // The start's single message is answered yes. The test then expects the utility to open in
    // place of the main window.
    env.messages.expectYes();
    ASSERT_TRUE(startProgram(env.services));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
    EXPECT_TRUE(env.messages.last().text.contains(env.databasePath())) << env.messages.last().text.toStdString();
    EXPECT_EQ(env.windows.find(QStringLiteral("frmMain")), nullptr);
    auto* utility = qobject_cast<DatabaseUtility*>(env.windows.find(QStringLiteral("frmDbutility")));
    ASSERT_NE(utility, nullptr);
    EXPECT_TRUE(utility->isVisible());
    EXPECT_FALSE(QFileInfo::exists(env.folder() + QStringLiteral("/trelby2.mdb")));
    EXPECT_FALSE(QFileInfo::exists(env.folder() + QStringLiteral("/trelby.mdb.Ab12Cd.quorvik-part")));

    // The file dialog will be answered with the backup in the second temporary folder, and the
    // confirmation message with OK.
    env.files.expect(usb.filePath(QStringLiteral("trelby.mdb")));
    env.messages.expectOk();
    auto* restore = utility->findChild<QPushButton*>(QStringLiteral("cmdRestore"));
    // Switches to the tab at index 1 before clicking the restore button.
    utility->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    restore->click();
    // The restore runs while the utility reports itself busy, and the test waits up to 20 seconds
    // for it to finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !utility->isBusy(); }, 20000));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Your backup copy of the database has been restored !"));
    EXPECT_EQ(rowsOf(env.databasePath()), rowsOf(usb.filePath(QStringLiteral("trelby.mdb"))));
    // After the restore, focus must go back to the restore button.
    EXPECT_EQ(QApplication::focusWidget(), restore);
    endProgram(env.services);

    // The next start opens the restored file.
    ASSERT_TRUE(startProgram(env.services));
    EXPECT_NE(env.windows.find(QStringLiteral("frmMain")), nullptr);
    endProgram(env.services);
}

} // namespace
} // namespace quorvik::test
