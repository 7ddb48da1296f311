#include "app/programlock.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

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
