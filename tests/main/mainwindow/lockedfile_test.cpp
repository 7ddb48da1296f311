/*
 * Checks what the program does while another SQLite connection holds an exclusive lock on the test
 * database file. OtherProgramLock opens its own connection and begins an exclusive transaction,
 * keeping the file locked until release() or destruction. measure() runs one action and reports
 * its wall time together with the change in the Database::lockWaits counters. expectOneWait() then
 * checks that the action paid about one bounded wait in all. Each test prepares its sources or
 * windows while the file is free, takes the lock, and runs the action under measure(). It then
 * checks the busy message, that no window is left showing with the wrong values, and, where it
 * goes on, that the same action works once the lock is released.
 */
#include "app/startup.h"
#include "data/database.h"
#include "data/datasource.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QToolBar>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Prefix that every error text and message box raised by the lock must start with or contain; the
// tests match only this part, never the whole text.
const QString kBusy = QStringLiteral("Another program is using the database file");

// Another program holding an exclusive lock on the file while it lives.
class OtherProgramLock
{
public:
    // Opens a second read-write connection to the same file and runs BEGIN EXCLUSIVE on it. Both
    // steps are EXPECT checks, so a failure is recorded but the test still goes on.
    explicit OtherProgramLock(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Releasing here means a test that stops early on a failed ASSERT still frees the file for the
    // tests after it.
    ~OtherProgramLock() { release(); }
    // The null check makes this safe to call twice: tests release the lock explicitly, and the
    // destructor runs again later. ROLLBACK ends the exclusive transaction before the connection
    // closes.
    void release()
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    // Null before the constructor opens it and again after release().
    sqlite3* m_db = nullptr;
};

// What one action cost while the file was locked.
struct Wait
{
    // Elapsed time of the whole action, lock waits included.
    qint64 wallMs = 0;
    // Part of the action's time that Database counted as waiting for the lock.
    qint64 lockWaitMs = 0;
    // Number of separate lock waits Database counted during the action.
    int lockWaits = 0;
};

// Works by taking Database::lockWaits() before and after the action and subtracting, so earlier
// waits in the same process do not count. For example, before {waits 3, waitedMs 4000} and after
// {waits 5, waitedMs 4900} give lockWaits 2 and lockWaitMs 900.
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
    // The budget is accepted from 100 ms under kLockWaitMs to 200 ms over it. Several statements
    // may each count a wait, but no more than kLockWaitMs / 10 in all.
    EXPECT_LE(w.lockWaitMs, Database::kLockWaitMs + 200);
    EXPECT_LE(w.lockWaits, Database::kLockWaitMs / 10);
    // The wall-time cap catches an action that goes on retrying long after its lock budget is
    // spent.
    EXPECT_LT(w.wallMs, 8000) << "the program froze";
}

// Six sources over different tables share one database. Opening all of them in a single action
// must cost one wait budget in total, not one budget per source.
TEST(LockedFile, OneActionWaitsOnceForAllItsDataSources)
{
    TestEnv env;
    QObject window;
    std::vector<std::unique_ptr<DataSource>> sources;
    for (const char* table : {"Booking", "Lakes Fished", "Marinas", "Trip Rates", "Trip Type", "Deposits"})
        sources.push_back(std::make_unique<DataSource>(env.database, QString::fromLatin1(table), &window));
    // The lock is taken only after every source exists, so only the open() calls are measured.
    OtherProgramLock lock(env.databasePath());
    const Wait w = measure([&] {
        for (auto& source : sources)
            EXPECT_FALSE(source->open());
    });
    expectOneWait(w);
    // Each source keeps its busy error, and a later call on a source that never opened repeats
    // that reason.
    for (auto& source : sources) {
        EXPECT_TRUE(source->lastError().startsWith(kBusy)) << source->lastError().toStdString();
        // What is asked of a source that could not open says why.
        EXPECT_FALSE(source->setBookmark(1));
        EXPECT_TRUE(source->lastError().startsWith(kBusy)) << source->lastError().toStdString();
    }

    // Back in the event loop, the next action waits again; once the lock goes, the file answers.
    QCoreApplication::processEvents();
    // After processEvents, a new action gets a full wait budget of its own again.
    expectOneWait(measure([&] { EXPECT_FALSE(sources.front()->open()); }));
    lock.release();
    QCoreApplication::processEvents();
    const Wait free =
        measure([&] { EXPECT_TRUE(sources.front()->open()) << sources.front()->lastError().toStdString(); });
    // No counted waits proves that the open succeeded without meeting the lock.
    EXPECT_EQ(free.lockWaits, 0);
}

// A refresh that meets the lock says why and leaves the row its boxes show.
TEST(LockedFile, RefreshKeepsTheRowShown)
{
    TestEnv env;
    // Clearing the table first leaves exactly two rows, so moveLast lands on the second one and
    // bookmark() reads 2.
    env.clearTable(QStringLiteral("Patterns"));
    env.exec(QStringLiteral("INSERT INTO Patterns (Lake) VALUES ('Lake One')"));
    env.exec(QStringLiteral("INSERT INTO Patterns (Lake) VALUES ('Lake Two')"));
    QWidget window;
    QLineEdit lake(&window);
    DataSource source(env.database, QStringLiteral("Patterns"), &window);
    ASSERT_TRUE(source.open());
    source.bind(&lake, QStringLiteral("Lake"));
    ASSERT_TRUE(source.moveLast());
    ASSERT_EQ(lake.text(), QStringLiteral("Lake Two"));
    OtherProgramLock lock(env.databasePath());
    // The refresh fails after one wait and must not touch the bound box or the current position.
    expectOneWait(measure([&] { EXPECT_FALSE(source.refresh()); }));
    EXPECT_TRUE(source.lastError().startsWith(kBusy)) << source.lastError().toStdString();
    EXPECT_EQ(lake.text(), QStringLiteral("Lake Two"));
    EXPECT_EQ(source.bookmark(), 2);
    lock.release();
    QCoreApplication::processEvents();
    // Once the lock is gone the refresh succeeds and shows the first row again, so the box changes
    // from Lake Two to Lake One.
    EXPECT_TRUE(source.refresh());
    EXPECT_EQ(lake.text(), QStringLiteral("Lake One"));
}

// One button that opens another window, with the number of busy messages that pressing it should
// raise.
struct LockedCommand
{
    const char* name;
    const char* from; // the window whose button runs the command
    const char* button;
    const char* window; // the window the command opens
    int messages;       // the windows that tell about the table they could not read, each once
};

// Lets gtest print the case by its name rather than as raw bytes.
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
    // Registers the window factories so that env.windows.show() and find() can build and look up
    // the named windows.
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    QWidget* from = env.windows.show(QString::fromLatin1(c.from));
    ASSERT_NE(from, nullptr);
    auto* button = from->findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    // Events queued by showing the windows are handled while the file is still free, so that work
    // is not counted in the measurement.
    QCoreApplication::processEvents();

    OtherProgramLock lock(env.databasePath());
    // Prepares env.messages for c.messages boxes, all answered with OK, before the click that
    // raises them.
    env.messages.expectOk(c.messages);
    const Wait w = measure([&] { button->click(); });
    // Windows that closed through deleteLater are actually deleted here, so find() below does not
    // still see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectOneWait(w);
    // Every box must name the lock. The last box must not be a follow-up complaint about a source
    // that is not open.
    ASSERT_EQ(env.messages.count(), c.messages);
    for (int i = 0; i < env.messages.count(); ++i)
        EXPECT_TRUE(env.messages.shown().at(i).text.contains(kBusy)) << env.messages.shown().at(i).text.toStdString();
    EXPECT_FALSE(env.messages.last().text.contains(QStringLiteral("is not open")));
    QWidget* opened = env.windows.find(QString::fromLatin1(c.window));
    // Passes when the target window was either never built or was built and then hidden.
    EXPECT_TRUE(opened == nullptr || !opened->isVisible()) << c.window << " stays open";
    EXPECT_TRUE(main->isVisible());
    // Coming back to the main window while the file is still locked: its counts stay as they were.
    const QStringList counts = {QStringLiteral("Label29"), QStringLiteral("Label30"), QStringLiteral("Label28")};
    // Labels the main window lacks are skipped, so before and after hold the same set of texts.
    QStringList before;
    for (const QString& label : counts)
        if (auto* l = main->findChild<QLabel*>(label))
            before << l->text();
    // The activation event makes the main window rewrite its count labels. While the file is
    // locked, it must keep the old texts instead of writing a count that starts with '-'.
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

// The lambda names each generated test after the case's name. ShowInvoice expects 2 messages
// because two of its windows each report the table they could not read.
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

// A window opened from the main window, either by a menu item (when menu is set) or by the toolbar
// button with the given key.
struct LockedWindow
{
    const char* name;
    const char* menu;    // the main window's menu command, or nullptr
    const char* toolbar; // else the key of its toolbar button
    const char* window;  // the window the command opens
};

void PrintTo(const LockedWindow& c, std::ostream* os)
{
    *os << c.name;
}

class LockedFileWindow : public ::testing::TestWithParam<LockedWindow>
{
};

// Looks for the action on Toolbar1 whose data string equals key; the key "Gear", for example,
// returns the action carrying data "Gear". Returns nullptr when either the toolbar or the key is
// missing.
QAction* toolbarAction(QWidget* main, const char* key)
{
    auto* toolbar = main->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    if (!toolbar)
        return nullptr;
    for (QAction* action : toolbar->actions())
        if (action->data().toString() == QLatin1String(key))
            return action;
    return nullptr;
}

// A window that reads its own tables, opened from the main window while the file is locked: one wait, one
// message in plain words, and no window of that kind left standing with empty boxes.
TEST_P(LockedFileWindow, SaysItOnceAndIsNotShown)
{
    const LockedWindow& c = GetParam();
    TestEnv env;
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    // Chooses the menu action when menu is set; otherwise the case reaches the window through its
    // toolbar key.
    QAction* command = c.menu ? main->findChild<QAction*>(QString::fromLatin1(c.menu)) : toolbarAction(main, c.toolbar);
    ASSERT_NE(command, nullptr);
    QCoreApplication::processEvents();

    OtherProgramLock lock(env.databasePath());
    env.messages.expectOk(1);
    const Wait w = measure([&] { command->trigger(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectOneWait(w);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.last().text.contains(kBusy)) << env.messages.last().text.toStdString();
    EXPECT_FALSE(env.messages.last().text.contains(QStringLiteral("is not open")));
    QWidget* opened = env.windows.find(QString::fromLatin1(c.window));
    EXPECT_TRUE(opened == nullptr || !opened->isVisible()) << c.window << " stays open";
    EXPECT_TRUE(main->isVisible());

    // Once the lock goes, the same command opens the window.
    lock.release();
    QCoreApplication::processEvents();
    // Firing the same command again with the file free must count no waits, add no message, and
    // leave the window visible.
    const Wait free = measure([&] { command->trigger(); });
    EXPECT_EQ(free.lockWaits, 0);
    EXPECT_EQ(env.messages.count(), 1);
    opened = env.windows.find(QString::fromLatin1(c.window));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
}

// Most windows are tried both by menu and by toolbar. SetupMenu has only a menu case, so no
// toolbar entry is listed for frmSetup.
INSTANTIATE_TEST_SUITE_P(
    Windows, LockedFileWindow,
    ::testing::Values(LockedWindow{"GearMenu", "mnuGear", nullptr, "frmFgear"},
                      LockedWindow{"GearToolbar", nullptr, "Gear", "frmFgear"},
                      LockedWindow{"PatternsMenu", "mnuPatterns", nullptr, "frmPatterns"},
                      LockedWindow{"PatternsToolbar", nullptr, "Patterns", "frmPatterns"},
                      LockedWindow{"LogMenu", "mnuLog", nullptr, "frmDiary"},
                      LockedWindow{"LogToolbar", nullptr, "Log", "frmDiary"},
                      LockedWindow{"RemindersMenu", "mnuReminders", nullptr, "frmReminder"},
                      LockedWindow{"RemindersToolbar", nullptr, "Reminders", "frmReminder"},
                      LockedWindow{"SetupMenu", "mnuDBOptions", nullptr, "frmSetup"},
                      LockedWindow{"SearchMenu", "mnuSearch", nullptr, "frmFind"},
                      LockedWindow{"SearchToolbar", nullptr, "Search", "frmFind"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reminder editor, opened from the reminder list while the file is locked.
TEST(LockedFile, ReminderEditorSaysItOnceAndIsNotShown)
{
    // Same checks as above, but the button sits in the reminder list window instead of the main
    // window.
    TestEnv env;
    registerWindows(env.services);
    QWidget* list = env.windows.show(QStringLiteral("frmReminder"));
    ASSERT_NE(list, nullptr);
    auto* add = list->findChild<QPushButton*>(QStringLiteral("cmdNew"));
    ASSERT_NE(add, nullptr);
    QCoreApplication::processEvents();
    OtherProgramLock lock(env.databasePath());
    env.messages.expectOk(1);
    const Wait w = measure([&] { add->click(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectOneWait(w);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.last().text.contains(kBusy)) << env.messages.last().text.toStdString();
    QWidget* editor = env.windows.find(QStringLiteral("frmAddreminder"));
    // The list that owns the button must stay visible even though its editor is not shown.
    EXPECT_TRUE(editor == nullptr || !editor->isVisible());
    EXPECT_TRUE(list->isVisible());
    lock.release();
}

// One navigation button of the patterns window, tried while the file is locked.
struct LockedMove
{
    const char* name;
    const char* button; // a push button of the patterns window
};

void PrintTo(const LockedMove& c, std::ostream* os)
{
    *os << c.name;
}

class LockedFileMove : public ::testing::TestWithParam<LockedMove>
{
};

// A window already open whose move meets the lock: one wait, one message, and the row it showed stays.
TEST_P(LockedFileMove, SaysItOnceAndKeepsTheRowShown)
{
    TestEnv env;
    env.clearTable(QStringLiteral("Patterns"));
    // Three rows, so that from the middle row each of First, Back, Next and Last moves somewhere.
    for (const char* lake : {"Lake One", "Lake Two", "Lake Three"})
        env.exec(QStringLiteral("INSERT INTO Patterns (Lake) VALUES ('%1')").arg(QLatin1String(lake)));
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    // The patterns window is opened by its menu command while the file is free.
    main->findChild<QAction*>(QStringLiteral("mnuPatterns"))->trigger();
    QWidget* window = env.windows.find(QStringLiteral("frmPatterns"));
    ASSERT_NE(window, nullptr);
    auto* lake = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
    auto* next = window->findChild<QPushButton*>(QStringLiteral("cmdNext"));
    ASSERT_NE(lake, nullptr);
    ASSERT_NE(next, nullptr);
    next->click(); // on the middle row, so that every move goes somewhere
    QCoreApplication::processEvents();
    ASSERT_EQ(lake->text(), QStringLiteral("Lake Two"));
    ASSERT_EQ(env.messages.count(), 0);

    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(GetParam().button));
    ASSERT_NE(button, nullptr);
    OtherProgramLock lock(env.databasePath());
    env.messages.expectOk(1);
    // A move that meets the lock must raise one busy message and keep Lake Two in the box.
    const Wait w = measure([&] { button->click(); });
    expectOneWait(w);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.last().text.contains(kBusy)) << env.messages.last().text.toStdString();
    EXPECT_EQ(lake->text(), QStringLiteral("Lake Two"));
    EXPECT_TRUE(window->isVisible());

    // Once the lock goes, the move works from the row kept.
    lock.release();
    QCoreApplication::processEvents();
    // After the release, the same button moves away from the kept row without raising any new
    // message.
    button->click();
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_NE(lake->text(), QStringLiteral("Lake Two"));
}

// One generated test for each of the four navigation buttons, named First, Back, Next and Last.
INSTANTIATE_TEST_SUITE_P(Moves, LockedFileMove,
                         ::testing::Values(LockedMove{"First", "cmdFirst"}, LockedMove{"Back", "cmdBack"},
                                           LockedMove{"Next", "cmdNext"}, LockedMove{"Last", "cmdLast"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
