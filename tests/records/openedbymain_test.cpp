/*
 * Tests that the main window opens the gear, patterns and log record windows from a menu item or a
 * toolbar position, and that each window's Exit button brings the main window back. A
 * parameterized suite runs each window both ways: the gear and patterns windows hide the main
 * window while they are open, but the log leaves it showing. Two more tests check that exiting the
 * log shows the main window even while the gear window is still open, and that closing the main
 * window deletes the log window and its finder.
 */
#include "../main/mainwindow/mainwindowtesting.h"

#include "records/gear/gearwindow.h"
#include "records/log/logwindow.h"
#include "records/patterns/patternswindow.h"
#include "controls/keyedtoolbar.h"

#include <QPointer>
#include <QTest>

namespace quorvik::test {
namespace {

// The fishing-records windows as the main window opens them, through the program's own registry.
class OpenedByMain : public MainWindowFixture
{
protected:
    // Looks up the button through its action key on the window's Toolbar1, clicks it, then runs
    // processDeletes so a window closed by the click is really gone before the caller checks the
    // registry. A failed ASSERT here returns only from this helper, not from the test.
    void pressRecordButton(QWidget* window, const QString& key)
    {
        auto* bar = window->findChild<KeyedToolbar*>(QStringLiteral("Toolbar1"));
        ASSERT_NE(bar, nullptr);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->action(key)));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        processDeletes();
    }
};

// One row of the table; a null menuItem means the window is opened by clicking the main toolbar at
// toolbarPosition instead.
struct OpenCase
{
    const char* name;
    const char* menuItem;
    int toolbarPosition;
    const char* window;
    bool hidesMain;
};

// Makes gtest print only the case name when it reports a failing parameter.
void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class OpensAndExits : public OpenedByMain, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpensAndExits, TheWindowOpensAndItsExitShowsTheMainWindow)
{
    const OpenCase& c = GetParam();
    MainWindow* main = openMain();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    if (c.menuItem)
        trigger(QString::fromLatin1(c.menuItem));
    else
        clickToolbar(c.toolbarPosition);
    // The registry finds an open window by its form name, so null here means the command did not
    // open it.
    QWidget* window = env.windows.find(QString::fromLatin1(c.window));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(main->isVisible(), !c.hidesMain);
    pressRecordButton(window, QStringLiteral("Exit"));
    // After Exit the registry must no longer hold the window.
    EXPECT_EQ(env.windows.find(QString::fromLatin1(c.window)), nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(env.messages.count(), 0);
}

// The name lambda turns each case's name into the test name, so a case appears as, for example,
// Windows/OpensAndExits.GearKey.
INSTANTIATE_TEST_SUITE_P(Windows, OpensAndExits,
                         ::testing::Values(OpenCase{"GearMenu", "mnuGear", 0, "frmFgear", true},
                                           OpenCase{"GearKey", nullptr, 10, "frmFgear", true},
                                           OpenCase{"PatternsMenu", "mnuPatterns", 0, "frmPatterns", true},
                                           OpenCase{"PatternsKey", nullptr, 11, "frmPatterns", true},
                                           OpenCase{"LogMenu", "mnuLog", 0, "frmDiary", false},
                                           OpenCase{"LogKey", nullptr, 12, "frmDiary", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenedByMain, LogExitShowsTheMainWindowThatTheGearWindowHides)
{
    MainWindow* main = openMain();
    trigger(QStringLiteral("mnuLog"));
    QWidget* log = env.windows.find(QStringLiteral("frmDiary"));
    ASSERT_NE(log, nullptr);
    trigger(QStringLiteral("mnuGear"));
    ASSERT_NE(env.windows.find(QStringLiteral("frmFgear")), nullptr);
    EXPECT_FALSE(main->isVisible());
    pressRecordButton(log, QStringLiteral("Exit"));
    EXPECT_TRUE(main->isVisible());
    // The gear window stays open; only the main window's visibility changed.
    EXPECT_NE(env.windows.find(QStringLiteral("frmFgear")), nullptr);
}

TEST_F(OpenedByMain, ClosingTheProgramClosesTheRecordWindowsAndTheFinder)
{
    MainWindow* main = openMain();
    trigger(QStringLiteral("mnuLog"));
    QWidget* log = env.windows.find(QStringLiteral("frmDiary"));
    ASSERT_NE(log, nullptr);
    pressRecordButton(log, QStringLiteral("Find"));
    ASSERT_NE(env.windows.find(QStringLiteral("frmFinddiary")), nullptr);
    // A QPointer turns null once its widget is deleted, so the two checks after closing prove that
    // both windows were destroyed and not just hidden.
    QPointer<QWidget> finder(env.windows.find(QStringLiteral("frmFinddiary")));
    QPointer<QWidget> alive(log);
    env.messages.expectNo(); // no backup
    main->close();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(finder.isNull());
}

} // namespace
} // namespace quorvik::test
