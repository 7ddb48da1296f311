/*
 * Tests the patterns record window. Each test seeds the Patterns table with fill and opens the
 * window through the window registry. It then drives the window with toolbar keys and the four
 * move buttons, and checks the messages shown, the rows written, the caption and which controls
 * are locked. The Patterns helper opens the window in its constructor and keeps pointers to its
 * data source, lake box and frame. expectState checks the browse or edit state as a whole. Failed
 * writes come either from refuseWrites or from a second SQLite connection that holds the file's
 * write lock.
 */
#include "../recordtesting.h"

#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/fixedlists.h"
#include "data/recordwindow.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/reportcomponent.h"
#include "records/patterns/patternswindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace quorvik;
using namespace quorvik::test;

namespace {

const QString kPatterns = QStringLiteral("frmPatterns");
const QString kToolbar = QStringLiteral("Toolbar1");

// Patterns for the lakes given, rowids 1..N, each in May.
void fill(TestEnv& env, const QStringList& lakes)
{
    // Clearing first lets the explicit rowids below start again at 1 without clashing. It also
    // lets one test call fill a second time to replace the rows while the window is open.
    env.clearTable(QStringLiteral("Patterns"));
    for (int i = 0; i < lakes.size(); ++i) {
        QSqlQuery q(env.database.connection());
        q.prepare(QStringLiteral("INSERT INTO Patterns (rowid, Lake, Month) VALUES (?, ?, 'May')"));
        // Rowids follow list position, so {"A", "B", "C"} gets rowids 1, 2 and 3. A row added
        // later then gets rowid 4, which is SQLite's next rowid after the largest.
        q.addBindValue(i + 1);
        q.addBindValue(lakes.at(i));
        ASSERT_TRUE(q.exec());
    }
}

struct Patterns
{
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function returning void
    // and cannot be used in a constructor. If the window did not open, the later lookups would run
    // on a null pointer.
    explicit Patterns(TestEnv& env) : env(env)
    {
        env.windows.registerFactory(kPatterns, makePatternsWindow);
        window = qobject_cast<PatternsWindow*>(env.windows.show(kPatterns));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        data = window->findChild<DataSource*>(QStringLiteral("Data1"));
        lake = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
        frame = window->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    }

    // Clicks the Toolbar1 button whose action key is given, such as "New" or "Save".
    void command(const char* key) const { clickToolbar(window, kToolbar, QString::fromLatin1(key)); }
    void move(const char* name) const
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    // The drop-downs are named Combo1 to Combo8, so combo(1) is the month box.
    QComboBox* combo(int i) const { return window->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i)); }
    // Reads the Lake field of the data source's current row, which can differ from what the lake
    // box shows while editing.
    QString current() const { return data->value(QStringLiteral("Lake")); }
    bool editing() const { return window->records()->isEditing(); }

    TestEnv& env;
    PatternsWindow* window = nullptr;
    DataSource* data = nullptr;
    QLineEdit* lake = nullptr;
    QGroupBox* frame = nullptr;
};

// Every box the window locks while browsing, listed in the order that the tab test expects.
const char* const kBoxes[] = {"Text1",  "Combo1", "Combo2", "Combo3", "Combo4", "Combo5",
                              "Combo6", "Combo7", "Combo8", "Text2",  "Text3"};

// In browse state the commands are on, Undo and Save are off, the frame is enabled and every box
// is locked. Editing reverses each of these, and the window's records must also report editing.
// Each key or name is streamed into the failure message so that the broken control is named.
void expectState(const Patterns& p, bool editing)
{
    for (const char* key : {"New", "Edit", "Delete", "Print", "Help", "Exit"})
        EXPECT_EQ(p.window->toolbar()->action(QString::fromLatin1(key))->isEnabled(), !editing) << key;
    for (const char* key : {"Undo", "Save"})
        EXPECT_EQ(p.window->toolbar()->action(QString::fromLatin1(key))->isEnabled(), editing) << key;
    EXPECT_EQ(p.frame->isEnabled(), !editing);
    for (const char* name : kBoxes)
        EXPECT_EQ(isBoxLocked(p.window->findChild<QWidget*>(QLatin1String(name))), !editing) << name;
    EXPECT_EQ(p.editing(), editing);
}

QString caption(int count)
{
    // The count has two leading spaces before it, so caption(3) is "  3 Fishing Patterns Saved".
    return QStringLiteral("  %1 Fishing Patterns Saved").arg(count);
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

TEST(PatternsWindow, OpensOnTheFirstRowWithTheCountCaptionAndEverythingLocked)
{
    TestEnv env;
    fill(env, {"Kentucky Lake", "Lake Barkley", "Dale Hollow"});
    Patterns p(env);
    EXPECT_EQ(p.window->windowTitle(), caption(3));
    EXPECT_EQ(p.lake->text(), QStringLiteral("Kentucky Lake"));
    EXPECT_EQ(p.combo(1)->currentText(), QStringLiteral("May"));
    EXPECT_EQ(p.frame->title(), QStringLiteral("Select a Pattern"));
    expectState(p, false);

    // The toolbar by position, separators counted.
    KeyedToolbar* bar = p.window->toolbar();
    // The toolbar has ten positions counted from 1, with separators at 1 and 7, so the buttons sit
    // at 2 to 6 and 8 to 10.
    ASSERT_EQ(bar->size(), 10);
    EXPECT_TRUE(bar->button(1)->isSeparator());
    EXPECT_TRUE(bar->button(7)->isSeparator());
    const std::tuple<int, const char*, const char*, const char*> buttons[] = {
        {2, "New", "New", "Add a new Pattern"},         {3, "Edit", "Edit", "Edit this Pattern"},
        {4, "Undo", "Cancel", "Undo any changes"},      {5, "Save", "Save", "Save the changes"},
        {6, "Delete", "Delete", "Delete this Pattern"}, {8, "Print", "Print", "Show Print Preview"},
        {9, "Help", "Help", "Show Help for this"},      {10, "Exit", "Exit", "Exit"}};
    for (const auto& [position, key, text, tip] : buttons) {
        // The action data holds the key the tests click by, which can differ from the shown text;
        // Undo is shown as Cancel.
        EXPECT_EQ(bar->button(position)->data().toString(), QString::fromLatin1(key));
        EXPECT_EQ(bar->button(position)->text(), QString::fromLatin1(text));
        EXPECT_EQ(bar->button(position)->toolTip(), QString::fromLatin1(tip));
    }
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(PatternsWindow, TabGoesThroughTheBoxesInTheirOrder)
{
    TestEnv env;
    Patterns p(env);
    EXPECT_EQ(QApplication::focusWidget(), p.lake);
    QStringList order;
    // One Tab per box, recording the focused box before each press, so the eleventh name is read
    // before the last Tab.
    for (int i = 0; i < 11; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // A drop-down's line edit stands for the drop-down.
        if (focus && focus->parentWidget() && qobject_cast<QComboBox*>(focus->parentWidget()))
            focus = focus->parentWidget();
        order << (focus ? focus->objectName() : QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"Text1", "Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "Combo6", "Combo7",
                                  "Combo8", "Text2", "Text3"}));
}

TEST(PatternsWindow, DropDownsOfferTheirListsInOrder)
{
    TestEnv env;
    Patterns p(env);
    const std::pair<int, QStringList> expected[] = {
        {1,
         {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
          "December"}},
        {2, lists::airTemp()},
        {3,
         {"Crankbait", "Zara Spook", "Popper", "Buzz Bait", "Spinnerbait", "Texas Rig Worm", "Carolina Rig",
          "Jig n Pig", "Floating Worm", "Rattle Trap"}},
        {4, lists::structure()},
        {5, {"Full Moon", "Half Moon", "Quarter Moon", "Dark Moon"}},
        {6, lists::waterTemp()},
        {7, {"Red", "Blue", "Brown", "Green", "Black", "White", "Yellow", "Shad", "Purple"}},
        {8, lists::depth()}};
    for (const auto& [i, items] : expected) {
        EXPECT_EQ(itemsOf(p.combo(i)), items) << "Combo" << i;
        EXPECT_TRUE(p.combo(i)->isEditable());
    }
    // Pins the sizes of the shared lists, which the loop above only compares against themselves.
    EXPECT_EQ(lists::airTemp().size(), 9);
    EXPECT_EQ(lists::waterTemp().size(), 7);
    EXPECT_EQ(lists::structure().size(), 11);
    EXPECT_EQ(lists::depth().size(), 4);
}

TEST(PatternsWindow, SaveAfterNewMakesTheNewRowCurrentAndCountsIt)
{
    TestEnv env;
    fill(env, {"A", "B", "C"});
    Patterns p(env);
    // Starting on the second row shows that Save moves to the new row instead of back to where New
    // was pressed.
    p.move("cmdNext");
    p.command("New");
    expectState(p, true);
    EXPECT_TRUE(p.lake->hasFocus());
    EXPECT_TRUE(p.lake->text().isEmpty());
    QTest::keyClicks(p.lake, QStringLiteral("Norris Lake"));
    // Queues the reply for the next message box; it has to be set before the command that shows
    // the box.
    env.messages.expectOk();
    p.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(p.current(), QStringLiteral("Norris Lake"));
    // The new row is rowid 4, after the three rows that fill made.
    EXPECT_EQ(p.data->bookmark(), 4);
    EXPECT_EQ(p.window->windowTitle(), caption(4));
    expectState(p, false);
}

TEST(PatternsWindow, EditThenSaveKeepsTheRowAndTheCount)
{
    TestEnv env;
    fill(env, {"A", "B", "C"});
    Patterns p(env);
    p.move("cmdNext");
    p.command("Edit");
    EXPECT_TRUE(p.lake->hasFocus());
    p.lake->setText(QStringLiteral("B2"));
    env.messages.expectOk();
    p.command("Save");
    // Only rowid 2 changed, and the window stays on it with the count unchanged.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Patterns"), 2, QStringLiteral("Lake")), QStringLiteral("B2"));
    EXPECT_EQ(p.data->bookmark(), 2);
    EXPECT_EQ(p.window->windowTitle(), caption(3));
}

TEST(PatternsWindow, LakeCheckRefusesOnlyAnExactlyEmptyLake)
{
    TestEnv env;
    fill(env, {"A"});
    Patterns p(env);
    p.command("New");
    env.messages.expectOk();
    p.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter a Lake or click Cancel."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_TRUE(p.lake->hasFocus());
    expectState(p, true);
    EXPECT_EQ(env.count(QStringLiteral("Patterns")), 1);

    // A single space passes the check and is stored as typed, so only a completely empty lake is
    // refused.
    QTest::keyClicks(p.lake, QStringLiteral(" "));
    env.messages.expectOk();
    p.command("Save");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Patterns"), 2, QStringLiteral("Lake")), QStringLiteral(" "));
    expectState(p, false);
}

TEST(PatternsWindow, CancelAfterNewWritesNothingAndSaysNothing)
{
    TestEnv env;
    fill(env, {"A", "B"});
    Patterns p(env);
    // From the last row, B, cancelling New returns to B, which shows that the discarded row never
    // reached the table.
    p.move("cmdLast");
    p.command("New");
    QTest::keyClicks(p.lake, QStringLiteral("gone"));
    p.command("Undo");
    EXPECT_EQ(env.count(QStringLiteral("Patterns")), 2);
    EXPECT_EQ(p.current(), QStringLiteral("B"));
    EXPECT_EQ(env.messages.count(), 0);
    expectState(p, false);
}

TEST(PatternsWindow, EndsAreSaidAndFirstAndLastSayNothing)
{
    TestEnv env;
    fill(env, {"A", "B", "C"});
    Patterns p(env);
    // Back on the first row and Next on the last row each show one message, while First and Last
    // show none, even when repeated; that makes two messages in all.
    env.messages.expectOk();
    p.move("cmdBack");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the first Pattern."));
    EXPECT_EQ(p.current(), QStringLiteral("A"));
    p.move("cmdLast");
    env.messages.expectOk();
    p.move("cmdNext");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last Pattern."));
    EXPECT_EQ(p.current(), QStringLiteral("C"));
    p.move("cmdLast");
    p.move("cmdFirst");
    p.move("cmdFirst");
    EXPECT_EQ(p.current(), QStringLiteral("A"));
    EXPECT_EQ(env.messages.count(), 2);
}

TEST(PatternsWindow, DeleteGuardAndQuestionNamingTheLake)
{
    TestEnv env;
    fill(env, {"Only"});
    Patterns p(env);
    env.messages.expectOk();
    p.command("Delete");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This Pattern can not be deleted.\nYou can edit this Pattern.\n"
                                                       "At least one record has to be present at all times."));
    EXPECT_EQ(env.count(QStringLiteral("Patterns")), 1);

    // Refills the table under the open window; rowid 2 has an empty lake. The question quotes the
    // lake between spaces, so an empty lake gives two spaces before the question mark.
    fill(env, {"A", "", "C", "D"});
    p.move("cmdFirst");
    p.move("cmdNext"); // the row with an empty lake
    // Answering No leaves all four rows in place.
    env.messages.expectNo();
    p.command("Delete");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Are you sure you want to delete this Pattern for  ?"));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Delete Information"));
    EXPECT_EQ(env.count(QStringLiteral("Patterns")), 4);

    // After a Yes, the window moves to the following row, C, and recounts the caption to 3.
    env.messages.expectYes();
    p.command("Delete");
    EXPECT_EQ(p.current(), QStringLiteral("C"));
    EXPECT_EQ(p.window->windowTitle(), caption(3));

    // Deleting the last row, D, moves back to the row before it, C.
    p.move("cmdLast");
    env.messages.expectYes();
    p.command("Delete");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Are you sure you want to delete this Pattern for D ?"));
    EXPECT_EQ(p.current(), QStringLiteral("C"));
    EXPECT_EQ(p.window->windowTitle(), caption(2));
    expectState(p, false);
}

TEST(PatternsWindow, TypedDropDownValuesAreStoredAndShownAsTyped)
{
    TestEnv env;
    fill(env, {"A"});
    Patterns p(env);
    p.command("New");
    QTest::keyClicks(p.lake, QStringLiteral("Center Hill"));
    // None of these values is on its drop-down's list. Each is saved into the matching field in
    // the order of fields below.
    const QStringList typed{"Mayish", "Warm", "Jerkbait", "Ledges", "New Moon", "72", "Chartreuse", "Suspended"};
    for (int i = 1; i <= 8; ++i)
        QTest::keyClicks(p.combo(i)->lineEdit(), typed.at(i - 1));
    env.messages.expectOk();
    p.command("Save");
    const QStringList fields{"Month",      "Air Temp",   "Lure",       "Structure",
                             "Moon Phase", "Water Temp", "Lure Color", "Best Depth"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(env.fieldOf(QStringLiteral("Patterns"), 2, fields.at(i)), typed.at(i));
        EXPECT_EQ(p.combo(i + 1)->currentText(), typed.at(i));
        EXPECT_EQ(p.combo(i + 1)->count(), itemsOf(p.combo(i + 1)).size());
    }
    // Moving away and back again shows the typed values, which proves that they are read back from
    // the stored row.
    p.move("cmdFirst");
    p.move("cmdLast");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.combo(i + 1)->currentText(), typed.at(i));
}

TEST(PatternsWindow, ArrowKeysInADropDownStartFromTheShownValue)
{
    TestEnv env;
    fill(env, {"A"});
    Patterns p(env);
    p.command("Edit");
    // Down steps from the shown value, so May gives June. From an empty month, Down starts at the
    // top and gives January.
    QTest::keyClick(p.combo(1), Qt::Key_Down); // from May
    EXPECT_EQ(p.combo(1)->currentText(), QStringLiteral("June"));
    p.command("Undo");
    p.command("New");
    QTest::keyClick(p.combo(1), Qt::Key_Down); // from an empty month
    EXPECT_EQ(p.combo(1)->currentText(), QStringLiteral("January"));
    p.command("Undo");
}

TEST(PatternsWindow, WhileEditingTheMovesAndTheOtherCommandsDoNothing)
{
    TestEnv env;
    fill(env, {"A", "B"});
    Patterns p(env);
    p.command("Edit");
    // While editing, the moves and the other commands are ignored: the row stays A, the mode stays
    // Editing and no message is shown.
    for (const char* move : {"cmdFirst", "cmdBack", "cmdNext", "cmdLast"})
        p.move(move);
    for (const char* key : {"New", "Edit", "Delete", "Print", "Help", "Exit"})
        p.command(key);
    EXPECT_EQ(p.data->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(p.current(), QStringLiteral("A"));
    EXPECT_EQ(env.messages.count(), 0);
    expectState(p, true);
}

TEST(PatternsWindow, FailedWriteWarnsAndKeepsTheRowPendingWithNoSavedMessage)
{
    TestEnv env;
    fill(env, {"A", "B"});
    Patterns p(env);
    // Makes any UPDATE on Patterns fail with the given error text. The warning includes that text,
    // the edit stays pending with the typed lake kept, and rowid 1 is unchanged.
    refuseWrites(env, QStringLiteral("Patterns"), QStringLiteral("UPDATE"), QStringLiteral("database is locked"));
    p.command("Edit");
    p.lake->setText(QStringLiteral("typed"));
    env.messages.expectOk();
    p.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The Pattern could not be saved.")));
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("database is locked")));
    expectState(p, true);
    EXPECT_EQ(p.lake->text(), QStringLiteral("typed"));
    EXPECT_EQ(p.window->windowTitle(), caption(2));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Patterns"), 1, QStringLiteral("Lake")), QStringLiteral("A"));
}

TEST(PatternsWindow, WriteLockedByAnotherProgramWarnsAndKeepsTheRowPending)
{
    TestEnv env;
    fill(env, {"A", "B"});
    Patterns p(env);
    // Another program holds the file's write lock.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other program"));
    other.setDatabaseName(env.databasePath());
    ASSERT_TRUE(other.open());
    {
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        p.command("New");
        QTest::keyClicks(p.lake, QStringLiteral("Percy Priest"));
        env.messages.expectOk();
        p.command("Save");
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_NE(env.messages.last().text, QStringLiteral("Changes have been Saved."));
        expectState(p, true);
        // The failed insert leaves the window in Adding mode, so pressing Save again after the
        // lock is released retries the same new row.
        EXPECT_EQ(p.data->editMode(), DataSource::EditMode::Adding);
        EXPECT_EQ(p.lake->text(), QStringLiteral("Percy Priest"));
        ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    }
    other.close();
    // The handle is dropped before removeDatabase because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other program"));

    env.messages.expectOk();
    p.command("Save");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(p.current(), QStringLiteral("Percy Priest"));
    // The retried insert went through, so the count rises from 2 to 3.
    EXPECT_EQ(p.window->windowTitle(), caption(3));
}

TEST(PatternsWindow, FailedDeleteWarnsAndDoesNotMoveOrRecount)
{
    TestEnv env;
    fill(env, {"A", "B", "C"});
    Patterns p(env);
    p.move("cmdNext");
    refuseWrites(env, QStringLiteral("Patterns"), QStringLiteral("DELETE"), QStringLiteral("locked"));
    // Two replies are queued: Yes for the delete question, then Ok for the failure warning, which
    // makes two messages.
    env.messages.expectYes();
    env.messages.expectOk();
    p.command("Delete");
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("This Pattern could not be deleted.")));
    EXPECT_EQ(p.current(), QStringLiteral("B"));
    EXPECT_EQ(p.window->windowTitle(), caption(3));
}

TEST(PatternsWindow, ActivationRewritesTheCaption)
{
    TestEnv env;
    fill(env, {"A"});
    Patterns p(env);
    // Adds a row without the window knowing. comeBack with false leaves the caption at the old
    // count, and with true the window recounts to 2.
    env.exec(QStringLiteral("INSERT INTO Patterns (Lake) VALUES ('elsewhere')"));
    comeBack(env, p.window, false);
    EXPECT_EQ(p.window->windowTitle(), caption(1));
    comeBack(env, p.window, true);
    EXPECT_EQ(p.window->windowTitle(), caption(2));
}

TEST(PatternsWindow, PrintAndHelp)
{
    TestEnv env;
    // The report and help services point at local objects only for this test and are reset before
    // those objects go out of scope.
    installShipped(env);
    Patterns p(env);
    ReportComponent report(env.messages, env.databasePath(), p.window);
    HelpDialog help(env.messages);
    help.setHelpFile(env.services.file(QStringLiteral("trelby.hlp")));
    env.services.report = &report;
    env.services.help = &help;
    p.command("Print");
    // Print previews the shipped patterns report once.
    EXPECT_EQ(report.reportFileName(), env.services.file(QStringLiteral("patterns.rpt")));
    EXPECT_EQ(report.previews().size(), 1);
    p.command("Help");
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(help.window()->currentTopic(), QStringLiteral("3000"));
    env.services.report = nullptr;
    env.services.help = nullptr;
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(PatternsWindow, ExitAndTheCloseBoxShowTheMainWindowAgain)
{
    TestEnv env;
    fill(env, {"A", "B"});
    // A hidden main window lets the test see that Exit and the close box both show it again.
    QWidget* main = addHiddenMainWindow(env);
    {
        Patterns p(env);
        QPointer<PatternsWindow> alive(p.window);
        p.command("Exit");
        processDeletes();
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(main->isVisible());
    }
    // Hidden again so that the second case proves the close box shows it by itself.
    main->hide();
    Patterns p(env);
    QPointer<PatternsWindow> alive(p.window);
    p.move("cmdLast");
    p.command("New");
    QTest::keyClicks(p.lake, QStringLiteral("never"));
    // Closing during a pending New deletes the window, writes nothing and asks nothing, so the
    // table still holds two rows.
    p.window->close();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(env.count(QStringLiteral("Patterns")), 2);
    EXPECT_EQ(env.messages.count(), 0);

    // A reopened window starts on the first row in browse state, with nothing carried over from
    // the discarded edit.
    Patterns again(env);
    EXPECT_EQ(again.current(), QStringLiteral("A"));
    expectState(again, false);
}

} // namespace
