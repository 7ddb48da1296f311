// Backup, restore and repair killed (SIGKILL) at 200 random moments each: after every kill the database
// file opens, passes the whole-file check and holds exactly the rows of before or after the operation, and
// the backup folder holds the earlier or the new backup, each sound.

#include "dbfiles.h"
#include "setup/databasefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <random>
#include <vector>

namespace quorvik::test {
namespace {

constexpr int kKills = 200;

struct Counts
{
    int killed = 0;   // killed while the operation was under way
    int finished = 0; // the kill came after the operation had ended
    int before = 0;   // the state before the operation was found
    int after = 0;    // the state after it
    int strays = 0;   // kills after which a temporary file was there
};

class CrashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("program")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("backups")));
        const QByteArray seed = qgetenv("QUORVIK_CRASH_SEED");
        m_seed = seed.isEmpty() ? std::random_device{}() : seed.toUInt();
        m_random.seed(m_seed);
        std::cout << "crash seed " << m_seed << std::endl; // QUORVIK_CRASH_SEED repeats a run
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString live() const { return path(QStringLiteral("program/trelby.mdb")); }
    QString backups() const { return path(QStringLiteral("backups")); }

    // How long the operation takes when nothing stops it, in microseconds: the middle of three runs.
    qint64 timeRuns(const QString& operation, const QString& folder, const std::function<void()>& reset)
    {
        std::vector<qint64> times;
        for (int run = 0; run < 3; ++run) {
            reset();
            QProcess helper;
            helper.start(QStringLiteral(QUORVIK_CRASH_HELPER), arguments(operation, folder));
            EXPECT_TRUE(helper.waitForReadyRead(10000));
            QElapsedTimer clock;
            clock.start();
            EXPECT_TRUE(helper.waitForFinished(20000));
            const QByteArray out = helper.readAllStandardOutput();
            EXPECT_TRUE(out.endsWith("ok\n")) << out.constData();
            times.push_back(clock.nsecsElapsed() / 1000);
        }
        std::sort(times.begin(), times.end());
        reset();
        return times[1];
    }

    // Starts the helper, kills it after a random pause within the operation; true when it was killed
    // before it ended.
    bool runAndKill(const QString& operation, const QString& folder, qint64 span)
    {
        QProcess helper;
        helper.start(QStringLiteral(QUORVIK_CRASH_HELPER), arguments(operation, folder));
        EXPECT_TRUE(helper.waitForReadyRead(10000));
        const qint64 pause = std::uniform_int_distribution<qint64>(0, span)(m_random);
        QThread::usleep(static_cast<unsigned long>(pause));
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        EXPECT_TRUE(helper.waitForFinished(20000));
        return helper.exitStatus() == QProcess::CrashExit;
    }

    QStringList arguments(const QString& operation, const QString& folder) const
    {
        return {operation, live(), folder, QStringLiteral("1"), QStringLiteral("150")};
    }

    // The temporary files that killed runs left beside `keep`: each run removes those of earlier killed
    // runs, so there is never more than the one of the last run. The database's journal is never one.
    int strays(const QString& folder, const QString& keep)
    {
        int count = 0;
        for (const QString& name : filesIn(folder)) {
            if (name == keep || name.startsWith(QStringLiteral("trelby2.mdb")))
                continue;
            EXPECT_TRUE(name.startsWith(keep + QLatin1Char('.')) && name.endsWith(QStringLiteral(".quorvik-part")))
                << name.toStdString();
            ++count;
        }
        EXPECT_LE(count, 1);
        return count;
    }

    // Repair's copy, which a killed repair leaves (the next repair removes it); returns whether there was one.
    int removeRepairCopy()
    {
        int found = 0;
        for (const QString& name : filesIn(path(QStringLiteral("program")))) {
            if (name.startsWith(QStringLiteral("trelby2.mdb"))) {
                QFile::remove(path(QStringLiteral("program/")) + name);
                found = 1;
            }
        }
        return found;
    }

    // The file is sound and holds `before` or `after`; counts which.
    void expectBeforeOrAfter(const QString& file, const QStringList& before, const QStringList& after, Counts* counts,
                             int kill)
    {
        ASSERT_TRUE(QFileInfo(file).isFile()) << "kill " << kill;
        ASSERT_EQ(integrityOf(file), QStringLiteral("ok")) << "kill " << kill;
        const QStringList rows = rowsOf(file);
        if (rows == before)
            ++counts->before;
        else if (rows == after)
            ++counts->after;
        else
            FAIL() << "kill " << kill << ": the rows are neither those of before nor of after";
    }

    void replaceWith(const QString& target, const QString& pristine)
    {
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(pristine, target));
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }

    void report(const char* operation, const Counts& c)
    {
        std::cout << operation << ": " << kKills << " kills, " << c.killed << " during the operation, " << c.finished
                  << " after it had ended; found the state before " << c.before << " times, after " << c.after
                  << " times; " << c.strays << " times a temporary file was found after the kill" << std::endl;
        RecordProperty("killed", c.killed);
        RecordProperty("before", c.before);
        RecordProperty("after", c.after);
        EXPECT_EQ(c.killed + c.finished, kKills);
        // The kills must have landed inside the operation, and both outcomes must have been seen.
        EXPECT_GT(c.killed, kKills / 4);
        EXPECT_GT(c.before, 0);
        EXPECT_GT(c.after, 0);
    }

    void killRecoveringRepair(const QString& damaged);

    QTemporaryDir m_dir;
    unsigned m_seed = 0;
    std::mt19937_64 m_random;
};

TEST_F(CrashTest, BackupKilledAtRandomKeepsTheEarlierOrTheNewBackup)
{
    ASSERT_TRUE(makeDatabase(live(), 150, QStringLiteral("live")));
    const QString earlier = path(QStringLiteral("earlier.mdb"));
    ASSERT_TRUE(makeDatabase(earlier, 20, QStringLiteral("earlier")));
    const QString backup = backups() + QStringLiteral("/trelby.mdb");
    replaceWith(backup, earlier);
    const QStringList liveRows = rowsOf(live());
    const QStringList earlierRows = rowsOf(earlier);
    const QByteArray liveHash = hashOf(live());

    const qint64 span = timeRuns(QStringLiteral("backup"), backups(), [&] { replaceWith(backup, earlier); });
    Counts counts;
    for (int kill = 0; kill < kKills; ++kill) {
        (runAndKill(QStringLiteral("backup"), backups(), span) ? counts.killed : counts.finished)++;
        ASSERT_EQ(hashOf(live()), liveHash) << "kill " << kill;
        ASSERT_NO_FATAL_FAILURE(expectBeforeOrAfter(backup, earlierRows, liveRows, &counts, kill));
        counts.strays += strays(backups(), QStringLiteral("trelby.mdb"));
        EXPECT_EQ(filesIn(path(QStringLiteral("program"))), QStringList{QStringLiteral("trelby.mdb")});
        replaceWith(backup, earlier);
    }
    report("backup", counts);
}

TEST_F(CrashTest, RestoreKilledAtRandomLeavesTheOldOrTheRestoredDatabase)
{
    const QString old = path(QStringLiteral("old.mdb"));
    ASSERT_TRUE(makeDatabase(old, 150, QStringLiteral("old")));
    ASSERT_TRUE(makeDatabase(backups() + QStringLiteral("/trelby.mdb"), 120, QStringLiteral("saved")));
    replaceWith(live(), old);
    const QStringList oldRows = rowsOf(old);
    const QStringList savedRows = rowsOf(backups() + QStringLiteral("/trelby.mdb"));
    const QByteArray savedHash = hashOf(backups() + QStringLiteral("/trelby.mdb"));

    const qint64 span = timeRuns(QStringLiteral("restore"), backups(), [&] { replaceWith(live(), old); });
    Counts counts;
    for (int kill = 0; kill < kKills; ++kill) {
        (runAndKill(QStringLiteral("restore"), backups(), span) ? counts.killed : counts.finished)++;
        ASSERT_NO_FATAL_FAILURE(expectBeforeOrAfter(live(), oldRows, savedRows, &counts, kill));
        ASSERT_FALSE(Database::check(live()).has_value()) << "kill " << kill;
        ASSERT_EQ(hashOf(backups() + QStringLiteral("/trelby.mdb")), savedHash);
        counts.strays += strays(path(QStringLiteral("program")), QStringLiteral("trelby.mdb"));
        replaceWith(live(), old);
    }
    report("restore", counts);
}

TEST_F(CrashTest, RepairKilledAtRandomNeverLeavesTheDatabaseMissingOrChanged)
{
    const QString loose = path(QStringLiteral("loose.mdb"));
    ASSERT_TRUE(makeDatabase(loose, 300, QStringLiteral("live")));
    ASSERT_TRUE(execOn(loose, QStringLiteral("DELETE FROM Booking WHERE rowid % 3 = 0")));
    replaceWith(live(), loose);
    const QStringList rows = rowsOf(loose);
    const QByteArray looseHash = hashOf(loose);

    const qint64 span = timeRuns(QStringLiteral("repair"), backups(), [&] {
        EXPECT_LE(QFileInfo(live()).size(), QFileInfo(loose).size());
        replaceWith(live(), loose);
    });
    Counts counts;
    for (int kill = 0; kill < kKills; ++kill) {
        (runAndKill(QStringLiteral("repair"), backups(), span) ? counts.killed : counts.finished)++;
        ASSERT_TRUE(QFileInfo(live()).isFile()) << "kill " << kill;
        ASSERT_EQ(integrityOf(live()), QStringLiteral("ok")) << "kill " << kill;
        ASSERT_EQ(rowsOf(live()), rows) << "kill " << kill;
        (hashOf(live()) == looseHash ? counts.before : counts.after)++;
        counts.strays += removeRepairCopy();
        EXPECT_EQ(filesIn(path(QStringLiteral("program"))), QStringList{QStringLiteral("trelby.mdb")});
        replaceWith(live(), loose);
    }
    report("repair", counts);
}

// The recovering repair of a file with a damaged page, killed at random: the live file is always the damaged
// original, byte for byte, or the new sound database with every readable row; once replaced, the damaged
// original is kept beside it.
// Repair of a damaged file killed at random: the live file is the damaged one or the mended one, never
// anything else, and the damaged original is kept whenever it was replaced.
void CrashTest::killRecoveringRepair(const QString& damaged)
{
    const QByteArray damagedHash = hashOf(damaged);
    const QString program = path(QStringLiteral("program"));
    auto keptCopies = [&] { return QDir(program).entryList({QStringLiteral("trelby-damaged-*.mdb")}, QDir::Files); };
    auto reset = [&] {
        for (const QString& name : keptCopies())
            QFile::remove(program + QLatin1Char('/') + name);
        replaceWith(live(), damaged);
    };
    reset();
    ASSERT_TRUE(repairDatabaseFile(live(), {}).ok);
    const QStringList mended = rowsOf(live());
    ASSERT_FALSE(mended.isEmpty());
    reset();

    const qint64 span = timeRuns(QStringLiteral("repair"), backups(), reset);
    Counts counts;
    for (int kill = 0; kill < kKills; ++kill) {
        (runAndKill(QStringLiteral("repair"), backups(), span) ? counts.killed : counts.finished)++;
        ASSERT_TRUE(QFileInfo(live()).isFile()) << "kill " << kill;
        const QStringList kept = keptCopies();
        EXPECT_LE(kept.size(), 1) << "kill " << kill;
        for (const QString& name : kept)
            ASSERT_EQ(hashOf(program + QLatin1Char('/') + name), damagedHash) << "kill " << kill;
        if (hashOf(live()) == damagedHash) {
            ++counts.before;
        } else {
            ASSERT_EQ(integrityOf(live()), QStringLiteral("ok")) << "kill " << kill;
            ASSERT_EQ(rowsOf(live()), mended) << "kill " << kill;
            ASSERT_EQ(kept.size(), 1) << "kill " << kill << ": the damaged original was not kept";
            ++counts.after;
        }
        // A copy left by this kill stays: the next repair must remove it itself.
        counts.strays += QFileInfo::exists(repairFilePath(live())) ? 1 : 0;
        reset();
    }
    report("recovering repair", counts);
    EXPECT_TRUE(repairDatabaseFile(live(), {}).ok);
    EXPECT_FALSE(QFileInfo::exists(repairFilePath(live())));
}

TEST_F(CrashTest, RecoveringRepairKilledAtRandomLeavesTheDamagedOrTheMendedFileAndKeepsTheOriginal)
{
    const QString damaged = path(QStringLiteral("damaged.mdb"));
    ASSERT_TRUE(makeDatabase(damaged, 600, QStringLiteral("live")));
    const QList<int> pages = pagesOf(damaged, QStringLiteral("Booking"), "leaf");
    ASSERT_GT(pages.size(), 10);
    ASSERT_TRUE(spoilPage(damaged, pages.at(pages.size() / 2)));
    killRecoveringRepair(damaged);
}

TEST_F(CrashTest, RecoveringRepairOfAFileCutInsideAPageKilledAtRandom)
{
    const QString damaged = path(QStringLiteral("damaged.mdb"));
    ASSERT_TRUE(makeDatabase(damaged, 600, QStringLiteral("live")));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.resize(file.size() * 7 / 10 / 4096 * 4096 + 1000));
    }
    killRecoveringRepair(damaged);
}

} // namespace
} // namespace quorvik::test
