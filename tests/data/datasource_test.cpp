/*
 * Tests the DataSource record cursor against a test database: opening, moving, adding, editing,
 * cancelling, deleting and bookmarking rows, and checks that bound Qt widgets show the current row
 * and write it back. TestEnv supplies the database and direct SQL helpers. Each test seeds rows,
 * acts through a DataSource and its controls, then reads the table back with fieldOf or count to
 * see what was stored. The ReminderWindow and GridWindow helpers open a source before binding
 * controls or a grid to it. Later tests cover FlexGrid, DataList and DataCombo fed from a source,
 * and how sources over one table in different windows see each other's rows and pending edits.
 */
#include "data/datacombo.h"
#include "data/datalist.h"
#include "data/datasource.h"
#include "platform/datetext.h"
#include "data/flexgrid.h"
#include "testenv.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// A reminder table of known rows: Date/Reminder pairs r1..rN, rowids 1..N.
void fillReminders(TestEnv& env, int rows)
{
    // The table is cleared first so rowids are exactly 1..N and tests can address rows by number.
    // The day is zero-padded by arg(i, 2, 10, '0'), so i = 3 inserts rowid 3 with Date
    // '2026-01-03' and Reminder 'r3'.
    env.clearTable(QStringLiteral("Reminder"));
    for (int i = 1; i <= rows; ++i)
        env.exec(QStringLiteral("INSERT INTO Reminder (rowid, Date, Reminder) VALUES (%1, '2026-01-%2', 'r%1')")
                     .arg(i)
                     .arg(i, 2, 10, QLatin1Char('0')));
}

// A window with a data source on Reminder and one control of each editable kind bound to it.
struct ReminderWindow
{
    // The window has no parent and owns the source and every control, so deleting it frees them
    // all. open() runs before the binds, and each bind fills its control from the first row, which
    // is why tests read r1 without moving.
    explicit ReminderWindow(TestEnv& env) : window(new QWidget)
    {
        data = new DataSource(env.database, QStringLiteral("Reminder"), window);
        label = new QLabel(window);
        box = new QLineEdit(window);
        text = new QPlainTextEdit(window);
        picker = new QDateEdit(window);
        data->open();
        // Three controls share the Reminder field so one row value can be checked in three places;
        // only the picker is bound to Date.
        data->bind(label, QStringLiteral("Reminder"));
        data->bind(box, QStringLiteral("Reminder"));
        data->bind(text, QStringLiteral("Reminder"));
        data->bind(picker, QStringLiteral("Date"));
    }
    // unloadDataSources runs while the controls still exist, so the unload rule tested below can
    // drop a pending row or write a changed box before the window is deleted.
    ~ReminderWindow()
    {
        unloadDataSources(window);
        delete window;
    }
    // The label is read-only, so its text shows only what the source put there, and an empty
    // string means no current row.
    QString shown() const { return label->text(); }

    QWidget* window;
    DataSource* data;
    QLabel* label;
    QLineEdit* box;
    QPlainTextEdit* text;
    QDateEdit* picker;
};

// A grid over a whole table.
struct GridWindow
{
    // window is declared before data, so data is built after its parent and destroyed first. The
    // result of open() is kept in opened because GoogleTest ASSERT macros cannot be used inside a
    // constructor; each test asserts it instead.
    GridWindow(TestEnv& env, const QString& table) : data(env.database, table, &window)
    {
        opened = data.open();
        // The grid is a child of window and is freed with it; it is attached after open() so it
        // fills from an open source.
        grid = new FlexGrid(&window);
        grid->setDataSource(&data);
    }

    QWidget window;
    DataSource data;
    FlexGrid* grid = nullptr;
    bool opened = false;
};

// Reminders with these dates, one a row, in this order.
void fillReminderDates(TestEnv& env, std::initializer_list<const char*> dates)
{
    // Rowids are left to the table, and each date is stored as raw text, so a value that is no
    // date can be stored for the date-sort tests.
    env.clearTable(QStringLiteral("Reminder"));
    for (const char* date : dates)
        env.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('%1', 'x')").arg(QLatin1String(date)));
}

TEST(DataSource, EmptyTableOpensWithBofAndEofAndNoRow)
{
    TestEnv env;
    env.clearTable(QStringLiteral("Reminder"));
    ReminderWindow w(env);
    EXPECT_TRUE(w.data->bof());
    EXPECT_TRUE(w.data->eof());
    EXPECT_FALSE(w.data->hasCurrentRow());
    EXPECT_EQ(w.data->recordCount(), 0);
    // With no current row the bookmark is 0, which setBookmark also refuses further down.
    EXPECT_EQ(w.data->bookmark(), 0);
    EXPECT_EQ(w.shown(), QString());
    EXPECT_EQ(w.box->text(), QString());
    // Both moves fail on an empty table rather than reaching BOF or EOF.
    EXPECT_FALSE(w.data->moveFirst());
    EXPECT_FALSE(w.data->moveNext());
    // A first row can be added to it.
    ASSERT_TRUE(w.data->addNew());
    w.box->setText(QStringLiteral("first"));
    ASSERT_TRUE(w.data->update());
    EXPECT_EQ(w.data->recordCount(), 1);
    EXPECT_EQ(w.shown(), QStringLiteral("first"));
}

// One scripted walk over a three-row table. Steps F, L, N and P call moveFirst, moveLast, moveNext
// and movePrevious. lastStepOk checks only the final step's result, and with no steps it stays
// true.
struct MoveCase
{
    const char* name;
    std::vector<std::string> steps; // F L N P
    const char* shown;              // label after the steps ("" when no row)
    bool bof, eof;
    bool lastStepOk;
};

// GoogleTest calls this to print a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class Moves : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(Moves, PositionAfterSteps)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    bool ok = true;
    // ok is overwritten on each step, so only the last call's result reaches the check.
    for (const std::string& step : GetParam().steps) {
        // A step that is none of the four letters is skipped and leaves ok as it was.
        if (step == "F")
            ok = w.data->moveFirst();
        else if (step == "L")
            ok = w.data->moveLast();
        else if (step == "N")
            ok = w.data->moveNext();
        else if (step == "P")
            ok = w.data->movePrevious();
    }
    EXPECT_EQ(ok, GetParam().lastStepOk);
    EXPECT_EQ(w.shown().toStdString(), GetParam().shown);
    EXPECT_EQ(w.data->bof(), GetParam().bof);
    EXPECT_EQ(w.data->eof(), GetParam().eof);
}

// BOF and EOF are positions before the first and after the last row, with no row shown. From there
// the opposite move returns to the end row. For example, PastLast goes L to r3, then N succeeds
// into EOF with an empty label. NextAtEofFails repeats N there, which returns false and stays at
// EOF. Each instance is named from its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(MoveCase{"Opens", {}, "r1", false, false, true},
                      MoveCase{"Next", {"N"}, "r2", false, false, true},
                      MoveCase{"Last", {"L"}, "r3", false, false, true},
                      MoveCase{"PastLast", {"L", "N"}, "", false, true, true},
                      MoveCase{"BackFromEof", {"L", "N", "P"}, "r3", false, false, true},
                      MoveCase{"BeforeFirst", {"P"}, "", true, false, true},
                      MoveCase{"ForwardFromBof", {"P", "N"}, "r1", false, false, true},
                      MoveCase{"NextAtEofFails", {"L", "N", "N"}, "", false, true, false},
                      MoveCase{"PreviousAtBofFails", {"P", "P"}, "", true, false, false},
                      MoveCase{"FirstAfterLast", {"L", "F"}, "r1", false, false, true},
                      MoveCase{"PreviousFromLast", {"L", "P"}, "r2", false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// After update of an added row the source goes back to the row that was current before addNew (r2
// here). lastModified gives the bookmark of the row just written.
TEST(DataSource, UpdateOfAnAddedRowKeepsThePriorRowAndNamesTheNewOne)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->moveNext());
    ASSERT_TRUE(w.data->addNew());
    EXPECT_EQ(w.shown(), QString());
    EXPECT_EQ(w.box->text(), QString());
    w.box->setText(QStringLiteral("new one"));
    w.picker->setDate(QDate(2027, 3, 4));
    // On failure the source's lastError is streamed into the message.
    ASSERT_TRUE(w.data->update()) << w.data->lastError().toStdString();
    EXPECT_EQ(w.data->recordCount(), 4);
    EXPECT_EQ(w.shown(), QStringLiteral("r2"));
    const Bookmark added = w.data->lastModified();
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), added, QStringLiteral("Reminder")), QStringLiteral("new one"));
    // The picker's date is stored in ISO form.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), added, QStringLiteral("Date")), QStringLiteral("2027-03-04"));
    ASSERT_TRUE(w.data->setBookmark(added));
    EXPECT_EQ(w.shown(), QStringLiteral("new one"));
    EXPECT_EQ(w.picker->date(), QDate(2027, 3, 4));
    // The new row comes last in table order.
    ASSERT_TRUE(w.data->moveLast());
    // The added row gets the highest rowid, so it is also where moveLast lands.
    EXPECT_EQ(w.data->bookmark(), added);
}

// Covers cancelUpdate after addNew and after edit. Both restore the stored values in every bound
// control and write nothing.
TEST(DataSource, CancelUpdateDropsThePendingRowAndShowsTheStoredValues)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->moveNext());
    ASSERT_TRUE(w.data->addNew());
    w.box->setText(QStringLiteral("never saved"));
    ASSERT_TRUE(w.data->cancelUpdate());
    EXPECT_EQ(w.data->recordCount(), 3);
    EXPECT_EQ(w.shown(), QStringLiteral("r2"));
    EXPECT_EQ(w.box->text(), QStringLiteral("r2"));

    ASSERT_TRUE(w.data->edit());
    w.text->setPlainText(QStringLiteral("changed"));
    ASSERT_TRUE(w.data->cancelUpdate());
    EXPECT_EQ(w.text->toPlainText(), QStringLiteral("r2"));
    // fieldOf reads the table directly, confirming the edit never reached the database.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 2, QStringLiteral("Reminder")), QStringLiteral("r2"));
}

TEST(DataSource, EditThenUpdateWritesTheBoundControls)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->moveLast());
    ASSERT_TRUE(w.data->edit());
    // The last bound control written wins for a field bound twice; here one box is changed.
    w.text->setPlainText(QStringLiteral("line one\nline two"));
    // The box is written after the notes with the same text, so the field gets that text whichever
    // control is applied last.
    w.box->setText(QStringLiteral("line one\nline two"));
    ASSERT_TRUE(w.data->update());
    // After an edit, lastModified is the edited row's own bookmark, and the source stays on that
    // row.
    EXPECT_EQ(w.data->lastModified(), 3);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 3, QStringLiteral("Reminder")),
              QStringLiteral("line one\nline two"));
    EXPECT_EQ(w.data->bookmark(), 3);
    EXPECT_FALSE(w.data->isPending());
}

// deleteRow leaves the cursor on no row. The next moveNext goes to the row after the deleted one,
// so deleting r2 of four rows leads to r3.
TEST(DataSource, DeleteLeavesNoRowUntilTheNextMove)
{
    TestEnv env;
    fillReminders(env, 4);
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->moveNext()); // r2
    ASSERT_TRUE(w.data->deleteRow());
    EXPECT_FALSE(w.data->hasCurrentRow());
    EXPECT_EQ(w.data->recordCount(), 3);
    ASSERT_TRUE(w.data->moveNext());
    EXPECT_EQ(w.shown(), QStringLiteral("r3"));

    // Deleting the last row: MoveNext reaches EOF, MovePrevious finds the new last row.
    ASSERT_TRUE(w.data->moveLast());
    // The table now holds r1, r3 and r4. Deleting r4 leaves moveNext to step into EOF, and
    // movePrevious then finds r3, the new last row.
    ASSERT_TRUE(w.data->deleteRow());
    ASSERT_TRUE(w.data->moveNext());
    EXPECT_TRUE(w.data->eof());
    ASSERT_TRUE(w.data->movePrevious());
    EXPECT_EQ(w.shown(), QStringLiteral("r3"));
    EXPECT_EQ(w.data->recordCount(), 2);

    // Nothing to delete while a row is pending, or with no current row.
    ASSERT_TRUE(w.data->edit());
    // deleteRow refuses while an edit is pending, and cancelUpdate clears that state.
    EXPECT_FALSE(w.data->deleteRow());
    ASSERT_TRUE(w.data->cancelUpdate());
}

// Every cursor operation repaints all bound controls. setValue during addNew reaches every control
// bound to that field. refresh re-reads the table and lands on the first row, so the direct SQL
// change to rowid 1 shows only after refresh.
TEST(DataSource, BoundControlsFollowEveryOperation)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    auto allShow = [&](const QString& text) {
        EXPECT_EQ(w.label->text(), text);
        EXPECT_EQ(w.box->text(), text);
        EXPECT_EQ(w.text->toPlainText(), text);
    };
    allShow(QStringLiteral("r1"));
    EXPECT_EQ(w.picker->date(), QDate(2026, 1, 1));
    w.data->moveLast();
    allShow(QStringLiteral("r3"));
    EXPECT_EQ(w.picker->date(), QDate(2026, 1, 3));
    w.data->setBookmark(2);
    allShow(QStringLiteral("r2"));
    w.data->addNew();
    allShow(QString());
    w.data->setValue(QStringLiteral("Reminder"), QStringLiteral("set by the program"));
    allShow(QStringLiteral("set by the program"));
    w.data->cancelUpdate();
    allShow(QStringLiteral("r2"));
    env.exec(QStringLiteral("UPDATE Reminder SET Reminder = 'r1 changed' WHERE rowid = 1"));
    w.data->refresh();
    allShow(QStringLiteral("r1 changed"));
}

// A stored Date that is no date survives an update that leaves the picker untouched. Only once the
// picker is set does the field take the picker's date in ISO form.
TEST(DataSource, DatePickerKeepsAStoredTextThatIsNoDate)
{
    TestEnv env;
    fillReminders(env, 2);
    env.exec(QStringLiteral("UPDATE Reminder SET Date = 'some day soon' WHERE rowid = 1"));
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->edit());
    w.box->setText(QStringLiteral("edited"));
    ASSERT_TRUE(w.data->update());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Date")), QStringLiteral("some day soon"));
    ASSERT_TRUE(w.data->edit());
    w.picker->setDate(QDate(2026, 2, 2));
    ASSERT_TRUE(w.data->update());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Date")), QStringLiteral("2026-02-02"));
}

// Labels and line edits show a stored ISO date in month/day/year form without leading zeros, so
// 2026-01-01 shows as 1/1/2026. A typed 12/25/2026 is stored as 2026-12-25, and text that does not
// parse as a date is stored as typed.
TEST(DataSource, LabelsAndBoxesShowDateFieldsInTheShortForm)
{
    TestEnv env;
    fillReminders(env, 1);
    QWidget window;
    // Built on the stack with no unloadDataSources call; window is declared first so it outlives
    // data.
    DataSource data(env.database, QStringLiteral("Reminder"), &window);
    auto* label = new QLabel(&window);
    auto* box = new QLineEdit(&window);
    data.open();
    data.bind(label, QStringLiteral("Date"));
    data.bind(box, QStringLiteral("Date"));
    EXPECT_EQ(label->text(), QStringLiteral("1/1/2026"));
    ASSERT_TRUE(data.edit());
    box->setText(QStringLiteral("12/25/2026"));
    ASSERT_TRUE(data.update());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Date")), QStringLiteral("2026-12-25"));
    ASSERT_TRUE(data.edit());
    box->setText(QStringLiteral("after the spawn"));
    ASSERT_TRUE(data.update());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Date")), QStringLiteral("after the spawn"));
    data.close();
}

// The row is deleted by direct SQL between edit and update. The update fails with an error, and
// the row stays pending with the typed text still in the box, so it can be retried or cancelled.
TEST(DataSource, UpdateOfARowDeletedElsewhereFailsAndKeepsTheRowPending)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    ASSERT_TRUE(w.data->edit());
    w.box->setText(QStringLiteral("typed"));
    env.exec(QStringLiteral("DELETE FROM Reminder WHERE rowid = 1"));
    EXPECT_FALSE(w.data->update());
    EXPECT_FALSE(w.data->lastError().isEmpty());
    EXPECT_TRUE(w.data->isPending());
    EXPECT_EQ(w.box->text(), QStringLiteral("typed"));
}

// A bookmark of a row that does not exist fails and leaves the source on the row it had.
TEST(DataSource, BookmarkOfAMissingRowFails)
{
    TestEnv env;
    fillReminders(env, 2);
    ReminderWindow w(env);
    EXPECT_FALSE(w.data->setBookmark(99));
    EXPECT_EQ(w.shown(), QStringLiteral("r1"));
    EXPECT_FALSE(w.data->setBookmark(0));
}

// Two windows over one table, as the main window and an editor are.
TEST(TwoWindows, BookmarkHandOffLiveCountChangedBoxAndDeletedLine)
{
    // a and b are separate windows, each with its own source on Reminder. The list and grid are
    // added to a only.
    TestEnv env;
    fillReminders(env, 5);
    ReminderWindow a(env);
    ReminderWindow b(env);
    auto* list = new DataList(a.window);
    list->setDataSource(a.data, QStringLiteral("Reminder"));
    auto* grid = new FlexGrid(a.window);
    grid->setDataSource(a.data);
    // A click on a list line moves a's source to that line's row. The lambda's parameter b hides
    // the window named b.
    QObject::connect(list, &DataList::bookmarkClicked, a.data, [&](Bookmark b) { a.data->setBookmark(b); });

    // Hand-off: the same row in both; later moves are not linked.
    a.data->setBookmark(3);
    // Bookmarks are rowids, so one source's bookmark finds the same row in the other.
    ASSERT_TRUE(b.data->setBookmark(a.data->bookmark()));
    EXPECT_EQ(b.shown(), QStringLiteral("r3"));
    a.data->moveFirst();
    EXPECT_EQ(b.shown(), QStringLiteral("r3"));

    // Live count: a row added through b is counted by a at once.
    b.data->addNew();
    b.box->setText(QStringLiteral("from b"));
    ASSERT_TRUE(b.data->update());
    // The count is read from the table at the time of the call, so a sees b's sixth row without a
    // refresh.
    EXPECT_EQ(a.data->recordCount(), 6);

    // A box changed while nothing is pending is written when the source leaves the row.
    a.data->setBookmark(2);
    // With nothing pending, typing into the notes does not write at once, as the next check shows.
    // The text is written when a leaves the row.
    a.text->setPlainText(QStringLiteral("typed into the notes"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 2, QStringLiteral("Reminder")), QStringLiteral("r2"));
    list->clickLine(3);
    EXPECT_EQ(a.shown(), QStringLiteral("r4"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 2, QStringLiteral("Reminder")),
              QStringLiteral("typed into the notes"));
    b.data->setBookmark(2);
    EXPECT_EQ(b.shown(), QStringLiteral("typed into the notes"));

    // A row deleted through a: its line goes from a's list and grid at once, and b counts one fewer.
    a.data->setBookmark(4);
    ASSERT_TRUE(a.data->deleteRow());
    // Six rows less the one deleted through a.
    EXPECT_EQ(b.data->recordCount(), 5);
    EXPECT_EQ(list->lineCount(), 4); // the list was filled before b's row was added
    for (int line = 0; line < list->lineCount(); ++line)
        EXPECT_NE(list->linesModel()->bookmarkAt(line), 4);
    // The grid was attached before b added its row: a header row plus five rows, less the deleted
    // one, gives 5. Column 0 is the fixed column and column 2 holds Reminder, so the loop skips
    // header row 0.
    EXPECT_EQ(grid->rows(), 5);
    for (int row = 1; row < grid->rows(); ++row)
        EXPECT_NE(grid->textMatrix(row, 2), QStringLiteral("r4"));

    // After a Refresh the list shows the row added through b.
    a.data->refresh();
    EXPECT_EQ(list->lineCount(), 5);
    EXPECT_EQ(list->lineText(4), QStringLiteral("from b"));
    EXPECT_EQ(a.shown(), QStringLiteral("r1"));
}

// Each block ends by destroying a ReminderWindow, which runs unloadDataSources. A pending added
// row and a pending edit are both dropped, while a box changed with nothing pending is written to
// its row.
TEST(Unload, APendingRowIsDroppedAndAChangedBoxIsWritten)
{
    TestEnv env;
    fillReminders(env, 3);
    {
        ReminderWindow w(env);
        w.data->addNew();
        w.box->setText(QStringLiteral("pending at unload"));
    }
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
    {
        ReminderWindow w(env);
        w.data->edit();
        w.box->setText(QStringLiteral("pending edit"));
    }
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Reminder")), QStringLiteral("r1"));
    {
        ReminderWindow w(env);
        w.data->moveLast();
        w.text->setPlainText(QStringLiteral("typed, then the window closed"));
    }
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 3, QStringLiteral("Reminder")),
              QStringLiteral("typed, then the window closed"));
}

// The factory runs when show() opens the window, and box is captured by reference so the test can
// type into it. Posted deferred deletes are delivered by hand so the closed window is actually
// destroyed. The QPointer turning null confirms that, and the typed text must be stored by then.
TEST(Unload, ClosingARegisteredWindowRunsTheRule)
{
    TestEnv env;
    fillReminders(env, 2);
    QPointer<QLineEdit> box;
    env.windows.registerFactory(QStringLiteral("frmTest"), [&](Services& s) {
        auto* window = new QWidget;
        auto* data = new DataSource(s.database, QStringLiteral("Reminder"), window);
        box = new QLineEdit(window);
        data->open();
        data->bind(box, QStringLiteral("Reminder"));
        return window;
    });
    QWidget* window = env.windows.show(QStringLiteral("frmTest"));
    ASSERT_NE(window, nullptr);
    box->setText(QStringLiteral("typed in the box"));
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmTest")));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Reminder")), QStringLiteral("typed in the box"));
}

// editedInAnotherWindow is true only while a source on the same table, under a different window,
// has this source's current row pending in edit. A source under the same window, one on another
// table, an edit of a different row, and an addNew all leave it false.
TEST(OtherWindows, AnEditOfTheSameRowInAnotherWindowIsSeen)
{
    TestEnv env;
    fillReminders(env, 2);
    QWidget listWindow;
    QWidget editorWindow;
    DataSource list(env.database, QStringLiteral("Reminder"), &listWindow);
    DataSource sameWindow(env.database, QStringLiteral("Reminder"), &listWindow);
    DataSource editor(env.database, QStringLiteral("Reminder"), &editorWindow);
    DataSource otherTable(env.database, QStringLiteral("Booking"), &editorWindow);
    for (DataSource* source : {&list, &sameWindow, &editor, &otherTable})
        ASSERT_TRUE(source->open());
    EXPECT_FALSE(list.editedInAnotherWindow());

    // An edit in the same window, or on another table, is not another window's edit of the row.
    ASSERT_TRUE(sameWindow.edit());
    ASSERT_TRUE(otherTable.edit());
    EXPECT_FALSE(list.editedInAnotherWindow());

    // Another window editing the row; then another row of it; then adding, not editing.
    ASSERT_TRUE(editor.edit());
    EXPECT_TRUE(list.editedInAnotherWindow());
    // list moves to row 2 while editor still edits row 1, so the rows no longer match; moveFirst
    // then returns list to row 1.
    ASSERT_TRUE(list.moveNext());
    EXPECT_FALSE(list.editedInAnotherWindow());
    ASSERT_TRUE(list.moveFirst());
    ASSERT_TRUE(editor.cancelUpdate());
    ASSERT_TRUE(editor.addNew());
    EXPECT_FALSE(list.editedInAnotherWindow());
    ASSERT_TRUE(editor.cancelUpdate());

    // A source gone is no longer asked.
    {
        // At the end of this block goneEditor is destroyed before gone, taking its pending edit
        // out of the check.
        QWidget gone;
        DataSource goneEditor(env.database, QStringLiteral("Reminder"), &gone);
        ASSERT_TRUE(goneEditor.open());
        ASSERT_TRUE(goneEditor.edit());
        EXPECT_TRUE(list.editedInAnotherWindow());
    }
    EXPECT_FALSE(list.editedInAnotherWindow());
}

// The grid shows a fixed column 0 with an empty header, then one column per field in fieldNames
// order with the field name in row 0, so it has count + 1 rows and fields + 1 columns. Users
// cannot edit it. Columns added by addColumn can be written through setTextMatrix, but data
// columns refuse writes.
TEST(Grid, FixedColumnHeaderRowAndEveryFieldInOrder)
{
    TestEnv env;
    GridWindow g(env, QStringLiteral("Booking"));
    ASSERT_TRUE(g.opened);
    FlexGrid* grid = g.grid;
    const QStringList fields = Database::fieldNames(QStringLiteral("Booking"));
    EXPECT_EQ(grid->cols(), fields.size() + 1);
    EXPECT_EQ(grid->rows(), env.count(QStringLiteral("Booking")) + 1);
    EXPECT_EQ(grid->textMatrix(0, 0), QString());
    for (int c = 1; c < grid->cols(); ++c)
        EXPECT_EQ(grid->textMatrix(0, c), fields.at(c - 1));
    EXPECT_EQ(grid->textMatrix(1, 2), QStringLiteral("Kentucky Lake"));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    grid->setColWidth(0, 300);
    grid->setColWidth(1, 1200);
    EXPECT_EQ(grid->colWidth(0), 300);
    EXPECT_EQ(grid->colWidth(1), 1200);
    // addColumn appends and returns the new column's index, the last one.
    const int added = grid->addColumn();
    EXPECT_EQ(added, grid->cols() - 1);
    grid->setColWidth(added, 0);
    EXPECT_EQ(grid->colWidth(added), 0);
    EXPECT_TRUE(grid->setTextMatrix(1, added, QStringLiteral("38486")));
    EXPECT_EQ(grid->textMatrix(1, added), QStringLiteral("38486"));
    EXPECT_FALSE(grid->setTextMatrix(1, 2, QStringLiteral("not a grid to edit")));
}

// A generic ascending sort on column 2 puts numeric texts first in numeric order (12 before 100),
// then other texts without regard to case (barkley before Dale Hollow). Only the grid's lines
// move: a list on the same source keeps table order, the source stays on its first row, and
// refresh restores table order in the grid.
TEST(Grid, SortsItsOwnLinesOnly)
{
    TestEnv env;
    env.clearTable(QStringLiteral("Booking"));
    for (const char* lake : {"Kentucky Lake", "100", "12", "barkley", "Dale Hollow"})
        env.exec(QStringLiteral("INSERT INTO Booking (Date, Lake) VALUES ('2026-01-01', '%1')").arg(QLatin1String(lake)));
    GridWindow g(env, QStringLiteral("Booking"));
    ASSERT_TRUE(g.opened);
    FlexGrid* grid = g.grid;
    DataSource& bookings = g.data;
    auto* list = new DataList(&g.window);
    list->setDataSource(&bookings, QStringLiteral("Lake"));
    // setCol picks the column that sortGenericAscending orders by.
    grid->setCol(2);
    grid->sortGenericAscending();
    QStringList lakes;
    for (int r = 1; r < grid->rows(); ++r)
        lakes << grid->textMatrix(r, 2);
    EXPECT_EQ(lakes, (QStringList{QStringLiteral("12"), QStringLiteral("100"), QStringLiteral("barkley"),
                                  QStringLiteral("Dale Hollow"), QStringLiteral("Kentucky Lake")}));
    EXPECT_EQ(list->lineText(0), QStringLiteral("Kentucky Lake"));
    EXPECT_EQ(bookings.value(QStringLiteral("Lake")), QStringLiteral("Kentucky Lake"));
    bookings.refresh();
    EXPECT_EQ(grid->textMatrix(1, 2), QStringLiteral("Kentucky Lake"));
}

// The list shows its field in the short date form, so rowid 2's 2026-01-02 reads 1/2/2026. The
// window must be shown and exposed before a synthesized click reaches the viewport. Clicking line
// index 2 gives bookmark 3 and selects that line.
TEST(List, ShowsTheListFieldAndAClickGivesTheRowsBookmark)
{
    TestEnv env;
    fillReminders(env, 3);
    ReminderWindow w(env);
    auto* list = new DataList(w.window);
    list->setDataSource(w.data, QStringLiteral("Date"));
    ASSERT_EQ(list->lineCount(), 3);
    EXPECT_EQ(list->lineText(1), QStringLiteral("1/2/2026"));
    Bookmark clicked = 0;
    QObject::connect(list, &DataList::bookmarkClicked, [&](Bookmark b) { clicked = b; });
    w.window->resize(300, 300);
    list->resize(200, 200);
    w.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
    const QRect rect = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(clicked, 3);
    EXPECT_EQ(list->selectedBookmark(), 3);
}

// The initial text shows before rows are loaded, and filling the items leaves it in place. It
// stays while the bound source has no row, because Booking is cleared before bookings opens.
// addNew clears it. Index 1 picks the second item, and update stores its text.
TEST(DropDown, FedByATableWithInitialTextAndBoundColumn)
{
    TestEnv env;
    QWidget window;
    DataSource bookings(env.database, QStringLiteral("Booking"), &window);
    DataSource lakes(env.database, QStringLiteral("Lakes Fished"), &window);
    auto* combo = new DataCombo(&window);
    combo->setInitialText(QStringLiteral("Select Lake or River"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Select Lake or River"));
    ASSERT_TRUE(lakes.open());
    combo->setRowSource(&lakes, QStringLiteral("Lake"));
    EXPECT_EQ(combo->count(), env.count(QStringLiteral("Lakes Fished")));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Kentucky Lake"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Select Lake or River"));
    env.clearTable(QStringLiteral("Booking"));
    ASSERT_TRUE(bookings.open());
    bookings.bind(combo, QStringLiteral("Lake"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Select Lake or River"));
    bookings.addNew();
    EXPECT_EQ(combo->currentText(), QString());
    combo->setCurrentIndex(1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Lake Barkley"));
    ASSERT_TRUE(bookings.update());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), bookings.lastModified(), QStringLiteral("Lake")),
              QStringLiteral("Lake Barkley"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Lake Barkley"));

    // Typed text is accepted; a bound column stores that column of the picked row.
    bookings.edit();
    combo->setEditText(QStringLiteral("A pond out back"));
    ASSERT_TRUE(bookings.update());
    EXPECT_EQ(bookings.value(QStringLiteral("Lake")), QStringLiteral("A pond out back"));
    DataSource rates(env.database, QStringLiteral("Trip Rates"), &window);
    ASSERT_TRUE(rates.open());
    auto* charge = new DataCombo(&window);
    charge->setRowSource(&rates, QStringLiteral("Trip Rates"), QStringLiteral("Trip Rates"));
    charge->setCurrentIndex(1);
    EXPECT_EQ(charge->boundValue(), QStringLiteral("250.00"));
    bookings.close();
}

// A row inserted by direct SQL stays out of the combo until its row source is refreshed, then
// appears as the last item, at the old count.
TEST(DropDown, RefillsWhenItsRowSourceIsRefreshed)
{
    TestEnv env;
    QWidget window;
    DataSource species(env.database, QStringLiteral("Species"), &window);
    ASSERT_TRUE(species.open());
    auto* combo = new DataCombo(&window);
    combo->setRowSource(&species, QStringLiteral("Fish"));
    const int before = combo->count();
    env.exec(QStringLiteral("INSERT INTO Species (Fish) VALUES ('Muskie')"));
    EXPECT_EQ(combo->count(), before);
    species.refresh();
    EXPECT_EQ(combo->count(), before + 1);
    EXPECT_EQ(combo->itemText(before), QStringLiteral("Muskie"));
}

} // namespace

namespace {

// sortByDate orders rows by date value, not by text. A text sort of the short form would put
// 12/1/2005 before 3/3/2004. It returns 0 on success and appends a zero-width column holding each
// row's dayNumber. After sorting, row 1's hidden cell holds dayNumber(2004-03-03).
TEST(Grid, DateSortOrdersByTheDateValueAcrossYearsAndAppendsAHiddenColumn)
{
    TestEnv env;
    fillReminderDates(env, {"2005-12-01", "2005-01-05", "2004-03-03", "2005-03-03"});
    GridWindow g(env, QStringLiteral("Reminder"));
    ASSERT_TRUE(g.opened);
    FlexGrid* grid = g.grid;
    const int colsBefore = grid->cols();
    EXPECT_EQ(grid->sortByDate(1), 0);
    QStringList order;
    for (int r = 1; r < grid->rows(); ++r)
        order << grid->textMatrix(r, 1);
    EXPECT_EQ(order, (QStringList{QStringLiteral("3/3/2004"), QStringLiteral("1/5/2005"), QStringLiteral("3/3/2005"),
                                  QStringLiteral("12/1/2005")}));
    EXPECT_EQ(grid->cols(), colsBefore + 1);
    EXPECT_EQ(grid->colWidth(colsBefore), 0);
    EXPECT_EQ(grid->textMatrix(1, colsBefore), QString::number(dayNumber(QDate(2004, 3, 3))));
    // A second press keeps the order and appends one more hidden column.
    EXPECT_EQ(grid->sortByDate(1), 0);
    EXPECT_EQ(grid->cols(), colsBefore + 2);
    EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("3/3/2004"));
}

// The second inserted row's Date is no date. sortByDate returns 2, that row's grid index, and
// leaves every row in table order: row 1 still shows 12/1/2005 and row 3 shows 1/5/2005.
TEST(Grid, DateSortStopsAtATextThatIsNoDateAndKeepsTheOrder)
{
    TestEnv env;
    fillReminderDates(env, {"2005-12-01", "", "2005-01-05"});
    GridWindow g(env, QStringLiteral("Reminder"));
    ASSERT_TRUE(g.opened);
    FlexGrid* grid = g.grid;
    EXPECT_EQ(grid->sortByDate(1), 2);
    EXPECT_EQ(grid->textMatrix(1, 1), QStringLiteral("12/1/2005"));
    EXPECT_EQ(grid->textMatrix(3, 1), QStringLiteral("1/5/2005"));
}

} // namespace
