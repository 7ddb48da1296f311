/*
 * Tests the window registry, where each registered factory builds its window only when asked to
 * load it. Each test registers a factory on a TestEnv's registry and then calls the registry in a
 * fixed order. Lookups made before load must return nullptr and build nothing, load builds the
 * window hidden, and the show calls make it visible. The class-typed calls go by a class's window
 * name and also check the class.
 */
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "main/reminders/reminderlist.h"
#include "testenv.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

TEST(WindowRegistry, ShowIfLoadedShowsALoadedWindowAndMakesNoneAnew)
{
    TestEnv env(false);
    int made = 0;
    // The factory only counts its calls, so made tells how many windows the registry has built.
    env.windows.registerFactory(QStringLiteral("frmMain"), [&made](Services&) -> QWidget* {
        ++made;
        return new QWidget;
    });
    // Before load, this lookup must neither build a window (made stays 0) nor mark the window as
    // loaded.
    EXPECT_EQ(env.windows.showIfLoaded(QStringLiteral("frmMain")), nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmMain")));

    // load builds the window but leaves it hidden; showing it is a separate step.
    QWidget* main = env.windows.load(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(env.windows.showIfLoaded(QStringLiteral("frmMain")), main);
    EXPECT_TRUE(main->isVisible());
    // Showing also makes the window the active one, which is waited for through the event loop.
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_EQ(made, 1);
}

TEST(WindowRegistry, ShowMainIfLoadedShowsTheMainWindowOnly)
{
    TestEnv env(false);
    int made = 0;
    env.windows.registerFactory(QLatin1String(windownames::kMain), [&made](Services&) -> QWidget* {
        ++made;
        return new QWidget;
    });
    // The main-window shortcut looks up only the name in windownames::kMain, and like the others
    // it builds nothing.
    EXPECT_EQ(env.windows.showMainIfLoaded(), nullptr);
    EXPECT_EQ(made, 0);
    QWidget* main = env.windows.load(QLatin1String(windownames::kMain));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(env.windows.showMainIfLoaded(), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(made, 1);
}

TEST(WindowRegistry, ByClassUsesTheClassesWindowName)
{
    TestEnv env;
    // makeReminderList is registered under the class's own name constant, which the typed calls
    // below look up.
    env.windows.registerFactory(QLatin1String(ReminderList::kWindowName), makeReminderList);
    EXPECT_EQ(env.windows.find<ReminderList>(), nullptr);
    EXPECT_EQ(env.windows.showIfLoaded<ReminderList>(), nullptr);
    auto* list = env.windows.load<ReminderList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->objectName(), QStringLiteral("frmReminder"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(env.windows.find<ReminderList>(), list);
    EXPECT_EQ(env.windows.show<ReminderList>(), list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(env.windows.showIfLoaded<ReminderList>(), list);

    // A window of another class under that name is no ReminderList.
    list->close();
    // Runs pending deleteLater requests now, so any deletion that the close posted has happened
    // before another window takes the name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* other = new QWidget;
    // add puts an existing widget under the name without going through a factory.
    env.windows.add(QLatin1String(ReminderList::kWindowName), other);
    EXPECT_EQ(env.windows.find(QLatin1String(ReminderList::kWindowName)), other);
    // The typed find checks the class as well as the name, so a plain QWidget under that name
    // reads as nullptr.
    EXPECT_EQ(env.windows.find<ReminderList>(), nullptr);
}

} // namespace
} // namespace quorvik::test
