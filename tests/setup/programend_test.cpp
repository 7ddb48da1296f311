// The program itself ended by SIGTERM or SIGINT (a logout, Ctrl+C) while its whole-file check copies the
// file: it ends at once and cleanly, without a question, and leaves no copy of the database behind; a copy
// left by an earlier run is removed at the start.

#include "dbfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace quorvik::test {
namespace {

QStringList checkCopies(const QString& cache)
{
    QStringList found;
    QDirIterator it(cache, {QStringLiteral("quorvik-check-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST(ProgramEnd, ASignalEndsTheProgramCleanlyAndNoCheckCopyIsLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(program));
    // Big enough that the check is still copying when the signal comes.
    ASSERT_TRUE(makeDatabase(program + QStringLiteral("/trelby.mdb"), 60000, QStringLiteral("live")));

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        // A copy that a killed run left, and the lock of a program that crashed: the check runs at once.
        const QString left = cache + QStringLiteral("/Quorvik/Quorvik/quorvik-check-Left01");
        ASSERT_TRUE(QDir().mkpath(left));
        ASSERT_TRUE(writeFile(left + QStringLiteral("/copy.db"), QByteArray(4096, 'x')));
        ASSERT_TRUE(writeFile(program + QStringLiteral("/quorvik.lock"),
                              "999999\nquorvik\n" + QSysInfo::machineHostName().toUtf8() + "\n"));

        QProcess quorvik;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVIK_HOME"), program);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        quorvik.setProcessEnvironment(environment);
        quorvik.start(QStringLiteral(QUORVIK_PROGRAM), {});
        ASSERT_TRUE(quorvik.waitForStarted(10000));
        // The check's own copy appears, the left one is gone.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QStringList copies = checkCopies(cache);
                return copies.size() == 1 && !copies.contains(left);
            },
            20000))
            << checkCopies(cache).join(QLatin1Char(' ')).toStdString();

        ::kill(static_cast<pid_t>(quorvik.processId()), signal);
        ASSERT_TRUE(quorvik.waitForFinished(10000)) << "the program did not end: a question may be waiting";
        EXPECT_EQ(quorvik.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(quorvik.exitCode(), 0);
        EXPECT_EQ(checkCopies(cache), QStringList{});
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/quorvik.lock"))); // given back
        EXPECT_EQ(integrityOf(program + QStringLiteral("/trelby.mdb")), QStringLiteral("ok"));
    }
}

} // namespace
} // namespace quorvik::test
