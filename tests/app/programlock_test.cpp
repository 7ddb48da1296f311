#include "app/programlock.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::ScriptedMessages;

TEST(ProgramLock, ASecondProgramOnTheSameFolderIsRefusedWithAClearMessage)
{
    QTemporaryDir folder;
    ScriptedMessages messages;
    {
        ProgramLock first(folder.path());
        ASSERT_TRUE(first.take(messages));
        EXPECT_TRUE(first.isHeld());

        ProgramLock second(folder.path());
        messages.expectOk();
        EXPECT_FALSE(second.take(messages));
        EXPECT_FALSE(second.isHeld());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().icon, MsgIcon::Stop);
        EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("Quorvik is already running with the program "
                                                                   "folder")));

        // Another folder is another program's own.
        QTemporaryDir other;
        ProgramLock elsewhere(other.path());
        EXPECT_TRUE(elsewhere.take(messages));
    }
    // Once the first program has ended the folder is free again.
    ProgramLock later(folder.path());
    EXPECT_TRUE(later.take(messages));
    EXPECT_TRUE(messages.allAnswered());
}

TEST(ProgramLock, ALockLeftByAProgramThatCrashedIsTakenOver)
{
    QTemporaryDir folder;
    QProcess ended;
    ended.start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.1")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gonePid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile stale(QDir(folder.path()).filePath(ProgramLock::fileName()));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(gonePid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();

    ScriptedMessages messages;
    ProgramLock lock(folder.path());
    EXPECT_TRUE(lock.take(messages));
    EXPECT_EQ(messages.count(), 0);
}

namespace {

struct LeftLock
{
    const char* name;
    QByteArray content; // %PID% is a running process that is no Quorvik on this folder
};

void PrintTo(const LeftLock& c, std::ostream* os)
{
    *os << c.name;
}

class LeftBehind : public ::testing::TestWithParam<LeftLock>
{
};

// A lock file that no running program holds is taken over, whatever it holds.
TEST_P(LeftBehind, IsTakenOverWithoutAWord)
{
    QTemporaryDir folder;
    QProcess other; // a live process, as a Quorvik on another folder would be
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray content = GetParam().content;
    content.replace("%PID%", QByteArray::number(other.processId()));
    content.replace("%HOST%", QSysInfo::machineHostName().toUtf8());
    const QString path = QDir(folder.path()).filePath(ProgramLock::fileName());
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(content);
    left.close();

    ScriptedMessages messages;
    {
        ProgramLock lock(folder.path());
        EXPECT_TRUE(lock.take(messages));
        EXPECT_TRUE(lock.isHeld());
        EXPECT_TRUE(lock.takenOver());
        EXPECT_EQ(messages.count(), 0);
        // Held now: a second program on the folder is refused.
        ProgramLock second(folder.path());
        messages.expectOk();
        EXPECT_FALSE(second.take(messages));
    }
    // Given back at the end: the file is gone, and the next start finds nothing left behind.
    EXPECT_FALSE(QFileInfo::exists(path));
    ProgramLock next(folder.path());
    EXPECT_TRUE(next.take(messages));
    EXPECT_FALSE(next.takenOver());
    EXPECT_TRUE(messages.allAnswered());
    other.kill();
    other.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Lock, LeftBehind,
                         ::testing::Values(LeftLock{"empty", QByteArray()},
                                           LeftLock{"garbage", QByteArray("\x7f\x00\xff garbage\n\n\n-17\n", 18)},
                                           LeftLock{"another_host", QByteArray("%PID%\nQuorvik\nfishing-cabin-pc\n")},
                                           LeftLock{"quorvik_on_another_folder",
                                                    QByteArray("%PID%\nQuorvik\n%HOST%\n")},
                                           LeftLock{"another_program", QByteArray("%PID%\nsleep\n%HOST%\n")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that really holds the lock, in another process, is the only one that keeps a start out.
TEST(ProgramLock, ALiveHolderInAnotherProcessRefusesTheStartUntilItEnds)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(ProgramLock::fileName());
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-n"), QStringLiteral("-o"), path, QStringLiteral("sleep"), QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    // Wait until the holder has its lock.
    for (int i = 0; i < 200 && !QFileInfo::exists(path); ++i)
        QThread::msleep(10);
    QThread::msleep(100);

    ScriptedMessages messages;
    ProgramLock lock(folder.path());
    messages.expectOk();
    EXPECT_FALSE(lock.take(messages));
    EXPECT_FALSE(lock.isHeld());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.last().text.startsWith(QStringLiteral("Quorvik is already running")));

    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_TRUE(lock.take(messages));
    EXPECT_TRUE(lock.takenOver());
    EXPECT_EQ(messages.count(), 1);
}

// Something other than a file in the lock file's place stops nothing, and a FIFO is never waited on.
TEST(ProgramLock, AFifoOrAFolderInItsPlaceIsReplaced)
{
    for (const bool fifo : {true, false}) {
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(QDir(folder.path()).filePath(ProgramLock::fileName()));
        ASSERT_EQ(fifo ? ::mkfifo(path.constData(), 0644) : ::mkdir(path.constData(), 0755), 0);
        ScriptedMessages messages;
        ProgramLock lock(folder.path());
        EXPECT_TRUE(lock.take(messages));
        EXPECT_EQ(messages.count(), 0);
        EXPECT_TRUE(QFileInfo(QFile::decodeName(path)).isFile());
    }
}

// A copy of the program from before, holding the lock in its own way, is seen as running too.
TEST(ProgramLock, ALockHeldThroughQtsLockFileRefusesTheStart)
{
    QTemporaryDir folder;
    QLockFile older(QDir(folder.path()).filePath(ProgramLock::fileName()));
    ASSERT_TRUE(older.tryLock(0));
    ScriptedMessages messages;
    ProgramLock lock(folder.path());
    messages.expectOk();
    EXPECT_FALSE(lock.take(messages));
    EXPECT_EQ(messages.count(), 1);
}

} // namespace
