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
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::ScriptedMessages;

namespace {

const QString kAlreadyRunning = QStringLiteral("Quorvik is already running with the program folder");

QString lockFileOf(const QString& folder)
{
    return QDir(folder).filePath(ProgramLock::fileName());
}

// A start in a process of its own; as another user ("nobody") when the tests run as root, for whom no file
// permission counts.
struct OtherStart
{
    bool taken = false;
    bool takenOver = false;
    QString message;
};

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

void startHelper(QProcess& process, const QString& mode, const QString& folder, bool asAnotherUser)
{
    const QString helper = QStringLiteral(QUORVIK_LOCK_HELPER);
    if (asAnotherUser && runsAsRoot())
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), helper, mode, folder});
    else
        process.start(helper, {mode, folder});
}

OtherStart startElsewhere(const QString& folder, bool asAnotherUser = false)
{
    QProcess process;
    startHelper(process, QStringLiteral("take"), folder, asAnotherUser);
    OtherStart result;
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        ADD_FAILURE() << "the second start did not end: " << process.readAllStandardError().toStdString();
        return result;
    }
    QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 2) {
        ADD_FAILURE() << "no result from the second start";
        return result;
    }
    result.taken = lines.at(lines.size() - 2) == QLatin1String("taken");
    result.takenOver = lines.last() == QLatin1String("takenover");
    result.message = lines.mid(0, lines.size() - 2).join(QLatin1Char('\n'));
    return result;
}

} // namespace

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

namespace {

// Deleting the lock file of a running program leaves its hold: the folder itself stays locked.
TEST(ProgramLock, DeletingTheLockFileOfARunningProgramLetsNoSecondOneStart)
{
    QTemporaryDir folder;
    const QString path = lockFileOf(folder.path());
    ScriptedMessages messages;
    {
        ProgramLock first(folder.path());
        ASSERT_TRUE(first.take(messages));
        ASSERT_TRUE(QFile::remove(path));

        ProgramLock second(folder.path());
        messages.expectOk();
        EXPECT_FALSE(second.take(messages));
        EXPECT_FALSE(second.isHeld());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.startsWith(kAlreadyRunning)) << messages.last().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path)); // the refused start made nothing

        // Nor does one in another process.
        const OtherStart other = startElsewhere(folder.path());
        EXPECT_FALSE(other.taken);
        EXPECT_TRUE(other.message.startsWith(kAlreadyRunning)) << other.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    // Once the first program has ended the folder is free, and nothing says it ended badly.
    ProgramLock later(folder.path());
    EXPECT_TRUE(later.take(messages));
    EXPECT_FALSE(later.takenOver());
    EXPECT_TRUE(messages.allAnswered());
}

// A program running in another process keeps its folder whatever becomes of the lock file, until it ends.
TEST(ProgramLock, AProgramInAnotherProcessHoldsTheFolderUntilItEnds)
{
    QTemporaryDir folder;
    const QString path = lockFileOf(folder.path());
    QProcess holder;
    startHelper(holder, QStringLiteral("hold"), folder.path(), false);
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder.readAllStandardOutput().startsWith("taken"); }, 20000));
    ASSERT_TRUE(QFileInfo::exists(path));

    ScriptedMessages messages;
    ProgramLock lock(folder.path());
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "lock file deleted" : "lock file there");
        if (deleted) {
            ASSERT_TRUE(QFile::remove(path));
        }
        messages.expectOk();
        EXPECT_FALSE(lock.take(messages));
        EXPECT_TRUE(messages.last().text.startsWith(kAlreadyRunning)) << messages.last().text.toStdString();
    }
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_TRUE(lock.take(messages));
    EXPECT_EQ(messages.count(), 2);
}

// A lock file that the starting program cannot open.
struct Unopenable
{
    const char* name;
    // Makes the program folder and what is in the lock file's place; the start then runs as another user
    // when the tests run as root.
    std::function<void(const QString& folder, const QString& lockFile)> make;
    enum { TakenOver, NamesTheLockFile, AlreadyRunning } outcome;
    const char* says; // for NamesTheLockFile: a part of the reason
};

void PrintTo(const Unopenable& c, std::ostream* os)
{
    *os << c.name;
}

class UnopenableLock : public ::testing::TestWithParam<Unopenable>
{
};

// Whether some process holds the system's lock on the file.
bool isLocked(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

void makeFile(const QString& path, QFile::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345\nQuorvik\nfishing-cabin-pc\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

TEST_P(UnopenableLock, IsTakenOverWhereTheFolderAllowsItElseTheMessageNamesItAndWhy)
{
    QTemporaryDir base;
    // The other user must reach the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString folder = base.filePath(QStringLiteral("Quorvik"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString path = lockFileOf(folder);
    const QByteArray native = QFile::encodeName(path);
    GetParam().make(folder, path);
    struct stat before = {};
    ASSERT_EQ(::lstat(native.constData(), &before), 0);

    QProcess holder; // for the lock file that a program holds
    if (GetParam().outcome == Unopenable::AlreadyRunning) {
        holder.start(QStringLiteral("flock"),
                     {QStringLiteral("-n"), path, QStringLiteral("sleep"), QStringLiteral("30")});
        ASSERT_TRUE(holder.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return isLocked(native); }, 10000));
    }
    const OtherStart start = startElsewhere(folder, true);
    struct stat after = {};
    const bool there = ::lstat(native.constData(), &after) == 0;
    switch (GetParam().outcome) {
    case Unopenable::TakenOver:
        EXPECT_TRUE(start.taken) << start.message.toStdString();
        EXPECT_TRUE(start.takenOver);
        EXPECT_EQ(start.message, QString());
        // Given back at its end: nothing is left, and the next start is a clean one.
        EXPECT_FALSE(there);
        break;
    case Unopenable::NamesTheLockFile:
        EXPECT_FALSE(start.taken);
        EXPECT_TRUE(start.message.contains(QStringLiteral("\"%1\"").arg(path))) << start.message.toStdString();
        EXPECT_TRUE(start.message.contains(QLatin1String(GetParam().says))) << start.message.toStdString();
        EXPECT_FALSE(start.message.contains(QLatin1String("cannot be written"))) << start.message.toStdString();
        // Left exactly as it was.
        ASSERT_TRUE(there);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        break;
    case Unopenable::AlreadyRunning:
        EXPECT_FALSE(start.taken);
        EXPECT_TRUE(start.message.startsWith(kAlreadyRunning)) << start.message.toStdString();
        EXPECT_TRUE(there);
        EXPECT_EQ(after.st_ino, before.st_ino);
        break;
    }
    if (holder.state() != QProcess::NotRunning) {
        holder.kill();
        holder.waitForFinished();
    }
    // What QTemporaryDir must be able to remove.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(
    Lock, UnopenableLock,
    ::testing::Values(Unopenable{"unreadable", [](const QString&, const QString& path) { makeFile(path, {}); },
                                 Unopenable::TakenOver, ""},
                      Unopenable{"read_only",
                                 [](const QString&, const QString& path) {
                                     makeFile(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                                 },
                                 Unopenable::TakenOver, ""},
                      // As root: another user's file in a folder with the sticky bit, which only its owner may remove.
                      // Else: a folder that lets nobody remove anything.
                      Unopenable{"unreadable_in_a_folder_that_keeps_it",
                                 [](const QString& folder, const QString& path) {
                                     makeFile(path, {});
                                     ::chmod(QFile::encodeName(folder).constData(), runsAsRoot() ? 01777 : 0555);
                                 },
                                 Unopenable::NamesTheLockFile, "cannot be opened"},
                      Unopenable{"a_folder_with_files_in_it",
                                 [](const QString&, const QString& path) {
                                     ASSERT_TRUE(QDir().mkpath(path));
                                     makeFile(path + QStringLiteral("/notes.txt"),
                                              QFile::ReadOwner | QFile::WriteOwner);
                                     ::chmod(QFile::encodeName(path).constData(), 0777);
                                 },
                                 Unopenable::NamesTheLockFile, "a folder with files in it"},
                      Unopenable{"read_only_and_held_by_a_program",
                                 [](const QString&, const QString& path) {
                                     makeFile(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                                 },
                                 Unopenable::AlreadyRunning, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
