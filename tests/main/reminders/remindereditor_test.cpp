/*
 * Tests the reminder editor window the way a user drives it, through a test environment that
 * supplies the Reminder table, the window registry and scripted message boxes. Each test seeds the
 * table with fillReminders, opens the editor through the Editor helper, and then clicks buttons or
 * types with QTest. It then checks widget states, row counts, the current record and the text of
 * every message box. Parameterized suites cover the state after each command, navigation and
 * deletion. Standalone tests cover focus, failed writes, closing, activation and
 * newReminderOnDate. Answers to message boxes are queued on env.messages before the click that
 * raises them.
 */
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "platform/datetext.h"
#include "data/recordwindow.h"
#include "main/reminders/remindereditor.h"
#include "testenv.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// The editor is shown by this name. The list name is only looked up, to check that a failed save
// opened or refreshed no list window.
const QString kEditor = QStringLiteral("frmAddreminder");
const QString kList = QStringLiteral("frmReminder");

// Reminders r1..rN with rowids 1..N dated 2026-01-01, 2026-01-02...
void fillReminders(TestEnv& env, int rows)
{
    // Clearing first frees rowids 1..N, so the count starts at exactly rows. For rows = 3 this
    // gives rowids 1, 2, 3 with texts r1, r2, r3 and dates 2026-01-01 to 2026-01-03. The second
    // arg pads the day to two digits, so 3 becomes "03".
    env.clearTable(QStringLiteral("Reminder"));
    for (int i = 1; i <= rows; ++i)
        env.exec(QStringLiteral("INSERT INTO Reminder (rowid, Date, Reminder) VALUES (%1, '2026-01-%2', 'r%1')")
                     .arg(i)
                     .arg(i, 2, 10, QLatin1Char('0')));
}

// Each Editor construction calls this again, including the reopen after a close, so the registry
// can build either window by name.
void registerReminderWindows(TestEnv& env)
{
    env.windows.registerFactory(kEditor, makeReminderEditor);
    env.windows.registerFactory(kList, makeReminderList);
}

// Flushes pending DeferredDelete events, so a window scheduled for deletion on close is really
// gone before a test checks the registry or a QPointer.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The reminder editor as a user meets it: shown through the registry, its controls by name.
struct Editor
{
    // Shows the editor through the registry and waits until it is active, so later key clicks
    // reach it. Controls are found by object name, and a pointer stays null if no child has that
    // name.
    explicit Editor(TestEnv& env) : env(env)
    {
        registerReminderWindows(env);
        window = qobject_cast<ReminderEditor*>(env.windows.show(kEditor));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        data = window->findChild<DataSource*>(QStringLiteral("Data1"));
        text = window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        date = window->findChild<DateBox*>(QStringLiteral("DTPicker1"));
        count = window->findChild<QLabel*>(QStringLiteral("Label1"));
        notice = window->findChild<QLabel*>(QStringLiteral("Label4"));
        frame = window->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    }

    // Looks the button up on every call and reports the requested name if it is absent.
    QPushButton* button(const char* name) const
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // A real mouse click goes through Qt's enabled check, so clicking a disabled button does
    // nothing; the editing-lock test relies on this.
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Reads the Reminder field from the data source rather than the text box, so the stored record
    // can be told apart from what is typed.
    QString current() const { return data->value(QStringLiteral("Reminder")); }
    // Editing is taken from the window's record controller, not inferred from the buttons, so the
    // state table checks both.
    bool editing() const { return window->records()->isEditing(); }

    TestEnv& env;
    ReminderEditor* window = nullptr;
    DataSource* data = nullptr;
    QPlainTextEdit* text = nullptr;
    DateBox* date = nullptr;
    QLabel* count = nullptr;
    QLabel* notice = nullptr;
    QGroupBox* frame = nullptr;
};

// Together these two arrays hold all ten buttons. The first set is enabled only while browsing,
// the second only while editing.
const char* const kBrowseOnly[] = {"cmdAdd",   "cmdEdit", "cmdDelete", "cmdClose",
                                   "cmdFirst", "cmdBack", "cmdNext",   "cmdLast"};
const char* const kEditingOnly[] = {"cmdUndo", "cmdSave"};

// Every control of the state table in the state it should have.
void expectState(const Editor& e, bool editing)
{
    // In browse, every browse button and the frame are enabled, Undo and Save are disabled, the
    // date is disabled, the text is read-only and the notice is hidden; editing flips each of
    // these. isHidden is used so the notice check does not depend on whether the parent window is
    // visible.
    for (const char* name : kBrowseOnly)
        EXPECT_EQ(e.button(name)->isEnabled(), !editing) << name;
    for (const char* name : kEditingOnly)
        EXPECT_EQ(e.button(name)->isEnabled(), editing) << name;
    EXPECT_EQ(e.frame->isEnabled(), !editing);
    EXPECT_EQ(e.date->isEnabled(), editing);
    EXPECT_EQ(e.text->isReadOnly(), !editing);
    EXPECT_EQ(!e.notice->isHidden(), editing);
    EXPECT_EQ(e.editing(), editing);
}

// ---- states after each command ----

struct StateCase
{
    const char* name;
    std::vector<const char*> steps; // button names, "type" types "x", "clear" empties the box
    int boxes;                      // message boxes to answer
    bool editing;
    int countAfter;       // rows in the table after the steps (3 at the start)
    const char* current;  // the reminder current after the steps
    const char* lastText; // text of the last box, or ""
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReminderStates : public ::testing::TestWithParam<StateCase>
{
};

TEST_P(ReminderStates, ControlsFollowTheState)
{
    const StateCase& c = GetParam();
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    // Starting on r2 rather than r1 makes Cancel visibly return to the prior row instead of merely
    // landing on the first one.
    e.click("cmdNext"); // r2 current before the commands
    // Queues exactly c.boxes OK answers; the count check below proves no extra box appeared.
    env.messages.expectOk(c.boxes);
    for (const char* step : c.steps) {
        // "type" sends real key clicks so the box's change signals fire as for a user. "clear"
        // empties the box directly, which is only meaningful once editing has made it writable.
        if (QLatin1String(step) == QLatin1String("type"))
            QTest::keyClicks(e.text, QStringLiteral("x"));
        else if (QLatin1String(step) == QLatin1String("clear"))
            e.text->clear();
        else
            e.click(step);
    }
    expectState(e, c.editing);
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), c.countAfter);
    EXPECT_EQ(e.count->text(), QString::number(c.countAfter) + QStringLiteral(" Reminders are saved."));
    // While a row is pending, the data source's value is not compared, so the editing cases carry
    // "" here.
    if (!e.editing()) {
        EXPECT_EQ(e.current(), QString::fromLatin1(c.current));
    }
    EXPECT_EQ(env.messages.count(), c.boxes);
    // lastText is only meaningful when at least one box was expected.
    if (c.boxes > 0) {
        EXPECT_EQ(env.messages.last().text, QString::fromLatin1(c.lastText));
    }
}

// EditSave example: Edit on r2 selects the whole text, so typing "x" replaces "r2" and the saved
// current becomes "x" with still 3 rows. NewSave adds a fourth row. Both refused cases show one
// warning and stay editing with 3 rows, because the text is empty either from the start or after
// "clear".
INSTANTIATE_TEST_SUITE_P(
    Commands, ReminderStates,
    ::testing::Values(
        StateCase{"Open", {}, 0, false, 3, "r2", ""}, StateCase{"New", {"cmdAdd"}, 0, true, 3, "", ""},
        StateCase{"Edit", {"cmdEdit"}, 0, true, 3, "", ""},
        StateCase{"NewSave", {"cmdAdd", "type", "cmdSave"}, 1, false, 4, "x", "Information has been Saved !"},
        StateCase{"NewCancel", {"cmdAdd", "type", "cmdUndo"}, 0, false, 3, "r2", ""},
        StateCase{"EditSave", {"cmdEdit", "type", "cmdSave"}, 1, false, 3, "x", "Information has been Saved !"},
        StateCase{"EditCancel", {"cmdEdit", "type", "cmdUndo"}, 0, false, 3, "r2", ""},
        StateCase{
            "EmptySaveRefused", {"cmdAdd", "cmdSave"}, 1, true, 3, "", "Please enter a Reminder or click Cancel."},
        StateCase{"EditEmptiedRefused",
                  {"cmdEdit", "clear", "cmdSave"},
                  1,
                  true,
                  3,
                  "",
                  "Please enter a Reminder or click Cancel."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReminderEditor, OpensInBrowseOnFirstRowWithItsLayout)
{
    TestEnv env;
    // Twelve rows check that the count label takes the real total, while the editor still opens on
    // r1 dated 2026-01-01.
    fillReminders(env, 12);
    Editor e(env);
    EXPECT_EQ(e.window->windowTitle(), QStringLiteral("Add or Edit a Reminder"));
    EXPECT_EQ(e.count->text(), QStringLiteral("12 Reminders are saved."));
    EXPECT_EQ(e.text->toPlainText(), QStringLiteral("r1"));
    EXPECT_EQ(e.date->date(), QDate(2026, 1, 1));
    EXPECT_EQ(e.notice->text(), QStringLiteral("  Click Cancel or Save before you can exit. "));
    EXPECT_EQ(e.frame->title(), QStringLiteral("Select a Reminder"));
    // An ampersand marks the mnemonic letter, so the captions are compared including it.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdAdd", "&New"},       {"cmdEdit", "&Edit"},   {"cmdUndo", "C&ancel"}, {"cmdSave", "&Save"},
        {"cmdDelete", "&Delete"}, {"cmdClose", "&Close"}, {"cmdFirst", "First"},  {"cmdBack", "Back"},
        {"cmdNext", "Next"},      {"cmdLast", "Last"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(e.button(name)->text(), QString::fromLatin1(caption)) << name;
    EXPECT_EQ(e.text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    expectState(e, false);
}

TEST(ReminderEditor, WhileEditingCloseNewEditDeleteAndMovesDoNothing)
{
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    // The QPointer turns null if cmdClose destroyed the window; processDeletes flushes any such
    // deletion before the assert.
    QPointer<ReminderEditor> alive(e.window);
    e.click("cmdAdd");
    QTest::keyClicks(e.text, QStringLiteral("typed"));
    // During editing all these buttons are disabled, so these clicks must change nothing: no box,
    // no move, no write, and the typed text stays.
    for (const char* name : kBrowseOnly)
        e.click(name);
    processDeletes();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(e.editing());
    EXPECT_EQ(e.text->toPlainText(), QStringLiteral("typed"));
    EXPECT_EQ(e.data->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
}

// ---- moves ----

struct MoveCase
{
    const char* name;
    std::vector<const char*> moves;
    const char* current;
    const char* notice; // shown once, or ""
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReminderMoves : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(ReminderMoves, MovesAndEndNotices)
{
    const MoveCase& c = GetParam();
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    // Cases with a notice queue one OK answer; those without expect no box at all.
    const bool notice = *c.notice != '\0';
    if (notice)
        env.messages.expectOk();
    for (const char* move : c.moves)
        e.click(move);
    EXPECT_EQ(e.current(), QString::fromLatin1(c.current));
    EXPECT_EQ(e.text->toPlainText(), QString::fromLatin1(c.current));
    // Every box is checked for its exact text, the Information icon and the Quorvik title.
    ASSERT_EQ(env.messages.count(), notice ? 1 : 0);
    if (notice) {
        EXPECT_EQ(env.messages.last().text, QString::fromLatin1(c.notice));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    }
}

// NextOnLast example: Last moves to r3, then Next has no further row, so r3 stays current and the
// last-reminder notice is shown once.
INSTANTIATE_TEST_SUITE_P(
    Navigation, ReminderMoves,
    ::testing::Values(MoveCase{"BackOnFirst", {"cmdBack"}, "r1", "This is the first Reminder."},
                      MoveCase{"NextOnLast", {"cmdLast", "cmdNext"}, "r3", "This is the last Reminder."},
                      MoveCase{"Next", {"cmdNext"}, "r2", ""}, MoveCase{"Last", {"cmdLast"}, "r3", ""},
                      MoveCase{"LastThenFirst", {"cmdLast", "cmdFirst"}, "r1", ""},
                      MoveCase{"LastThenBack", {"cmdLast", "cmdBack"}, "r2", ""},
                      MoveCase{"FirstOnFirst", {"cmdFirst"}, "r1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- delete ----

struct DeleteCase
{
    const char* name;
    int rows;
    int movesNext; // Next presses before Delete
    MsgAnswer answer;
    // True when the table holds a single row, so Delete shows the warning instead of the Yes/No
    // question.
    bool guard;
    const char* current;
    int countAfter;
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReminderDelete : public ::testing::TestWithParam<DeleteCase>
{
};

TEST_P(ReminderDelete, GuardQuestionAndFollowingRow)
{
    const DeleteCase& c = GetParam();
    TestEnv env;
    fillReminders(env, c.rows);
    Editor e(env);
    for (int i = 0; i < c.movesNext; ++i)
        e.click("cmdNext");
    // The guard warning is answered with Ok. Otherwise the question gets the case's answer, and No
    // must leave all rows in place.
    env.messages.expect(c.guard ? MsgAnswer::Ok : c.answer);
    e.click("cmdDelete");
    ASSERT_EQ(env.messages.count(), 1);
    const auto& box = env.messages.last();
    if (c.guard) {
        EXPECT_EQ(box.text, QStringLiteral("This Reminder can not be deleted.\nYou can edit this Reminder.\n"
                                           "At least one record has to be present at all times."));
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Quorvik"));
    } else {
        EXPECT_EQ(box.text, QStringLiteral("Are you sure you want to delete this Reminder?"));
        EXPECT_EQ(box.icon, MsgIcon::Question);
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
        EXPECT_EQ(box.title, QStringLiteral("Delete Information"));
    }
    EXPECT_EQ(e.current(), QString::fromLatin1(c.current));
    EXPECT_EQ(e.text->toPlainText(), QString::fromLatin1(c.current));
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), c.countAfter);
    EXPECT_EQ(e.count->text(), QString::number(c.countAfter) + QStringLiteral(" Reminders are saved."));
    // After a delete or a refusal, the editor must be back in browse.
    expectState(e, false);
}

// MiddleGivesNext: 3 rows, one Next to r2, Yes deletes it, r3 becomes current and 2 rows remain.
// LastGivesNewLast: two Nexts reach r3; deleting it leaves r2, the new last row.
INSTANTIATE_TEST_SUITE_P(Delete, ReminderDelete,
                         ::testing::Values(DeleteCase{"OneRowGuarded", 1, 0, MsgAnswer::Ok, true, "r1", 1},
                                           DeleteCase{"MiddleGivesNext", 3, 1, MsgAnswer::Yes, false, "r3", 2},
                                           DeleteCase{"FirstGivesNext", 3, 0, MsgAnswer::Yes, false, "r2", 2},
                                           DeleteCase{"LastGivesNewLast", 3, 2, MsgAnswer::Yes, false, "r2", 2},
                                           DeleteCase{"NoKeepsAll", 3, 1, MsgAnswer::No, false, "r2", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-row guard blocks only Delete; Edit and Save still work on that row.
TEST(ReminderEditor, SingleRowCanStillBeEditedAndSaved)
{
    TestEnv env;
    fillReminders(env, 1);
    Editor e(env);
    e.click("cmdEdit");
    // Edit selects the whole text, so Ctrl+End first moves the cursor to the end, and the typed "
    // more" is appended rather than replacing "r1".
    QTest::keyClick(e.text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e.text, QStringLiteral(" more"));
    env.messages.expectOk();
    e.click("cmdSave");
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Reminder")), QStringLiteral("r1 more"));
    expectState(e, false);
}

// ---- save and cancel ----

TEST(ReminderEditor, EmptyKeyRefusedWithFocusThenOneBlankIsSaved)
{
    TestEnv env;
    fillReminders(env, 2);
    Editor e(env);
    e.click("cmdAdd");
    // New puts the focus in the text box.
    EXPECT_EQ(e.window->focusWidget(), e.text);
    e.button("cmdSave")->setFocus(); // the user's click moved the focus away
    env.messages.expectOk();
    e.click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter a Reminder or click Cancel."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    // After the refusal the focus is put back into the text box, and the new row stays pending and
    // unwritten.
    EXPECT_EQ(e.window->focusWidget(), e.text);
    EXPECT_TRUE(e.data->isPending());
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 2);

    // A single space passes the empty check: it is saved as the third row, becomes current with
    // bookmark 3, and the count reads 3.
    QTest::keyClick(e.text, Qt::Key_Space);
    env.messages.expectOk();
    e.click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been Saved !"));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Information Saved"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
    EXPECT_EQ(e.current(), QStringLiteral(" "));
    EXPECT_EQ(e.data->bookmark(), 3);
    EXPECT_EQ(e.count->text(), QStringLiteral("3 Reminders are saved."));
}

TEST(ReminderEditor, NewIsDatedTodayAndSavedRowBecomesCurrent)
{
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    e.click("cmdNext");
    e.click("cmdAdd");
    // A new row defaults to today's date and an empty text, even though r2 was current.
    EXPECT_EQ(e.date->date(), QDate::currentDate());
    EXPECT_TRUE(e.text->toPlainText().isEmpty());
    QTest::keyClicks(e.text, QStringLiteral("call the marina"));
    env.messages.expectOk();
    e.click("cmdSave");
    EXPECT_EQ(e.current(), QStringLiteral("call the marina"));
    // The saved row becomes current at bookmark 4, and its Date column holds today in storeDate's
    // stored form.
    EXPECT_EQ(e.data->bookmark(), 4);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 4, QStringLiteral("Date")), storeDate(QDate::currentDate()));
    EXPECT_EQ(e.count->text(), QStringLiteral("4 Reminders are saved."));
    // The new row is the last one: Next says so.
    env.messages.expectOk();
    e.click("cmdNext");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last Reminder."));
}

TEST(ReminderEditor, EditSelectsWholeTextAndCancelClearsSelection)
{
    TestEnv env;
    fillReminders(env, 2);
    // A two-line text shows that Edit selects across line breaks too.
    env.exec(QStringLiteral("UPDATE Reminder SET Reminder = 'line one\nline two' WHERE rowid = 1"));
    Editor e(env);
    e.click("cmdEdit");
    EXPECT_EQ(e.window->focusWidget(), e.text);
    const QTextCursor selected = e.text->textCursor();
    EXPECT_EQ(selected.selectionStart(), 0);
    EXPECT_EQ(selected.selectionEnd(), e.text->toPlainText().size());
    // QTextCursor::selectedText puts U+2029 where the newline was, so only the lengths are
    // compared, not the strings.
    EXPECT_EQ(selected.selectedText().size(), QStringLiteral("line one\nline two").size());
    QTest::keyClicks(e.text, QStringLiteral("replaced"));
    // Cancel drops "replaced", restores the stored two lines, removes the selection and leaves the
    // stored field untouched.
    e.click("cmdUndo");
    EXPECT_FALSE(e.text->textCursor().hasSelection());
    EXPECT_EQ(e.text->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 1, QStringLiteral("Reminder")),
              QStringLiteral("line one\nline two"));
}

TEST(ReminderEditor, CancelAfterNewShowsThePriorRowAndStoredDate)
{
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    e.click("cmdLast");
    e.click("cmdAdd");
    QTest::keyClicks(e.text, QStringLiteral("dropped"));
    // Changing the date as well shows that Cancel restores both the text and the date from the
    // prior row: r3, dated 2026-01-03.
    e.date->setDate(QDate(2030, 5, 5));
    e.click("cmdUndo");
    EXPECT_EQ(e.text->toPlainText(), QStringLiteral("r3"));
    EXPECT_EQ(e.date->date(), QDate(2026, 1, 3));
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
    EXPECT_EQ(e.count->text(), QStringLiteral("3 Reminders are saved."));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(ReminderEditor, FailedWriteIsReportedAndKeepsTheRowPending)
{
    TestEnv env;
    fillReminders(env, 2);
    Editor e(env);
    // SQLite's RAISE(ABORT) makes every insert fail with the given message, which the editor's
    // warning must pass on.
    env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Reminder "
                            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    e.click("cmdAdd");
    QTest::keyClicks(e.text, QStringLiteral("keep me"));
    env.messages.expectOk();
    e.click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The Reminder could not be saved.\n")));
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("the disk is full")));
    // A failed write leaves the editor in the Adding state with the typed text, and the table
    // still has 2 rows.
    expectState(e, true);
    EXPECT_EQ(e.data->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(e.text->toPlainText(), QStringLiteral("keep me"));
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 2);
    EXPECT_EQ(env.windows.find(kList), nullptr); // nothing refreshed

    // Once the cause is gone the same row is written.
    env.exec(QStringLiteral("DROP TRIGGER refuse"));
    // The second Save writes the same pending row; no retyping is needed.
    env.messages.expectOk();
    e.click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been Saved !"));
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
    EXPECT_EQ(e.current(), QStringLiteral("keep me"));
    expectState(e, false);
}

TEST(ReminderEditor, FailedDeleteIsReportedAndNothingMoves)
{
    TestEnv env;
    fillReminders(env, 3);
    Editor e(env);
    e.click("cmdNext");
    // Every delete on the table now aborts with "locked".
    env.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON Reminder "
                            "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // The first answer confirms the delete question; the second dismisses the failure warning that
    // follows, hence two boxes.
    env.messages.expectYes();
    env.messages.expectOk();
    e.click("cmdDelete");
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("This Reminder could not be deleted.")));
    // After the failed delete, r2 stays current and all 3 rows remain.
    EXPECT_EQ(e.current(), QStringLiteral("r2"));
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), 3);
}

TEST(ReminderEditor, CloseUnloadsAndTheNextOpeningStartsAfresh)
{
    TestEnv env;
    fillReminders(env, 3);
    {
        Editor e(env);
        e.click("cmdLast");
        e.click("cmdClose");
        processDeletes();
        // Close must really destroy the window, so the registry no longer finds it.
        EXPECT_EQ(env.windows.find(kEditor), nullptr);
    }
    Editor again(env);
    // The reopened window starts on r1 again, not on the r3 the closed one had reached.
    EXPECT_EQ(again.current(), QStringLiteral("r1"));
    expectState(again, false);
}

TEST(ReminderEditor, ActivationRewritesTheCount)
{
    TestEnv env;
    fillReminders(env, 2);
    Editor e(env);
    EXPECT_EQ(e.count->text(), QStringLiteral("2 Reminders are saved."));
    // This row is added behind the editor's back, so only a refresh can bring the label to 3.
    env.exec(QStringLiteral("INSERT INTO Reminder (Date, Reminder) VALUES ('2026-02-01', 'elsewhere')"));
    // Activating another window and then the editor again makes the editor receive a fresh
    // activation, which rewrites the count label.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    e.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.window));
    EXPECT_EQ(e.count->text(), QStringLiteral("3 Reminders are saved."));
}

// ---- new reminder on a date ----

TEST(ReminderEditor, NewReminderOnADateStartsEditingOnThatDay)
{
    TestEnv env;
    fillReminders(env, 2);
    registerReminderWindows(env);
    // The window is fetched from the registry without the Editor helper. newReminderOnDate must
    // itself make it active, as the wait checks.
    auto* editor = qobject_cast<ReminderEditor*>(env.windows.load(kEditor));
    ASSERT_NE(editor, nullptr);
    // Seventeen days ahead keeps the requested date apart from the today default of a plain New.
    const QDate day = QDate::currentDate().addDays(17);
    editor->newReminderOnDate(day);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    Editor e(env);
    // The helper must find the same window instance, not a second one.
    ASSERT_EQ(e.window, editor);
    expectState(e, true);
    EXPECT_EQ(e.date->date(), day);
    EXPECT_EQ(editor->focusWidget(), e.text);
    EXPECT_EQ(e.count->text(), QStringLiteral("2 Reminders are saved."));
    QTest::keyClicks(e.text, QStringLiteral("buy minnows"));
    env.messages.expectOk();
    e.click("cmdSave");
    // The saved row gets rowid 3, after the two seeded rows, and keeps the requested day.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 3, QStringLiteral("Date")), storeDate(day));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Reminder"), 3, QStringLiteral("Reminder")), QStringLiteral("buy minnows"));
}

TEST(ReminderEditor, NewReminderOnADateKeepsARowAlreadyPending)
{
    TestEnv env;
    fillReminders(env, 2);
    Editor e(env);
    e.click("cmdEdit");
    QTest::keyClicks(e.text, QStringLiteral("half typed"));
    const QString typed = e.text->toPlainText();
    // With an edit already pending, the call changes nothing: the typed text, the Editing mode and
    // r1's date 2026-01-01 all stay, and 2031 is not applied.
    e.window->newReminderOnDate(QDate(2031, 3, 3));
    EXPECT_EQ(e.text->toPlainText(), typed);
    EXPECT_EQ(e.data->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(e.date->date(), QDate(2026, 1, 1));
    expectState(e, true);
}

} // namespace
