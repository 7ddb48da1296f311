// The main window: start, toolbar and menus, views, activation, the windows it opens, help and shutdown.

#include "mainwindowtesting.h"

#include "controls/keyedtoolbar.h"
#include "data/shippedfiles.h"
#include "platform/datetext.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

namespace quorvik::test {
namespace {

using View = MainWindow::View;

// Formats the current date with the locale as M/d/yyyy (2006-01-01 would read 1/1/2006), the text
// Label7 must show.
QString today()
{
    return QLocale().toString(QDate::currentDate(), QStringLiteral("M/d/yyyy"));
}

TEST(MainWindowStart, StartsOnTheScheduleViewOverTheProgramFolder)
{
    TestEnv env(false);
    // startProgram builds the main window and the shared services. The counts of 1 below mean the
    // environment starts with one row in each counted table.
    ASSERT_TRUE(startProgram(env.services));
    auto* main = qobject_cast<MainWindow*>(env.windows.find(QStringLiteral("frmMain")));
    ASSERT_NE(main, nullptr);

    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quorvik"));
    EXPECT_FALSE(main->windowIcon().isNull());
    EXPECT_EQ(main->view(), View::Schedule);
    // In the Schedule view both picture panes are hidden and only toolbar button 3 of the group is
    // checked.
    EXPECT_TRUE(main->findChild<QWidget*>(QStringLiteral("PicBookings"))->isHidden());
    EXPECT_TRUE(main->findChild<QWidget*>(QStringLiteral("PicContacts"))->isHidden());
    EXPECT_TRUE(main->toolbarButton(3)->isChecked());
    EXPECT_FALSE(main->toolbarButton(4)->isChecked());
    EXPECT_FALSE(main->toolbarButton(5)->isChecked());

    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Label7"))->text(), today());
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Label28"))->text(), QStringLiteral("1 Contacts are Saved"));
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Label29"))->text(), QStringLiteral("1 Trips are Scheduled"));
    EXPECT_EQ(main->findChild<QLabel*>(QStringLiteral("Label30"))->text(), QStringLiteral("1 Bookings are Saved"));

    // The report component and the help dialog are there for every window, on the program folder's files.
    ASSERT_NE(env.services.report, nullptr);
    ASSERT_NE(env.services.help, nullptr);
    EXPECT_EQ(env.services.help->helpFile(), env.services.file(QStringLiteral("trelby.hlp")));
    EXPECT_EQ(env.services.report, main->findChild<ReportComponent*>(QStringLiteral("CrystalReport1")));
    EXPECT_EQ(env.services.help, main->findChild<HelpDialog*>(QStringLiteral("dlgHelp")));
}

class MainWindowTest : public MainWindowFixture
{
};

// With 300 bookings the grid has 301 rows, because row 0 holds the headers and row 1 the first
// booking. It also has one more column than Booking has fields.
TEST_F(MainWindowTest, ScheduleGridShowsEveryBookingWithItsColumnWidths)
{
    env.clearTable(QStringLiteral("Booking"));
    for (int i = 1; i <= 300; ++i)
        booking(QStringLiteral("2006-01-01"), QStringLiteral("Lake %1").arg(i), QStringLiteral("Client %1").arg(i));
    openMain();

    FlexGrid* g = grid();
    EXPECT_EQ(g->rows(), 301);
    EXPECT_EQ(g->cols(), 1 + Database::fieldNames(QStringLiteral("Booking")).size());
    EXPECT_EQ(g->textMatrix(0, 1), QStringLiteral("Date"));
    EXPECT_EQ(g->textMatrix(0, 2), QStringLiteral("Lake"));
    EXPECT_EQ(g->textMatrix(1, 1), QStringLiteral("1/1/2006"));
    EXPECT_EQ(g->textMatrix(300, 2), QStringLiteral("Lake 300"));
    const int widths[] = {300, 1200, 3000, 2000, 3000};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(g->colWidth(col), widths[col] / 15 * 15) << "column " << col;
    EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("300 Trips are Scheduled"));
    EXPECT_EQ(text(QStringLiteral("Label30")), QStringLiteral("300 Bookings are Saved"));
    EXPECT_EQ(g->geometry().size().width() > 600, true);
}

// One booking and one contact fill the panes. Each label must show its bound value in its own
// colour, and the notes boxes must stay editable.
TEST_F(MainWindowTest, PanesCarryEveryBoundValueInItsColour)
{
    env.clearTable(QStringLiteral("Booking"));
    insert(QStringLiteral("Booking"), {{QStringLiteral("Date"), QStringLiteral("2005-05-14")},
                                       {QStringLiteral("Lake"), QStringLiteral("Dale Hollow")},
                                       {QStringLiteral("Type"), QStringLiteral("Half Day")},
                                       {QStringLiteral("Name"), QStringLiteral("Ann Smith")},
                                       {QStringLiteral("Email"), QStringLiteral("ann@example.com")},
                                       {QStringLiteral("Balance Due"), QStringLiteral("125.00")},
                                       {QStringLiteral("Species"), QStringLiteral("Walleye")},
                                       {QStringLiteral("Remarks"), QStringLiteral("Windy")},
                                       {QStringLiteral("Notes"), QStringLiteral("Early start")},
                                       {QStringLiteral("Billing Notes"), QStringLiteral("Paid half")}});
    env.clearTable(QStringLiteral("Phone"));
    contact(QStringLiteral("Bob Jones"), QStringLiteral("bob@example.com"));
    openMain();

    struct Case
    {
        const char* label;
        const char* shown;
        QColor color;
    };
    const QColor navy(0, 0, 128);
    // Label40 and Label75 both show the booking's Name. The balance is drawn in dark red and the
    // contact's email in green; every other value is navy.
    const Case cases[] = {
        {"Label32", "5/14/2005", navy}, {"Label34", "Dale Hollow", navy},
        {"Label36", "Half Day", navy},  {"Label40", "Ann Smith", navy},
        {"Label75", "Ann Smith", navy}, {"Label92", "ann@example.com", navy},
        {"Label60", "Walleye", navy},   {"Label104", "125.00", QColor(192, 0, 0)},
        {"Label9", "Bob Jones", navy},  {"Label25", "bob@example.com", QColor(0, 128, 0)},
    };
    for (const Case& c : cases) {
        auto* label = child<QLabel>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.shown)) << c.label;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), c.color) << c.label;
    }
    const struct
    {
        const char* box;
        const char* shown;
    } boxes[] = {{"Text2", "Windy"}, {"Text3", "Early start"}, {"Text4", "Paid half"}, {"Text1", ""}};
    for (const auto& b : boxes) {
        auto* box = child<QPlainTextEdit>(QString::fromLatin1(b.box));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->toPlainText(), QString::fromLatin1(b.shown)) << b.box;
        EXPECT_FALSE(box->isReadOnly()) << b.box;
    }
    auto* tabs = child<QTabWidget>(QStringLiteral("SSTab1"));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("&Trip Information"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("&Customer Information"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label1"))->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    EXPECT_EQ(child<QLabel>(QStringLiteral("Label1"))->font().pointSize(), 12);
}

// Positions 1 to 15 map to toolbar actions 0 to 14. Positions 1, 2, 6, 9 and 13 are separators,
// and only the grouped view buttons 3 to 5 are checkable.
TEST_F(MainWindowTest, ToolbarHasItsFifteenEntriesInOrder)
{
    openMain();
    struct Entry
    {
        const char* key; // nullptr: separator
        const char* toolTip;
        bool grouped;
    };
    const Entry entries[] = {
        {nullptr, nullptr, false},
        {nullptr, nullptr, false},
        {"Schedule", "Scheduled Trips", true},
        {"Bookings", "Booking Information", true},
        {"Contacts", "Contact Information", true},
        {nullptr, nullptr, false},
        {"Reminders", "Show Reminders", false},
        {"Calendar", "View the Calendar", false},
        {nullptr, nullptr, false},
        {"Gear", "Equipment Log", false},
        {"Patterns", "Fishing Patterns", false},
        {"Log", "Fishing Log", false},
        {nullptr, nullptr, false},
        {"Search", "Search Bookings", false},
        {"Exit", "Close Program", false},
    };
    auto* toolbar = child<QToolBar>(QStringLiteral("Toolbar1"));
    ASSERT_EQ(toolbar->actions().size(), 15);
    for (int i = 0; i < 15; ++i) {
        QAction* action = m_main->toolbarButton(i + 1);
        ASSERT_EQ(action, toolbar->actions().at(i));
        const Entry& e = entries[i];
        SCOPED_TRACE(i + 1);
        if (!e.key) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_EQ(action->data().toString(), QString::fromLatin1(e.key));
        EXPECT_EQ(action->text(), QString::fromLatin1(e.key));
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(e.toolTip));
        EXPECT_EQ(action->isCheckable(), e.grouped);
        EXPECT_FALSE(action->icon().isNull());
    }
    // Positions outside 1 to 15 give nullptr instead of failing.
    EXPECT_EQ(m_main->toolbarButton(0), nullptr);
    EXPECT_EQ(m_main->toolbarButton(16), nullptr);
}

// The record windows' keyed toolbar, with 32-pixel pictures and buttons that Tab passes by.
TEST_F(MainWindowTest, ToolbarIsTheKeyedToolbarWithLargePicturesOutOfTheTabChain)
{
    openMain();
    auto* toolbar = child<KeyedToolbar>(QStringLiteral("Toolbar1"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The keyed toolbar's button(position) must match the main window's toolbarButton(position),
    // and action(key) must find each button by its data key.
    ASSERT_EQ(toolbar->size(), 15);
    for (int position = 1; position <= 15; ++position) {
        SCOPED_TRACE(position);
        QAction* action = toolbar->button(position);
        EXPECT_EQ(action, m_main->toolbarButton(position));
        if (action->isSeparator())
            continue;
        EXPECT_EQ(toolbar->action(action->data().toString()), action);
        QWidget* button = toolbar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        // NoFocus keeps every button out of the Tab order.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(MainWindowTest, MenusHaveTheirItemsWithIconsAndNoShortcuts)
{
    openMain();
    struct Menu
    {
        const char* name;
        const char* title;
        // Each entry is either "-" for a separator or "objectName=text" for a command.
        QStringList items; // "-" is a separator, else "objectName=text"
    };
    const Menu menus[] = {
        {"mnuFile",
         "&File",
         {"mnuSchedule=&Schedule", "mnuBookings=&Bookings", "mnuContacts=&Contacts", "-", "mnuExit=E&xit"}},
        {"mnuUtilities",
         "&Utilities",
         {"mnuReminders=&Reminders", "mnuCalendar=&Calendar", "mnuGear=Fishing &Gear", "mnuPatterns=Fishing &Patterns",
          "mnuLog=Fishing &Log"}},
        {"mnuOptions", "&Options", {"mnuDBOptions=&Database Options", "mnuSearch=&Search"}},
        {"mnuHelp", "&Help", {"mnuShowhelp=Show &Help", "mnuUpdate=Check for &Updates", "-", "mnuAbout=&About"}},
    };
    const QList<QAction*> bar = m_main->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    int commands = 0;
    for (int m = 0; m < 4; ++m) {
        auto* menu = child<QMenu>(QString::fromLatin1(menus[m].name));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(bar.at(m), menu->menuAction());
        EXPECT_EQ(menu->title(), QString::fromLatin1(menus[m].title));
        EXPECT_TRUE(menu->icon().isNull());
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), menus[m].items.size()) << menus[m].name;
        for (int i = 0; i < actions.size(); ++i) {
            QAction* a = actions.at(i);
            const QString item = menus[m].items.at(i);
            if (item == QLatin1String("-")) {
                EXPECT_TRUE(a->isSeparator());
                EXPECT_TRUE(a->icon().isNull());
                continue;
            }
            ++commands;
            EXPECT_EQ(a->objectName() + QLatin1Char('=') + a->text(), item);
            EXPECT_TRUE(a->shortcut().isEmpty()) << item.toStdString();
            EXPECT_TRUE(a->isIconVisibleInMenu());
            const QList<QSize> sizes = a->icon().availableSizes();
            EXPECT_TRUE(sizes.contains(QSize(16, 16))) << item.toStdString();
        }
    }
    // The four menus hold 16 entries, of which 2 are separators, leaving 14 commands: 4 in File, 5
    // in Utilities, 2 in Options and 3 in Help.
    EXPECT_EQ(commands, 14);
}

// A view chosen by the menu or on the toolbar; then the view and the pressed buttons 3, 4 and 5.
struct ViewStep
{
    bool byMenu;
    View view;
};

TEST_F(MainWindowTest, ViewsSwitchByMenuAndToolbarWithTheGroupInStep)
{
    openMain();
    // Contacts is chosen three times in a row, twice by toolbar and then by menu. This checks that
    // choosing the current view again leaves its button checked rather than unchecking it.
    const ViewStep steps[] = {
        {false, View::Bookings}, {true, View::Contacts},  {false, View::Schedule}, {true, View::Bookings},
        {false, View::Contacts}, {true, View::Schedule},  {false, View::Contacts}, {false, View::Contacts},
        {true, View::Contacts},  {false, View::Bookings},
    };
    for (const ViewStep& step : steps) {
        // Maps the view to its toolbar position (Schedule 3, Bookings 4, Contacts 5). The matching
        // menu item sits at index position - 3.
        const int position = step.view == View::Schedule ? 3 : step.view == View::Bookings ? 4 : 5;
        if (step.byMenu) {
            const char* items[] = {"mnuSchedule", "mnuBookings", "mnuContacts"};
            trigger(QString::fromLatin1(items[position - 3]));
        } else {
            clickToolbar(position);
        }
        SCOPED_TRACE(::testing::Message() << (step.byMenu ? "menu " : "toolbar ") << position);
        EXPECT_EQ(m_main->view(), step.view);
        EXPECT_EQ(child<QWidget>(QStringLiteral("PicBookings"))->isHidden(), step.view != View::Bookings);
        EXPECT_EQ(child<QWidget>(QStringLiteral("PicContacts"))->isHidden(), step.view != View::Contacts);
        for (int b = 3; b <= 5; ++b)
            EXPECT_EQ(m_main->toolbarButton(b)->isChecked(), b == position) << "button " << b;
    }
}

// Triggering every separator position must leave the Bookings view, the window and the message
// count just as they were.
TEST_F(MainWindowTest, SeparatorsOfTheToolbarDoNothing)
{
    openMain();
    clickToolbar(4);
    for (int position : {1, 2, 6, 9, 13})
        m_main->toolbarButton(position)->trigger();
    EXPECT_EQ(m_main->view(), View::Bookings);
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(MainWindowTest, ActivationRewritesDateCountsAndWidthsEachTime)
{
    openMain();
    // Another window adds rows and a grid column is narrowed meanwhile.
    booking(QStringLiteral("2007-02-02"), QStringLiteral("Lake Barkley"), QStringLiteral("Cy Young"));
    booking(QStringLiteral("2007-02-03"), QStringLiteral("Lake Barkley"), QStringLiteral("Di Prince"));
    contact(QStringLiteral("Ed Stone"));
    grid()->setColWidth(2, 150);
    child<QLabel>(QStringLiteral("Label7"))->setText(QStringLiteral("Date"));

    // By the activation event, as the platform sends it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_main, &activate);
    EXPECT_EQ(text(QStringLiteral("Label7")), today());
    EXPECT_EQ(text(QStringLiteral("Label28")), QStringLiteral("2 Contacts are Saved"));
    EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("3 Trips are Scheduled"));
    EXPECT_EQ(text(QStringLiteral("Label30")), QStringLiteral("3 Bookings are Saved"));
    // Column 2, narrowed to 150, must come back to 3000.
    EXPECT_EQ(grid()->colWidth(2), 3000);

    // And by the method itself.
    contact(QStringLiteral("Fay Wray"));
    grid()->setColWidth(1, 0);
    // Calling runActivation directly must do the same work as the activation event: the contact
    // count goes to 3 and column 1 goes from 0 back to 1200.
    m_main->runActivation();
    EXPECT_EQ(text(QStringLiteral("Label28")), QStringLiteral("3 Contacts are Saved"));
    EXPECT_EQ(grid()->colWidth(1), 1200);
}

TEST_F(MainWindowTest, ShownAgainAfterBeingHiddenItActivatesAndKeepsItsView)
{
    openMain();
    clickToolbar(5);
    // Toolbar button 10 opens the gear window, which hides the main window.
    clickToolbar(10);
    ASSERT_TRUE(m_main->isHidden());
    booking(QStringLiteral("2007-02-02"), QStringLiteral("Lake Barkley"), QStringLiteral("Cy Young"));
    // Showing the main window again triggers its activation, so the new booking is counted (2
    // trips) while the Contacts view stays chosen.
    env.windows.show(QStringLiteral("frmMain"));
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_EQ(m_main->view(), View::Contacts);
    EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("2 Trips are Scheduled"));
}

// A command of the menus or the toolbar that opens a window: which, and whether the main window hides.
struct OpenCase
{
    const char* menuItem; // or nullptr
    int toolbarPosition;  // or 0
    const char* window;
    bool hidesMain;
};

void PrintTo(const OpenCase& c, std::ostream* os)
{
    *os << c.window << (c.menuItem ? " by menu" : " by toolbar");
}

class OpenWindowTest : public MainWindowFixture, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenWindowTest, OpensItsWindowWhenThereIsOne)
{
    const OpenCase& c = GetParam();
    openMain();
    if (c.menuItem)
        trigger(QString::fromLatin1(c.menuItem));
    else
        clickToolbar(c.toolbarPosition);
    QWidget* opened = env.windows.find(QString::fromLatin1(c.window));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(m_main->isHidden(), c.hidesMain);
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_P(OpenWindowTest, DoesNothingWhileTheWindowIsNotThere)
{
    const OpenCase& c = GetParam();
    // The factory returns nullptr, so the command finds no window to open.
    env.windows.registerFactory(QString::fromLatin1(c.window), [](Services&) -> QWidget* { return nullptr; });
    openMain();
    if (c.menuItem)
        trigger(QString::fromLatin1(c.menuItem));
    else
        clickToolbar(c.toolbarPosition);
    // The main window stays: hidden, nothing could show it again.
    EXPECT_TRUE(m_main->isVisible());
    // Only the main window is loaded, so the failed command built nothing else and raised no
    // message.
    EXPECT_EQ(env.windows.loadedWindows().size(), 1);
    EXPECT_EQ(env.messages.count(), 0);
}

// Only the gear and patterns windows hide the main window; every other command leaves it showing.
INSTANTIATE_TEST_SUITE_P(
    Commands, OpenWindowTest,
    ::testing::Values(OpenCase{"mnuReminders", 0, "frmReminder", false}, OpenCase{nullptr, 7, "frmReminder", false},
                      OpenCase{"mnuCalendar", 0, "frmCalendar", false}, OpenCase{nullptr, 8, "frmCalendar", false},
                      OpenCase{"mnuGear", 0, "frmFgear", true}, OpenCase{nullptr, 10, "frmFgear", true},
                      OpenCase{"mnuPatterns", 0, "frmPatterns", true}, OpenCase{nullptr, 11, "frmPatterns", true},
                      OpenCase{"mnuLog", 0, "frmDiary", false}, OpenCase{nullptr, 12, "frmDiary", false},
                      OpenCase{"mnuDBOptions", 0, "frmSetup", false}, OpenCase{"mnuSearch", 0, "frmFind", false},
                      OpenCase{nullptr, 14, "frmFind", false}, OpenCase{"mnuUpdate", 0, "frmUpdate", false},
                      OpenCase{"mnuAbout", 0, "frmAbout", false}));

TEST_F(MainWindowTest, ShowHelpOpensTopicTenAndF1TheContents)
{
    QString error;
    // The shipped files must be installed first so the help dialog has a file to open.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    openMain();
    trigger(QStringLiteral("mnuShowhelp"));
    HelpDialog* help = env.services.help;
    ASSERT_NE(help, nullptr);
    // Show Help opens the dialog with context 10 and command 1, which shows topic "10".
    EXPECT_EQ(help->helpContext(), 10);
    EXPECT_EQ(help->helpCommand(), 1);
    ASSERT_NE(help->window(), nullptr);
    EXPECT_EQ(help->window()->currentTopic(), QStringLiteral("10"));

    help->window()->close();
    // After the help window is closed and deleted, window() returns nullptr. F1 then opens a new
    // window on a topic other than 10.
    processDeletes();
    ASSERT_EQ(help->window(), nullptr);
    QTest::keyClick(m_main, Qt::Key_F1);
    ASSERT_NE(help->window(), nullptr);
    EXPECT_NE(help->window()->currentTopic(), QStringLiteral("10"));
    EXPECT_EQ(env.messages.count(), 0);
}

// How the main window is closed.
enum class CloseWay { CloseBox, FileExit, ToolbarExit };

struct ShutdownCase
{
    CloseWay way;
    bool backup;
    bool utilityExists;
};

void PrintTo(const ShutdownCase& c, std::ostream* os)
{
    // Indexed by the underlying value of CloseWay, so this array must list the ways in the enum's
    // order.
    const char* ways[] = {"close box", "File > Exit", "toolbar Exit"};
    *os << ways[static_cast<int>(c.way)] << (c.backup ? ", Yes" : ", No")
        << (c.utilityExists ? ", with the database utility" : "");
}

class ShutdownTest : public MainWindowFixture, public ::testing::WithParamInterface<ShutdownCase>
{
};

TEST_P(ShutdownTest, AsksTheBackupQuestionClosesEveryWindowAndEnds)
{
    const ShutdownCase& c = GetParam();
    // The last argument to standIn for frmSetup runs while that window closes and shows the main
    // window again. The true passed for frmInvoice is the case that refuses to close.
    standIn(QStringLiteral("frmReminder"), QStringLiteral("Data1"), QStringLiteral("Reminder"));
    standIn(QStringLiteral("frmDiary"), QStringLiteral("Data1"), QStringLiteral("Diary"));
    // The setup window shows the main window again while it closes; the invoice window refuses to close.
    standIn(QStringLiteral("frmSetup"), {}, {}, false, [this] { env.windows.show(QStringLiteral("frmMain")); });
    standIn(QStringLiteral("frmInvoice"), QStringLiteral("Data2"), QStringLiteral("Booking"), true);
    if (c.utilityExists)
        standIn(QStringLiteral("frmDbutility"));
    openMain();
    for (const char* name : {"frmReminder", "frmDiary", "frmSetup", "frmInvoice"})
        ASSERT_NE(env.windows.show(QString::fromLatin1(name)), nullptr);
    env.windows.show(QStringLiteral("frmMain"));
    // Typed into a notes box: stored when the window closes.
    clickToolbar(4);
    child<QPlainTextEdit>(QStringLiteral("Text2"))->setPlainText(QStringLiteral("Typed before closing"));
    const Bookmark row = bookings()->bookmark();

    if (c.backup)
        env.messages.expectYes();
    else
        env.messages.expectNo();
    // All three ways of closing must raise the same single Yes/No question.
    switch (c.way) {
    case CloseWay::CloseBox:
        m_main->close();
        break;
    case CloseWay::FileExit:
        trigger(QStringLiteral("mnuExit"));
        break;
    case CloseWay::ToolbarExit:
        clickToolbar(15);
        break;
    }
    // Deletes windows closed through deleteLater before the lists of loaded windows and events are
    // read.
    processDeletes();

    ASSERT_EQ(env.messages.count(), 1);
    const ShownBox& box = env.messages.last();
    EXPECT_EQ(box.text, QStringLiteral("Do you want to backup the Database ?"));
    EXPECT_EQ(box.title, QStringLiteral("Close Program"));
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);

    EXPECT_EQ(env.windows.find(QStringLiteral("frmMain")), nullptr);
    QStringList left;
    for (QWidget* w : env.windows.loadedWindows())
        left << w->objectName();
    // Passed over with No; with Yes every window goes, so that the database utility finds the file free.
    QStringList expected;
    // (The program's own database utility when no stand-in takes its place.)
    expected << (c.backup ? QStringLiteral("frmDbutility") : QStringLiteral("frmInvoice"));
    EXPECT_EQ(left, expected);
    // With No the database stays open because frmInvoice is still loaded. With Yes it is closed,
    // so the database utility finds the file free.
    EXPECT_EQ(env.database.isOpen(), !c.backup);
    const QStringList closes = log.events.filter(QStringLiteral("close "));
    // The four windows must be closed in the order in which they were opened.
    EXPECT_EQ(closes, (QStringList{QStringLiteral("close frmReminder"), QStringLiteral("close frmDiary"),
                                   QStringLiteral("close frmSetup"), QStringLiteral("close frmInvoice")}));
    if (c.backup && c.utilityExists) {
        EXPECT_EQ(log.events.last(), QStringLiteral("show frmDbutility"));
        // With Yes and a utility window present, it is the last thing shown, and none of the main
        // window's sources are open by that point.
        EXPECT_FALSE(log.mainSourcesOpenAtShow.value(QStringLiteral("frmDbutility"), true));
        EXPECT_TRUE(env.windows.find(QStringLiteral("frmDbutility"))->isVisible());
    }
    // The file is reopened only when the Yes path has closed it, so the saved remark can be read
    // back.
    if (!env.database.isOpen()) {
        ASSERT_TRUE(env.openDatabase());
    }
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")),
              QStringLiteral("Typed before closing"));
    // Shutdown also clears the shared report and help services.
    EXPECT_EQ(env.services.report, nullptr);
    EXPECT_EQ(env.services.help, nullptr);

    // endProgram unloads every window that is left, including a frmInvoice kept after No, and
    // closes the database.
    endProgram(env.services);
    EXPECT_TRUE(env.windows.loadedWindows().isEmpty());
    EXPECT_FALSE(env.database.isOpen());
}

// Each way of closing is run with Yes and with No; two of the six cases have no database utility
// window registered.
INSTANTIATE_TEST_SUITE_P(Ways, ShutdownTest,
                         ::testing::Values(ShutdownCase{CloseWay::CloseBox, false, true},
                                           ShutdownCase{CloseWay::CloseBox, true, true},
                                           ShutdownCase{CloseWay::FileExit, false, false},
                                           ShutdownCase{CloseWay::FileExit, true, true},
                                           ShutdownCase{CloseWay::ToolbarExit, false, true},
                                           ShutdownCase{CloseWay::ToolbarExit, true, false}));

TEST_F(MainWindowTest, ShutdownClosesTheHelpWindowAndTheReportPreviews)
{
    QString error;
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    openMain();
    trigger(QStringLiteral("mnuShowhelp"));
    click(QStringLiteral("cmdPrintsched"));
    // QPointer becomes null if the widget is deleted, so the checks below pass whether the help
    // window and the preview were deleted or only hidden.
    QPointer<QWidget> help = env.services.help->window();
    ASSERT_EQ(env.services.report->previews().size(), 1);
    QPointer<QWidget> preview = env.services.report->previews().first();
    ASSERT_TRUE(help && preview);
    env.messages.expectNo();
    m_main->close();
    processDeletes();
    EXPECT_TRUE(help.isNull() || !help->isVisible());
    EXPECT_TRUE(preview.isNull() || !preview->isVisible());
    // After a close answered with No, no top-level window of the program may remain visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

} // namespace
} // namespace quorvik::test
