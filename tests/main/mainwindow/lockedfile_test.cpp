#include "app/startup.h"
#include "data/database.h"
#include "data/datasource.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

const QString kBusy = QStringLiteral("Another program is using the database file");

// Another program holding an exclusive lock on the file while it lives.
class OtherProgramLock
{
public:
    explicit OtherProgramLock(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~OtherProgramLock() { release(); }
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// What one action cost while the file was locked.
struct Wait
{
    qint64 wallMs = 0;
    qint64 lockWaitMs = 0;
    int lockWaits = 0;
};

template <typename Action> Wait measure(Action action)
{
    const Database::LockWaits before = Database::lockWaits();
    QElapsedTimer wall;
    wall.start();
    action();
    const Database::LockWaits after = Database::lockWaits();
    Wait w;
    w.wallMs = wall.elapsed();
    w.lockWaitMs = after.waitedMs - before.waitedMs;
    w.lockWaits = after.waits - before.waits;
    std::cout << "[ wait ] " << w.wallMs << " ms in all, " << w.lockWaits << " waits of " << w.lockWaitMs
              << " ms for the lock\n";
    return w;
}

void expectOneWait(const Wait& w)
{
    // One action waits about kLockWaitMs in all, however many statements meet the lock.
    EXPECT_GE(w.lockWaitMs, Database::kLockWaitMs - 100);
    EXPECT_LE(w.lockWaitMs, Database::kLockWaitMs + 200);
    EXPECT_LE(w.lockWaits, Database::kLockWaitMs / 10);
    EXPECT_LT(w.wallMs, 8000) << "the program froze";
}

TEST(LockedFile, OneActionWaitsOnceForAllItsDataSources)
{
    TestEnv env;
    QObject window;
    std::vector<std::unique_ptr<DataSource>> sources;
    for (const char* table : {"Booking", "Lakes Fished", "Marinas", "Trip Rates", "Trip Type", "Deposits"})
        sources.push_back(std::make_unique<DataSource>(env.database, QString::fromLatin1(table), &window));
    OtherProgramLock lock(env.databasePath());
    const Wait w = measure([&] {
        for (auto& source : sources)
            EXPECT_FALSE(source->open());
    });
    expectOneWait(w);
    for (auto& source : sources) {
        EXPECT_TRUE(source->lastError().startsWith(kBusy)) << source->lastError().toStdString();
        // What is asked of a source that could not open says why.
        EXPECT_FALSE(source->setBookmark(1));
        EXPECT_TRUE(source->lastError().startsWith(kBusy)) << source->lastError().toStdString();
    }

    // Back in the event loop, the next action waits again; once the lock goes, the file answers.
    QCoreApplication::processEvents();
    expectOneWait(measure([&] { EXPECT_FALSE(sources.front()->open()); }));
    lock.release();
    QCoreApplication::processEvents();
    const Wait free =
        measure([&] { EXPECT_TRUE(sources.front()->open()) << sources.front()->lastError().toStdString(); });
    EXPECT_EQ(free.lockWaits, 0);
}

struct LockedCommand
{
    const char* name;
    const char* from; // the window whose button runs the command
    const char* button;
    const char* window; // the window the command opens
    int messages;       // the windows that tell about the table they could not read, each once
};

void PrintTo(const LockedCommand& c, std::ostream* os)
{
    *os << c.name;
}

class LockedFileCommand : public ::testing::TestWithParam<LockedCommand>
{
};

// The command answers after one wait, in plain words, and leaves no window showing values not its row's.
TEST_P(LockedFileCommand, AnswersAfterOneWaitAndLeavesNoWindowOpen)
{
    const LockedCommand& c = GetParam();
    TestEnv env;
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    QWidget* from = env.windows.show(QString::fromLatin1(c.from));
    ASSERT_NE(from, nullptr);
    auto* button = from->findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    QCoreApplication::processEvents();

    OtherProgramLock lock(env.databasePath());
    env.messages.expectOk(c.messages);
    const Wait w = measure([&] { button->click(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectOneWait(w);
    ASSERT_EQ(env.messages.count(), c.messages);
    for (int i = 0; i < env.messages.count(); ++i)
        EXPECT_TRUE(env.messages.shown().at(i).text.contains(kBusy)) << env.messages.shown().at(i).text.toStdString();
    EXPECT_FALSE(env.messages.last().text.contains(QStringLiteral("is not open")));
    QWidget* opened = env.windows.find(QString::fromLatin1(c.window));
    EXPECT_TRUE(opened == nullptr || !opened->isVisible()) << c.window << " stays open";
    EXPECT_TRUE(main->isVisible());
    // Coming back to the main window while the file is still locked: its counts stay as they were.
    const QStringList counts = {QStringLiteral("Label29"), QStringLiteral("Label30"), QStringLiteral("Label28")};
    QStringList before;
    for (const QString& label : counts)
        if (auto* l = main->findChild<QLabel*>(label))
            before << l->text();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(main, &activate);
    QStringList after;
    for (const QString& label : counts)
        if (auto* l = main->findChild<QLabel*>(label))
            after << l->text();
    EXPECT_EQ(after, before);
    for (const QString& text : after)
        EXPECT_FALSE(text.startsWith(QLatin1Char('-'))) << text.toStdString();
    lock.release();
}

INSTANTIATE_TEST_SUITE_P(Commands, LockedFileCommand,
                         ::testing::Values(LockedCommand{"EditBooking", "frmMain", "cmdEditbooking", "frmBooking", 1},
                                           LockedCommand{"AddTripResults", "frmMain", "cmdAddtrip", "frmAddtrip", 1},
                                           LockedCommand{"NewBooking", "frmMain", "cmdAddbooking", "frmBooking", 1},
                                           LockedCommand{"EditContact", "frmMain", "cmdContedit", "frmAddcontact", 1},
                                           LockedCommand{"AddContact", "frmMain", "cmdContadd", "frmAddcontact", 1},
                                           LockedCommand{"ViewPictures", "frmMain", "cmdPictures", "frmPicture", 1},
                                           LockedCommand{"ShowInvoice", "frmMain", "cmdInvoice", "frmInvoice", 2},
                                           LockedCommand{"CalendarBooking", "frmCalendar", "cmdBooking", "frmBooking",
                                                         1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
