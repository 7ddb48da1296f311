/*
 * Tests the reminder list window: its layout, rows resized by dragging, sorting by date, keyboard
 * focus, refreshing, opening the editor, staying current when the editor saves or deletes,
 * printing and closing. Each test builds a TestEnv, fills the Reminder table with setReminders,
 * registers both window factories and shows the list, then reads the FlexGrid named MSFlexGrid1
 * through its text matrix, where row 0 holds the headers and column 2 the reminder texts. A
 * message box a click will raise is armed on env.messages before that click. A closed window is
 * only destroyed once processDeletes delivers the pending deferred deletions.
 */
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/flexgrid.h"
#include "data/recordwindow.h"
#include "main/reminders/remindereditor.h"
#include "platform/reportcomponent.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Object names the factories are registered under; env.windows finds and shows each window by
// these names.
const QString kEditor = QStringLiteral("frmAddreminder");
const QString kList = QStringLiteral("frmReminder");

void registerReminderWindows(TestEnv& env)
{
    // Both are registered because the tests reach each window by name, including the list that the
    // editor loads hidden when it saves or deletes with the list closed.
    env.windows.registerFactory(kEditor, makeReminderEditor);
    env.windows.registerFactory(kList, makeReminderList);
}

void processDeletes()
{
    // Delivers pending deferred deletions so a window closed just before is destroyed before the
    // test checks that it is gone; without this, find() and the QPointer would still see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Rows (date, text) in this order, rowids from 1.
void setReminders(TestEnv& env, const std::vector<std::pair<QString, QString>>& rows)
{
    // Emptying the table first keeps the explicit rowids below from colliding with rows already
    // there.
    env.clearTable(QStringLiteral("Reminder"));
    // Pre-incremented in the loop, so three rows get rowids 1, 2 and 3; the editor test that
    // expects bookmark 2 after one Next relies on this.
    qint64 id = 0;
    // Dates and texts are spliced into the SQL text as they are, so the test data holds no single
    // quote.
    for (const auto& [date, text] : rows)
        env.exec(QStringLiteral("INSERT INTO Reminder (rowid, Date, Reminder) VALUES (%1, '%2', '%3')")
                     .arg(++id)
                     .arg(date, text));
}

FlexGrid* gridOf(QWidget* list)
{
    // Returns nullptr when the list holds no grid of that name.
    return list->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
}

// Collects one column's data cells; with rows() of 4 it returns the texts of rows 1 to 3.
QStringList column(FlexGrid* grid, int col)
{
    QStringList texts;
    // Starts at row 1 because row 0 is the header row ("Date", "Reminder").
    for (int row = 1; row < grid->rows(); ++row)
        texts << grid->textMatrix(row, col);
    return texts;
}

// Registers, shows and waits for activation; EXPECT rather than ASSERT lets the test carry on, so
// a null window fails at its first use.
QWidget* showList(TestEnv& env)
{
    registerReminderWindows(env);
    QWidget* list = env.windows.show(kList);
    EXPECT_NE(list, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(list));
    return list;
}

QPushButton* button(QWidget* window, const char* name)
{
    auto* b = window->findChild<QPushButton*>(QLatin1String(name));
    // The streamed name shows which button was missing.
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// The three lines the failed sort shows; tests join them with newlines to compare with the message
// text.
const QStringList kSortStop = {QStringLiteral("One of the Dates is not in the proper format."),
                               QStringLiteral("Please check your schedule for an incorrect date."),
                               QStringLiteral("Close this form and check your Bookings.")};

TEST(ReminderList, OpensWithItsLayoutWidthsAndCount)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}, {"2026-03-02", "b"}});
    QWidget* list = showList(env);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Reminders"));
    // The count label follows the row count, two here.
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("2 Reminders are listed."));
    FlexGrid* grid = gridOf(list);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->colWidth(0), 300);
    EXPECT_EQ(grid->colWidth(2), 4995); // 5000 twips in whole pixels
    EXPECT_TRUE(grid->wordWrap());
    // Interactive section mode is what lets the user drag a row separator, as the next test does.
    EXPECT_EQ(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->textMatrix(0, 1), QStringLiteral("Date"));
    EXPECT_EQ(grid->textMatrix(0, 2), QStringLiteral("Reminder"));
    EXPECT_EQ(column(grid, 2), (QStringList{"a", "b"}));
    const std::tuple<const char*, const char*, const char*> buttons[] = {{"cmdSort", "&Sort", "Sort By Date"},
                                                                         {"cmdNew", "&New", "Add or Edit a Reminder"},
                                                                         {"cmdPrint", "&Print", "Print the Reminders"},
                                                                         {"cmdClose", "&Close", "Close Reminders"}};
    for (const auto& [name, caption, tip] : buttons) {
        EXPECT_EQ(button(list, name)->text(), QString::fromLatin1(caption));
        EXPECT_EQ(button(list, name)->toolTip(), QString::fromLatin1(tip));
    }
    // Every label is checked because the hint is matched by its text, not by an object name.
    bool hint = false;
    for (QLabel* label : list->findChildren<QLabel*>())
        hint = hint || label->text() == QStringLiteral("Drag the row seperator lines to increase size of cells.");
    EXPECT_TRUE(hint);
    auto* menu = list->findChild<QMenu*>(QStringLiteral("mnuFile"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("File"));
    // The File menu exists from the start but stays hidden until a right-button release over the
    // grid.
    EXPECT_FALSE(menu->isVisible());
}

TEST(ReminderList, RowsAreMadeTallerByDraggingTheirSeparator)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "Call Jim Harper about the Saturday trip to Table Rock; he wants an early start"},
                       {"2026-03-02", "b"}});
    QWidget* list = showList(env);
    QHeaderView* rows = gridOf(list)->verticalHeader();
    const int before = rows->sectionSize(0);
    // The last pixel of row 0 in the viewport, on its lower separator where the header starts a
    // resize; a row at position 0 and 20 pixels tall gives y = 19.
    const int y = rows->sectionViewportPosition(0) + before - 1;
    QTest::mousePress(rows->viewport(), Qt::LeftButton, {}, QPoint(10, y));
    // Built by hand so the move carries the held left button in its buttons state, as a real drag
    // does.
    QMouseEvent drag(QEvent::MouseMove, QPointF(10, y + 30), rows->viewport()->mapToGlobal(QPointF(10, y + 30)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(rows->viewport(), &drag);
    QTest::mouseRelease(rows->viewport(), Qt::LeftButton, {}, QPoint(10, y + 30));
    // Only row 0 grows, by exactly the 30 pixels dragged.
    EXPECT_EQ(rows->sectionSize(0), before + 30);
    // Row 1 keeps the height row 0 had, so rows start at one size and resize independently.
    EXPECT_EQ(rows->sectionSize(1), before);
}

// ---- sort by date ----

struct SortCase
{
    // Test name suffix, also printed by PrintTo.
    const char* name;
    std::vector<std::pair<QString, QString>> rows;
    // True when the sort must stop with the Stop message instead of ordering the rows.
    bool fails;
    QStringList order; // texts after the sort
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReminderSort : public ::testing::TestWithParam<SortCase>
{
};

// Presses Sort twice, checking after each press the added column, the order and, for failing
// cases, the message.
TEST_P(ReminderSort, SortsByDateOrStopsAndKeepsOrder)
{
    const SortCase& c = GetParam();
    TestEnv env;
    setReminders(env, c.rows);
    QWidget* list = showList(env);
    FlexGrid* grid = gridOf(list);
    // Column count before any press; each press adds one.
    const int cols = grid->cols();
    for (int press = 1; press <= 2; ++press) {
        // Armed before every press because a failing case raises one Stop box per press.
        if (c.fails)
            env.messages.expectOk();
        button(list, "cmdSort")->click();
        // A grid of 3 columns has 4 after the first press and 5 after the second.
        EXPECT_EQ(grid->cols(), cols + press);
        // The added column has width 0, so it never shows.
        EXPECT_EQ(grid->colWidth(cols + press - 1), 0);
        // In failing cases the expected order is the table order: a failed sort leaves the rows
        // where they were.
        EXPECT_EQ(column(grid, 2), c.order) << "press " << press;
        if (c.fails) {
            EXPECT_EQ(env.messages.last().text, kSortStop.join(QLatin1Char('\n')));
            EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
            EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
        }
    }
    // One message per press when failing, none otherwise.
    EXPECT_EQ(env.messages.count(), c.fails ? 2 : 0);
}

// AcrossYears shows the year counts before month and day; MissingDate and TextNoDate show that an
// empty date or a word in place of a date stops the sort.
INSTANTIATE_TEST_SUITE_P(
    Sort, ReminderSort,
    ::testing::Values(
        SortCase{"AcrossYears",
                 {{"2027-01-05", "c"}, {"2025-12-31", "a"}, {"2026-06-15", "b"}, {"2027-01-04", "bb"}},
                 false,
                 {"a", "b", "bb", "c"}},
        SortCase{"AlreadySorted", {{"2024-02-29", "a"}, {"2024-03-01", "b"}}, false, {"a", "b"}},
        SortCase{"MissingDate", {{"2027-01-05", "c"}, {"", "none"}, {"2025-12-31", "a"}}, true, {"c", "none", "a"}},
        SortCase{"TextNoDate", {{"2027-01-05", "c"}, {"2025-12-31", "a"}, {"soon", "x"}}, true, {"c", "a", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReminderList, SortHasNoRowLimit)
{
    // Rows are inserted without explicit rowids here, so the table only needs to be empty.
    TestEnv env;
    env.clearTable(QStringLiteral("Reminder"));
    // 700 rows, dated backwards, more than any batch the grid fetches at once.
    const int rows = 700;
    // Row i is dated start plus (700 - i) days, so n0 gets the latest date and n699 the earliest,
    // 2020-01-02.
    const QDate start(2020, 1, 1);
    for (int i = 0; i < rows; ++i)
        env.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('%1', 'n%2')")
                     .arg(start.addDays(rows - i).toString(Qt::ISODate))
                     .arg(i));
    QWidget* list = showList(env);
    FlexGrid* grid = gridOf(list);
    button(list, "cmdSort")->click();
    // Plus one for the header row: the sort holds all 700 rows, not only a first batch.
    ASSERT_EQ(grid->rows(), rows + 1);
    EXPECT_EQ(grid->textMatrix(1, 2), QStringLiteral("n699"));
    EXPECT_EQ(grid->textMatrix(rows, 2), QStringLiteral("n0"));
    EXPECT_EQ(env.messages.count(), 0);
}

// By the keyboard: the arrows move from cell to cell, Tab leaves the grid for the buttons, Alt+S sorts.
TEST(ReminderList, TabLeavesTheGridAndAltSSorts)
{
    TestEnv env;
    setReminders(env, {{"2027-01-05", "c"}, {"2025-12-31", "a"}, {"2026-06-01", "b"}});
    QWidget* list = showList(env);
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    QWindow* window = list->windowHandle();
    FlexGrid* grid = gridOf(list);
    grid->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Down);
    // The cell made current by Down, compared after focus leaves and returns.
    const QModelIndex cell = grid->currentIndex();
    ASSERT_TRUE(cell.isValid());
    QTest::keyClick(window, Qt::Key_Tab);
    // Tab from the grid goes to cmdNew; the two Shift+Tabs below show cmdSort comes before the
    // grid.
    EXPECT_EQ(QApplication::focusWidget(), button(list, "cmdNew"));
    // Leaving the grid does not move its current cell.
    EXPECT_EQ(grid->currentIndex(), cell);
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), button(list, "cmdSort"));
    grid->setFocus(Qt::TabFocusReason);
    // Alt+S reaches the &Sort button from inside the grid.
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    // Waits for the column to change in case the shortcut's click is handled through the event
    // loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return column(grid, 2) == QStringList{"a", "b", "c"}; }));
    EXPECT_EQ(column(grid, 2), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(ReminderList, RefreshRefillsInTableOrderAndKeepsTheWidths)
{
    TestEnv env;
    setReminders(env, {{"2027-01-05", "c"}, {"2025-12-31", "a"}});
    QWidget* list = showList(env);
    FlexGrid* grid = gridOf(list);
    button(list, "cmdSort")->click();
    ASSERT_EQ(column(grid, 2), (QStringList{"a", "c"}));
    // Refreshing Data1 reloads the grid from the table in rowid order, undoing the sort.
    list->findChild<DataSource*>(QStringLiteral("Data1"))->refresh();
    EXPECT_EQ(column(grid, 2), (QStringList{"c", "a"}));
    // The column the sort added is gone and both widths are set again.
    EXPECT_EQ(grid->cols(), 3);
    EXPECT_EQ(grid->colWidth(0), 300);
    EXPECT_EQ(grid->colWidth(2), 4995);
}

// ---- opening the editor ----

TEST(ReminderList, NewAndPopupItemShowTheEditor)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}});
    QWidget* list = showList(env);
    // New shows the editor, found by its registered name.
    QTest::mouseClick(button(list, "cmdNew"), Qt::LeftButton);
    QWidget* editor = env.windows.find(kEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    editor->close();
    // Destroys the closed editor so the next find() cannot return it.
    processDeletes();
    ASSERT_EQ(env.windows.find(kEditor), nullptr);

    // A released right button over the grid opens the pop-up; its item shows the editor.
    FlexGrid* grid = gridOf(list);
    auto* menu = list->findChild<QMenu*>(QStringLiteral("mnuFile"));
    // A left-button release does not open the pop-up; only the right button's does.
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(menu->isVisible());
    auto* item = menu->findChild<QAction*>(QStringLiteral("mnuAdd"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Add or edit a Reminder"));
    // The menu is closed first so the check below covers only what the item's action does.
    menu->close();
    item->trigger();
    editor = env.windows.find(kEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
}

TEST(ReminderList, NewWhileTheEditorEditsBringsItForwardStillEditing)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}, {"2026-03-02", "b"}});
    QWidget* list = showList(env);
    // The editor is opened before New is pressed, so New must reuse it.
    auto* editor = qobject_cast<ReminderEditor*>(env.windows.show(kEditor));
    ASSERT_NE(editor, nullptr);
    // Moves the editor to the second row, rowid 2, before editing starts.
    button(editor, "cmdNext")->click();
    button(editor, "cmdEdit")->click();
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    QTest::keyClicks(text, QStringLiteral("typed"));
    // Activating the list makes New come from the list window while the editor holds unsaved
    // typing.
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    button(list, "cmdNew")->click();
    // The same editor instance is found, not a new one.
    EXPECT_EQ(env.windows.find(kEditor), editor);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    // It is still editing, and the typed text and record position below survive the New press.
    EXPECT_TRUE(editor->records()->isEditing());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("typed"));
    EXPECT_EQ(editor->findChild<DataSource*>(QStringLiteral("Data1"))->bookmark(), 2);
}

// ---- the editor keeps the list current ----

struct RefreshCase
{
    const char* name;
    // Whether the list is shown before the editor acts.
    bool listOpen;
    // Whether the editor deletes the second row or adds and saves a new one.
    bool deleting;
};

void PrintTo(const RefreshCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListRefresh : public ::testing::TestWithParam<RefreshCase>
{
};

// For each case the editor changes the table and the list, open or not, must show the change.
TEST_P(ListRefresh, EditorSaveAndDeleteRefreshTheList)
{
    const RefreshCase& c = GetParam();
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}, {"2026-03-02", "b"}, {"2026-03-03", "c"}});
    // Registered here because showList, which also registers, runs only in open-list cases.
    registerReminderWindows(env);
    if (c.listOpen)
        showList(env);
    auto* editor = env.windows.show(kEditor);
    ASSERT_NE(editor, nullptr);
    if (c.deleting) {
        // Next moves to "b" and the Yes answer confirms its deletion.
        button(editor, "cmdNext")->click();
        env.messages.expectYes();
        button(editor, "cmdDelete")->click();
    } else {
        // Add starts a new record; after typing "d", Save raises one OK box.
        button(editor, "cmdAdd")->click();
        QTest::keyClicks(editor->findChild<QPlainTextEdit*>(QStringLiteral("Text1")), QStringLiteral("d"));
        env.messages.expectOk();
        button(editor, "cmdSave")->click();
    }
    // The list exists even when never opened: the editor loads it hidden to refresh it.
    QWidget* list = env.windows.find(kList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->isVisible(), c.listOpen);
    const QStringList expected = c.deleting ? QStringList{"a", "c"} : QStringList{"a", "b", "c", "d"};
    EXPECT_EQ(column(gridOf(list), 2), expected);
    if (!c.listOpen) {
        // Loaded hidden, it has its widths; showing it later shows the rows and the count.
        EXPECT_EQ(gridOf(list)->colWidth(2), 4995);
        env.windows.show(kList);
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        // The count label matches the refreshed rows: 2 after a delete, 4 after a save.
        EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                  QString::number(expected.size()) + QStringLiteral(" Reminders are listed."));
    }
}

INSTANTIATE_TEST_SUITE_P(Refresh, ListRefresh,
                         ::testing::Values(RefreshCase{"SaveListOpen", true, false},
                                           RefreshCase{"DeleteListOpen", true, true},
                                           RefreshCase{"SaveListClosed", false, false},
                                           RefreshCase{"DeleteListClosed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReminderList, DeletingTheLastRowRemovesItFromTheOpenList)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}, {"2026-03-02", "b"}, {"2026-03-03", "c"}});
    QWidget* list = showList(env);
    QWidget* editor = env.windows.show(kEditor);
    // Last moves to "c", the final row, whose deletion the open grid must drop.
    button(editor, "cmdLast")->click();
    env.messages.expectYes();
    button(editor, "cmdDelete")->click();
    EXPECT_EQ(column(gridOf(list), 2), (QStringList{"a", "b"}));
}

// ---- print and close ----

TEST(ReminderList, PrintRunsTheRemindersTemplate)
{
    TestEnv env;
    setReminders(env, {{"2026-03-01", "a"}});
    QWidget* list = showList(env);
    // Without the main window's report component Print does nothing.
    button(list, "cmdPrint")->click();
    EXPECT_EQ(env.messages.count(), 0);

    // The component reports through the test's message sink and gets the database path.
    ReportComponent report(env.messages, env.databasePath(), list);
    // Installed only for this click and cleared right after, since the component lives on this
    // test's stack.
    env.services.report = &report;
    // The temporary program folder holds no template: the component says so, naming the file.
    env.messages.expectOk();
    button(list, "cmdPrint")->click();
    env.services.report = nullptr;
    // The template looked for is reminders.rpt in the program folder.
    EXPECT_EQ(report.reportFileName(), env.services.file(QStringLiteral("reminders.rpt")));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    // The warning names the missing file.
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("reminders.rpt")));
}

TEST(ReminderList, CloseUnloadsTheList)
{
    TestEnv env;
    QWidget* list = showList(env);
    // A QPointer becomes null when its widget is destroyed.
    QPointer<QWidget> alive(list);
    button(list, "cmdClose")->click();
    processDeletes();
    // After the deferred deletion the window object is gone and no longer registered.
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(env.windows.find(kList), nullptr);
}

} // namespace
