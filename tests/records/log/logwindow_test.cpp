/*
 * Exercises the fishing log window and its page finder end to end against a TestEnv: each test
 * fills the Diary table, opens the log through the registered window factories, drives it by
 * toolbar commands, access keys, Tab, Return and clicks, then checks widgets, stored rows and the
 * message boxes that env.messages records. Log opens the log window and caches its child widgets
 * by object name, and Finder opens the finder through the log's Find command, so a Finder always
 * needs a live Log first. Answers to message boxes are queued with expectOk, expectYes or expectNo
 * before the command that shows the box. Parameterized suites cover the subject check, focus after
 * commands, finder keys and the line-for-line alignment of the finder's two lists.
 */
#include "../recordtesting.h"

#include "app/windowfactories.h"
#include "data/datalist.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/recordwindow.h"
#include "platform/datetext.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/reportcomponent.h"
#include "records/log/logwindow.h"
#include "records/log/pagefinder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>

using namespace quorvik;
using namespace quorvik::test;

namespace {

// Object names the factories are registered under and the registry finds windows by; kToolbar
// names the toolbar child that clickToolbar and toolButton search inside the log window.
const QString kLog = QStringLiteral("frmDiary");
const QString kFinder = QStringLiteral("frmFinddiary");
const QString kToolbar = QStringLiteral("Toolbar1");

// Pages p1..pN (rowids 1..N) dated 2026-03-01, 2026-03-02...
void fill(TestEnv& env, int pages)
{
    // Clearing first makes the explicit rowids 1..N the only rows, so a second fill on the same
    // env replaces the log instead of adding to it, as the delete test relies on.
    env.clearTable(QStringLiteral("Diary"));
    QSqlQuery q(env.database.connection());
    // One prepared statement serves every row; four positional values are bound per row in column
    // order: rowid, Date, Subject, Page.
    q.prepare(QStringLiteral("INSERT INTO Diary (rowid, Date, Subject, Page) VALUES (?, ?, ?, ?)"));
    for (int i = 1; i <= pages; ++i) {
        q.addBindValue(i);
        // Page i is dated i - 1 days after the first page, so with three pages p3 is two days
        // after p1; storeDate gives the form the Date column is compared in by fieldOf.
        q.addBindValue(storeDate(QDate(2026, 3, 1).addDays(i - 1)));
        q.addBindValue(QStringLiteral("p%1").arg(i));
        q.addBindValue(QStringLiteral("text of page %1").arg(i));
        // An ASSERT inside this void helper ends only fill on failure, not the calling test.
        ASSERT_TRUE(q.exec());
    }
}

// The factories must be registered before windows.show or windows.find can yield a log or finder;
// Log calls this on every construction.
void registerLogWindows(TestEnv& env)
{
    env.windows.registerFactory(kLog, makeLogWindow);
    env.windows.registerFactory(kFinder, makePageFinder);
}

// Opens the log window and caches its children; the cached pointers are only meaningful while that
// window lives, which is why the close test scopes its first Log in a block.
struct Log
{
    explicit Log(TestEnv& env) : env(env)
    {
        registerLogWindows(env);
        // show returns an existing hidden log when there is one, as the closed-log pick test
        // shows; qobject_cast yields null for anything that is not a LogWindow.
        window = qobject_cast<LogWindow*>(env.windows.show(kLog));
        EXPECT_NE(window, nullptr);
        // Waiting for activation lets focus checks and key clicks reach this window rather than
        // another top-level one.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        data = window->findChild<DataSource*>(QStringLiteral("Data1"));
        subject = window->findChild<QLineEdit*>(QStringLiteral("Text2"));
        page = window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
        picker = window->findChild<DateBox*>(QStringLiteral("DTPicker1"));
        dateLabel = window->findChild<QLabel*>(QStringLiteral("Label3"));
    }

    // Presses the toolbar action whose key matches, the same key each button carries in its
    // data().
    void command(const char* key) const { clickToolbar(window, kToolbar, QString::fromLatin1(key)); }
    // Reads the Subject of the data source's current record, not the box, so it reports where the
    // log stands even while the box holds typed, unsaved text.
    QString current() const { return data->value(QStringLiteral("Subject")); }
    // Edit state comes from the window's record controller, which expectState compares with the
    // widgets' look.
    bool editing() const { return window->records()->isEditing(); }

    TestEnv& env;
    LogWindow* window = nullptr;
    DataSource* data = nullptr;
    QLineEdit* subject = nullptr;
    QPlainTextEdit* page = nullptr;
    DateBox* picker = nullptr;
    QLabel* dateLabel = nullptr;
};

// The eleven commands that work only in browse; Cancel and Save are their complement, enabled only
// while editing.
const char* const kBrowseKeys[] = {"New",  "Edit", "Delete", "First", "Back", "Next",
                                   "Last", "Find", "Print",  "Help",  "Exit"};

// Checks the whole browse/edit contract at once: browse means these keys on, Cancel and Save off,
// read-only frameless boxes and a hidden picker; editing flips every one of these, while the date
// label stays visible in both states.
void expectState(const Log& l, bool editing)
{
    for (const char* key : kBrowseKeys)
        EXPECT_EQ(l.window->toolbar()->action(QString::fromLatin1(key))->isEnabled(), !editing) << key;
    for (const char* key : {"Cancel", "Save"})
        EXPECT_EQ(l.window->toolbar()->action(QString::fromLatin1(key))->isEnabled(), editing) << key;
    EXPECT_EQ(l.subject->isReadOnly(), !editing);
    EXPECT_EQ(l.page->isReadOnly(), !editing);
    EXPECT_EQ(l.subject->hasFrame(), editing);
    EXPECT_EQ(l.page->frameShape() != QFrame::NoFrame, editing);
    EXPECT_EQ(l.picker->isVisible(), editing);
    EXPECT_TRUE(l.dateLabel->isVisible());
    EXPECT_EQ(l.editing(), editing);
}

// ---- the fishing log window ----

TEST(LogWindow, OpensOnTheFirstPageInBrowse)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    EXPECT_EQ(l.window->windowTitle(), QStringLiteral("Fishing Log"));
    EXPECT_EQ(l.subject->text(), QStringLiteral("p1"));
    EXPECT_EQ(l.page->toPlainText(), QStringLiteral("text of page 1"));
    EXPECT_EQ(l.dateLabel->text(), displayDate(QStringLiteral("2026-03-01")));
    expectState(l, false);

    KeyedToolbar* bar = l.window->toolbar();
    // Sixteen buttons counted from 1, with separators at 6, 11 and 13, leave thirteen command
    // buttons, one per tuple below.
    ASSERT_EQ(bar->size(), 16);
    for (int separator : {6, 11, 13})
        EXPECT_TRUE(bar->button(separator)->isSeparator()) << separator;
    // Each button has an access key of its own, named in its tool tip.
    const std::tuple<int, const char*, const char*, const char*, const char*> buttons[] = {
        {1, "New", "New", "Add a new page", "Alt+N"},          {2, "Edit", "Edit", "Add to or edit this page", "Alt+E"},
        {3, "Cancel", "Undo", "Cancel the changes", "Alt+U"},  {4, "Save", "Save", "Save changes", "Alt+S"},
        {5, "Delete", "Delete", "Delete this page", "Alt+D"},  {7, "First", "First", "Show the first page", "Alt+F"},
        {8, "Back", "Back", "Move back one page", "Alt+B"},    {9, "Next", "Next", "Show the next page", "Alt+T"},
        {10, "Last", "Last", "Show the last page", "Alt+L"},   {12, "Find", "Find", "Find a page", "Alt+I"},
        {14, "Print", "Print", "Show Print Preview", "Alt+P"}, {15, "Help", "Help", "Show Help for this", "Alt+H"},
        {16, "Exit", "Exit", "Close the Diary", "Alt+X"}};
    // Each tuple gives position, action key, caption, tip and shortcut; the caption can differ
    // from the key (Cancel shows Undo), and the tool tip is the tip with the shortcut in
    // parentheses, e.g. "Save changes (Alt+S)".
    for (const auto& [position, key, text, tip, shortcut] : buttons) {
        EXPECT_EQ(bar->button(position)->data().toString(), QString::fromLatin1(key));
        EXPECT_EQ(bar->button(position)->text(), QString::fromLatin1(text));
        EXPECT_EQ(bar->button(position)->shortcut(), QKeySequence(QString::fromLatin1(shortcut)));
        EXPECT_EQ(bar->button(position)->toolTip(),
                  QStringLiteral("%1 (%2)").arg(QLatin1String(tip), QLatin1String(shortcut)));
    }

    // Locked boxes take no typing.
    QTest::keyClicks(l.subject, QStringLiteral("zz"));
    // The read-only subject ignores the typed "zz" and no box is shown for it.
    EXPECT_EQ(l.subject->text(), QStringLiteral("p1"));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(LogWindow, FocusStartsInTheSubjectAndTabGoesToThePageThenTheToolbar)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    // Focus starts in the subject; the test expects Tab to leave the page box for the toolbar
    // rather than insert a tab character.
    EXPECT_EQ(QApplication::focusWidget(), l.subject);
    QTest::keyClick(l.subject, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), l.page);
    QTest::keyClick(l.page, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), toolButton(l.window, kToolbar, QStringLiteral("New")));
    // The space bar presses the focused button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(l.editing());
    EXPECT_TRUE(l.subject->hasFocus());
}

TEST(LogWindow, NewShowsTheDatePickerWithTodayAndEmptyBorderedBoxes)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    l.command("New");
    expectState(l, true);
    // New sets the picker to today's date, not the date of the page that was shown.
    EXPECT_EQ(l.picker->date(), QDate::currentDate());
    EXPECT_TRUE(l.subject->text().isEmpty());
    EXPECT_TRUE(l.page->toPlainText().isEmpty());
    EXPECT_TRUE(l.subject->hasFocus());
}

TEST(LogWindow, SaveAfterNewWritesThePageAndShowsThePageBefore)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    // Moving to p2 first shows that after saving a new page the log returns to the page shown
    // before New, not to the new row.
    l.command("Next");
    l.command("New");
    QTest::keyClicks(l.subject, QStringLiteral("Stripers at the dam"));
    l.picker->setDate(QDate(2026, 4, 9));
    QTest::keyClicks(l.page, QStringLiteral("Topwater at dawn."));
    // The queued Ok answers the single "saved" box; messages.count counts every box shown in the
    // test.
    env.messages.expectOk();
    l.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been saved."));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Fishing Diary"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    // Three filled rowids make the new row rowid 4.
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 4);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 4, QStringLiteral("Subject")),
              QStringLiteral("Stripers at the dam"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 4, QStringLiteral("Date")), QStringLiteral("2026-04-09"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 4, QStringLiteral("Page")), QStringLiteral("Topwater at dawn."));
    EXPECT_EQ(l.current(), QStringLiteral("p2"));
    expectState(l, false);
    // The new page is reached with the moves.
    l.command("Last");
    EXPECT_EQ(l.current(), QStringLiteral("Stripers at the dam"));
}

TEST(LogWindow, EditShowsTheStoredDateAndSavingANewDateShowsItInTheLabel)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    l.command("Edit");
    expectState(l, true);
    // Edit loads the stored date of p1 into the picker.
    EXPECT_EQ(l.picker->date(), QDate(2026, 3, 1));
    EXPECT_TRUE(l.subject->hasFocus());
    // The picker covers the date label, which stays where it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(l.picker->geometry().left(), l.dateLabel->geometry().left());
    EXPECT_TRUE(l.picker->geometry().contains(l.dateLabel->geometry()));
    l.picker->setDate(QDate(2026, 5, 17));
    env.messages.expectOk();
    l.command("Save");
    // Saving rewrites the Date of rowid 1 and refreshes the label through displayDate, while the
    // log stays on p1.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 1, QStringLiteral("Date")), QStringLiteral("2026-05-17"));
    EXPECT_EQ(l.dateLabel->text(), displayDate(QStringLiteral("2026-05-17")));
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    expectState(l, false);
}

// One case of the subject check: name labels the test instance, subject and page are typed after
// New, saved says whether Save must write the page.
struct SubjectCase
{
    const char* name;
    const char* subject;
    const char* page;
    bool saved;
};

// Lets gtest print the case by its name in failure output instead of its raw bytes.
void PrintTo(const SubjectCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogSubjectCheck : public ::testing::TestWithParam<SubjectCase>
{
};

// Only an exactly empty subject is refused: one blank passes and an empty page passes; a refusal
// shows a warning with its own title, returns focus to the subject, keeps editing and writes
// nothing.
TEST_P(LogSubjectCheck, RefusesOnlyAnExactlyEmptySubject)
{
    const SubjectCase& c = GetParam();
    TestEnv env;
    fill(env, 1);
    Log l(env);
    l.command("New");
    QTest::keyClicks(l.subject, QString::fromLatin1(c.subject));
    QTest::keyClicks(l.page, QString::fromLatin1(c.page));
    env.messages.expectOk();
    l.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    // A saved case lands as rowid 2 after the single filled page.
    if (c.saved) {
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been saved."));
        EXPECT_EQ(env.count(QStringLiteral("Diary")), 2);
        EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 2, QStringLiteral("Subject")), QString::fromLatin1(c.subject));
        expectState(l, false);
    } else {
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter a Subject for this page."));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
        EXPECT_TRUE(l.subject->hasFocus());
        EXPECT_EQ(env.count(QStringLiteral("Diary")), 1);
        expectState(l, true);
    }
}

// The name generator returns each case's name, which gtest requires to be unique and made of
// letters, digits or underscores, as these are.
INSTANTIATE_TEST_SUITE_P(Subjects, LogSubjectCheck,
                         ::testing::Values(SubjectCase{"Empty", "", "a page", false},
                                           SubjectCase{"OneBlank", " ", "a page", true},
                                           SubjectCase{"EmptyPage", "subject", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogWindow, UndoSaysChangesWereNotSavedAndWritesNothing)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    // Both ways into editing are undone in turn; Cancel with nothing typed still shows the "not
    // saved" warning.
    for (const char* start : {"New", "Edit"}) {
        l.command(start);
        env.messages.expectOk();
        l.command("Cancel"); // nothing typed: said all the same
        // Checking that a box was shown first keeps last() from reading an empty list.
        ASSERT_FALSE(env.messages.shown().isEmpty());
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes were not saved."));
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Fishing Diary"));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        expectState(l, false);
    }
    l.command("Edit");
    QTest::keyClicks(l.subject, QStringLiteral(" more"));
    env.messages.expectOk();
    l.command("Cancel");
    // The typed " more" is dropped both from rowid 1 and from the box.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 1, QStringLiteral("Subject")), QStringLiteral("p1"));
    EXPECT_EQ(l.subject->text(), QStringLiteral("p1"));
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 2);
    // Three boxes in all: one per loop pass plus the last Cancel, since the count accumulates over
    // the test.
    EXPECT_EQ(env.messages.count(), 3);
}

TEST(LogWindow, DeleteGuardQuestionAndNeighbours)
{
    TestEnv env;
    fill(env, 1);
    Log l(env);
    env.messages.expectOk();
    // With a single page Delete refuses with a warning, as at least one page must stay.
    l.command("Delete");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This page can not be deleted.\nYou can edit this page.\n"
                                                       "At least one page has to be present at all times."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 1);

    // The table is refilled with four pages while the log is open; First then reads the new rows,
    // and Next stands on p2.
    fill(env, 4);
    l.command("First");
    l.command("Next");
    // Answering No leaves all four rows.
    env.messages.expectNo();
    l.command("Delete");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Are you sure you want to delete this ?"));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Delete Information"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 4);
    env.messages.expectYes();
    l.command("Delete");
    // Deleting p2 shows the following page, p3.
    EXPECT_EQ(l.current(), QStringLiteral("p3"));
    l.command("Last");
    env.messages.expectYes();
    // Deleting the last page, p4, has no following page, so the log shows the one before it, p3
    // again.
    l.command("Delete");
    EXPECT_EQ(l.current(), QStringLiteral("p3"));
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 2);
    // Four boxes: the refusal and three delete questions; a delete that goes through shows no box
    // of its own.
    EXPECT_EQ(env.messages.count(), 4);
}

TEST(LogWindow, EndsOfTheLogAreSaidAndFirstAndLastSayNothing)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    env.messages.expectOk();
    // Back on the first page says so with an information box and stays on p1.
    l.command("Back");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the first page."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    l.command("Last");
    env.messages.expectOk();
    l.command("Next");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last page."));
    EXPECT_EQ(l.current(), QStringLiteral("p3"));
    // First on the first page, a repeated First and Last say nothing, so only the two end boxes
    // are counted.
    l.command("First");
    l.command("First");
    l.command("Last");
    EXPECT_EQ(env.messages.count(), 2);
}

TEST(LogWindow, FailedWriteWarnsAndKeepsThePagePendingWithNoSavedMessage)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    // Makes every INSERT into Diary fail with the given text, which the warning must quote.
    refuseWrites(env, QStringLiteral("Diary"), QStringLiteral("INSERT"), QStringLiteral("the disk is full"));
    l.command("New");
    QTest::keyClicks(l.subject, QStringLiteral("keep me"));
    QTest::keyClicks(l.page, QStringLiteral("a long page"));
    env.messages.expectOk();
    l.command("Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The page could not be saved.")));
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("the disk is full")));
    // After the failed write the page stays pending: still editing, still in Adding mode, typed
    // texts kept, no row written and no "saved" box.
    expectState(l, true);
    EXPECT_EQ(l.data->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(l.subject->text(), QStringLiteral("keep me"));
    EXPECT_EQ(l.page->toPlainText(), QStringLiteral("a long page"));
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 2);

    // Once inserts are allowed again the same pending page saves on a second Save, giving three
    // rows.
    allowWrites(env, QStringLiteral("INSERT"));
    env.messages.expectOk();
    l.command("Save");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been saved."));
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 3);
}

TEST(LogWindow, FailedDeleteWarnsAndDoesNotMove)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    l.command("Next");
    refuseWrites(env, QStringLiteral("Diary"), QStringLiteral("DELETE"), QStringLiteral("locked"));
    // Answers are queued in the order the boxes appear: Yes to the delete question, then Ok to the
    // failure warning.
    env.messages.expectYes();
    env.messages.expectOk();
    l.command("Delete");
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("This page could not be deleted.")));
    // A failed delete leaves the log on p2 with all three rows.
    EXPECT_EQ(l.current(), QStringLiteral("p2"));
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 3);
}

TEST(LogWindow, PrintAndHelp)
{
    TestEnv env;
    installShipped(env);
    Log l(env);
    // Report and help services are local objects plugged into env.services for this test and set
    // back to null before they go out of scope.
    ReportComponent report(env.messages, env.databasePath(), l.window);
    HelpDialog help(env.messages);
    help.setHelpFile(env.services.file(QStringLiteral("trelby.hlp")));
    env.services.report = &report;
    env.services.help = &help;
    l.command("Print");
    // Print sets the report file to log.rpt and opens exactly one preview.
    EXPECT_EQ(report.reportFileName(), env.services.file(QStringLiteral("log.rpt")));
    EXPECT_EQ(report.previews().size(), 1);
    l.command("Help");
    ASSERT_NE(help.window(), nullptr);
    // Help opens the help window at the topic the test expects for the log.
    EXPECT_EQ(help.window()->currentTopic(), QStringLiteral("2200"));
    env.services.report = nullptr;
    env.services.help = nullptr;
    EXPECT_EQ(env.messages.count(), 0);
    // Neither command shows a box or leaves browse.
    expectState(l, false);
}

TEST(LogWindow, ExitShowsTheMainWindowButTheCloseBoxOnlyCloses)
{
    TestEnv env;
    fill(env, 2);
    QWidget* main = addHiddenMainWindow(env); // kept hidden by the gear window, say
    {
        Log l(env);
        QPointer<LogWindow> alive(l.window);
        // Closing is tried while a new page is pending with typed text.
        l.command("New");
        QTest::keyClicks(l.subject, QStringLiteral("never"));
        l.window->close();
        // Runs deferred deletions so the QPointer can see the window has gone.
        processDeletes();
        EXPECT_TRUE(alive.isNull());
        EXPECT_FALSE(main->isVisible());
        // The close box writes nothing, asks nothing and leaves the main window hidden.
        EXPECT_EQ(env.count(QStringLiteral("Diary")), 2);
        EXPECT_EQ(env.messages.count(), 0);
    }
    // A fresh log opens on p1 in browse; the pending page left no trace.
    Log l(env);
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    expectState(l, false);
    QPointer<LogWindow> alive(l.window);
    // Exit, unlike the close box, deletes the log and shows the main window again.
    l.command("Exit");
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(main->isVisible());
}

TEST(LogWindow, WhileEditingEveryButtonButUndoAndSaveIsDead)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    l.command("Edit");
    // Every browse command is pressed while editing; each must do nothing.
    for (const char* key : kBrowseKeys)
        l.command(key);
    // Still editing, no finder opened, the log still registered despite Exit, still on p1 and no
    // box from Delete, Print or Help.
    EXPECT_EQ(l.data->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(env.windows.find(kFinder), nullptr);
    EXPECT_NE(env.windows.find(kLog), nullptr);
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    EXPECT_EQ(env.messages.count(), 0);
    expectState(l, true);
}

// A command run from its focused toolbar button with Enter, as a user who only uses the keyboard runs it.
struct SafeFocusCase
{
    const char* name;
    Qt::Key start; // Alt with it starts editing first; Qt::Key_unknown: none
    const char* command;
    MsgAnswer answer; // to the box the command shows
    // Rows expected at the end: three filled, one more after Save following New, one fewer after
    // Delete.
    int pagesAfter;
};

void PrintTo(const SafeFocusCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogSafeFocus : public ::testing::TestWithParam<SafeFocusCase>
{
};

// After Save, Undo or Delete the focus is on the page, where a following Enter or space does nothing: it
// used to stay on the toolbar, on Delete after a Save.
TEST_P(LogSafeFocus, EnterAfterTheCommandDoesNothing)
{
    const SafeFocusCase& c = GetParam();
    TestEnv env;
    fill(env, 3);
    Log l(env);
    // Keys go to the QWindow so they reach the focus widget and the shortcuts as real key events
    // would.
    QWindow* window = l.window->windowHandle();
    if (c.start != Qt::Key_unknown) {
        // Alt with N or E starts editing, and "Walleye" is typed wherever the focus then is.
        QTest::keyClick(window, c.start, Qt::AltModifier);
        ASSERT_TRUE(l.editing());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Walleye"));
    }
    QToolButton* button = toolButton(l.window, kToolbar, QString::fromLatin1(c.command));
    ASSERT_NE(button, nullptr);
    // Tabs forward until the command's button has focus, at most twelve times so the loop ends
    // even if the button is never reached; the ASSERT then catches that.
    for (int i = 0; i < 12 && QApplication::focusWidget() != button; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    env.messages.expect(c.answer);
    // Return presses the focused button, which must show exactly one box and leave editing.
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_FALSE(l.editing());
    // The command moves focus to the page box, away from the toolbar.
    EXPECT_EQ(QApplication::focusWidget(), l.page);

    // Nothing more is asked, written or deleted.
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_Enter);
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.count(QStringLiteral("Diary")), c.pagesAfter);
    EXPECT_FALSE(l.editing());
    // Only the Save-after-New case writes a fourth row, holding the typed subject.
    if (c.start == Qt::Key_N)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 4, QStringLiteral("Subject")), QStringLiteral("Walleye"));
}

// Save after New, Save after Edit, Undo and Delete, each with the answer its box is given and the
// row count it must leave.
INSTANTIATE_TEST_SUITE_P(Commands, LogSafeFocus,
                         ::testing::Values(SafeFocusCase{"SaveAfterNew", Qt::Key_N, "Save", MsgAnswer::Ok, 4},
                                           SafeFocusCase{"SaveAfterEdit", Qt::Key_E, "Save", MsgAnswer::Ok, 3},
                                           SafeFocusCase{"Undo", Qt::Key_E, "Cancel", MsgAnswer::Ok, 3},
                                           SafeFocusCase{"Delete", Qt::Key_unknown, "Delete", MsgAnswer::Yes, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each toolbar command by its access key, as its tool tip names it; the typed page is what is saved.
TEST(LogWindow, AccessKeysWriteAPageWithoutTheMouse)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    QWindow* window = l.window->windowHandle();
    // Each move by its access key as the tool tip table names it; Next is Alt+T.
    QTest::keyClick(window, Qt::Key_L, Qt::AltModifier); // Last
    EXPECT_EQ(l.current(), QStringLiteral("p2"));
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier); // First
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    QTest::keyClick(window, Qt::Key_T, Qt::AltModifier); // Next
    EXPECT_EQ(l.current(), QStringLiteral("p2"));
    QTest::keyClick(window, Qt::Key_B, Qt::AltModifier); // Back
    EXPECT_EQ(l.current(), QStringLiteral("p1"));

    QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(l.editing());
    ASSERT_EQ(QApplication::focusWidget(), l.subject);
    QTest::keyClicks(l.subject, QStringLiteral("Crappie"));
    // Two Tabs are needed here to get from the subject to the page while editing; the ASSERT
    // confirms the page is reached.
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), l.page);
    QTest::keyClicks(l.page, QStringLiteral("Jigs in brush"));
    // New is dead while editing: Alt+N types nothing into the page.
    QTest::keyClick(window, Qt::Key_N, Qt::AltModifier);
    env.messages.expectOk();
    // Alt+S saves the typed page as rowid 3 and leaves focus on the page.
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Information has been saved."));
    EXPECT_FALSE(l.editing());
    EXPECT_EQ(QApplication::focusWidget(), l.page);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 3, QStringLiteral("Subject")), QStringLiteral("Crappie"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 3, QStringLiteral("Page")), QStringLiteral("Jigs in brush"));
    // Save is dead in browse.
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.count(QStringLiteral("Diary")), 3);
}

// ---- the page finder ----

struct Finder
{
    // Opens the finder through the log's Find command and finds it in the registry; the wait is
    // skipped when no finder was found.
    explicit Finder(const Log& log)
    {
        log.command("Find");
        window = qobject_cast<PageFinder*>(log.env.windows.find(kFinder));
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
    }
    // Looks the count label up on every call rather than caching it.
    QLabel* count() const { return window->findChild<QLabel*>(QStringLiteral("Label4")); }

    PageFinder* window = nullptr;
};

TEST(PageFinder, ListsEveryPageBySubjectAndByDateLineForLine)
{
    TestEnv env;
    fill(env, 12);
    Log l(env);
    Finder f(l);
    ASSERT_NE(f.window, nullptr);
    EXPECT_EQ(f.window->windowTitle(), QStringLiteral("Find Log Page By:"));
    // The count label reads the number of rows followed by fixed words, here 12.
    EXPECT_EQ(f.count()->text(), QStringLiteral("12 Pages are Saved"));
    EXPECT_EQ(f.window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->text(), QStringLiteral("Close"));
    DataList* subjects = f.window->subjects();
    DataList* dates = f.window->dates();
    EXPECT_EQ(subjects->objectName(), QStringLiteral("DBList1"));
    EXPECT_EQ(dates->objectName(), QStringLiteral("DBList2"));
    ASSERT_EQ(subjects->lineCount(), 12);
    ASSERT_EQ(dates->lineCount(), 12);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(subjects->lineText(k), QStringLiteral("p%1").arg(k + 1));
        EXPECT_EQ(dates->lineText(k), displayDate(storeDate(QDate(2026, 3, 1).addDays(k))));
        // Equal bookmarks on line k mean both lists point line k at the same record.
        EXPECT_EQ(subjects->linesModel()->bookmarkAt(k), dates->linesModel()->bookmarkAt(k));
    }
    // Scrolled together, line k stays beside line k.
    f.window->resize(f.window->width(), 120);
    QCoreApplication::processEvents();
    subjects->verticalScrollBar()->setValue(subjects->verticalScrollBar()->maximum());
    EXPECT_EQ(dates->verticalScrollBar()->value(), subjects->verticalScrollBar()->value());
}

struct ClickCase
{
    const char* name;
    bool byDate;
};

void PrintTo(const ClickCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageFinderClick : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(PageFinderClick, MovesTheLogToThePageAndCloses)
{
    TestEnv env;
    fill(env, 5);
    Log l(env);
    Finder f(l);
    QPointer<PageFinder> alive(f.window);
    // The same click is tried in each list in turn by parameter.
    DataList* list = GetParam().byDate ? f.window->dates() : f.window->subjects();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(l.current(), QStringLiteral("p4"));
    EXPECT_EQ(l.subject->text(), QStringLiteral("p4"));
    EXPECT_EQ(l.dateLabel->text(), displayDate(QStringLiteral("2026-03-04")));
    expectState(l, false);
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, PageFinderClick,
                         ::testing::Values(ClickCase{"BySubject", false}, ClickCase{"ByDate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageFinder, PagesAddedWhileItStaysOpenShowAtItsNextOpening)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    {
        Finder f(l);
        // The finder took activation, so the log is made active again before it is driven.
        l.window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(l.window));
        l.command("New");
        QTest::keyClicks(l.subject, QStringLiteral("added"));
        env.messages.expectOk();
        l.command("Save");
        // The open finder is not refreshed by the save and still lists two lines.
        EXPECT_EQ(f.window->subjects()->lineCount(), 2);
        // The Close button deletes the finder; the log stays on p1, the page it showed before New.
        f.window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
        processDeletes();
        EXPECT_EQ(env.windows.find(kFinder), nullptr);
        EXPECT_EQ(l.current(), QStringLiteral("p1"));
    }
    Finder again(l);
    EXPECT_EQ(again.window->subjects()->lineCount(), 3);
    EXPECT_EQ(again.window->subjects()->lineText(2), QStringLiteral("added"));
    EXPECT_EQ(again.count()->text(), QStringLiteral("3 Pages are Saved"));
}

TEST(PageFinder, APickWhileTheLogEditsKeepsTheTypedPage)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    Finder f(l);
    l.command("Edit");
    l.subject->end(false); // a shown row's box starts at the start of its text
    QTest::keyClicks(l.subject, QStringLiteral(" typed"));
    env.messages.expectOk();
    f.window->subjects()->clickLine(2);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("Save or undo")));
    EXPECT_NE(env.windows.find(kFinder), nullptr);
    EXPECT_EQ(l.data->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(l.subject->text(), QStringLiteral("p1 typed"));
    expectState(l, true);

    // Saved, the pick goes through.
    env.messages.expectOk();
    l.command("Save");
    // After the save the same pick goes through to p3, and rowid 1 keeps the saved subject.
    f.window->subjects()->clickLine(2);
    EXPECT_EQ(l.current(), QStringLiteral("p3"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Diary"), 1, QStringLiteral("Subject")), QStringLiteral("p1 typed"));
}

TEST(PageFinder, APickWithTheLogClosedLoadsItHiddenOnThatPage)
{
    TestEnv env;
    fill(env, 4);
    registerLogWindows(env);
    {
        Log l(env);
        Finder f(l);
        // The log is closed and deleted while the finder stays open.
        l.window->close();
        processDeletes();
        ASSERT_EQ(env.windows.find(kLog), nullptr);
        f.window->dates()->clickLine(2);
        processDeletes();
    }
    EXPECT_EQ(env.windows.find(kFinder), nullptr);
    auto* log = env.windows.find<LogWindow>(kLog);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->isVisible());
    // The next opening shows that page.
    Log l(env);
    // The next opening shows that same hidden window rather than a new one, on p3.
    EXPECT_EQ(l.window, log);
    EXPECT_EQ(l.current(), QStringLiteral("p3"));
}

TEST(PageFinder, APickOfAPageDeletedMeanwhileSaysSoAndChangesNothing)
{
    TestEnv env;
    fill(env, 3);
    Log l(env);
    Finder f(l);
    env.exec(QStringLiteral("DELETE FROM Diary WHERE rowid = 3"));
    env.messages.expectOk();
    f.window->subjects()->clickLine(2);
    ASSERT_EQ(env.messages.count(), 1);
    // The pick shows one box naming the page as gone, leaves the log on p1 and keeps the finder
    // open.
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("This page is no longer in the fishing log.")));
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    EXPECT_NE(env.windows.find(kFinder), nullptr);
}

TEST(PageFinder, ActivationRecountsAndCloseOnlyCloses)
{
    TestEnv env;
    fill(env, 2);
    Log l(env);
    Finder f(l);
    // A row added behind the finder's back; only reactivating the finder updates its count to 3.
    env.exec(QStringLiteral("INSERT INTO Diary (Date, Subject) VALUES ('2026-06-01', 'elsewhere')"));
    l.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.window));
    f.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window));
    EXPECT_EQ(f.count()->text(), QStringLiteral("3 Pages are Saved"));
    QPointer<PageFinder> alive(f.window);
    // Close must not move the log: it stays on p2, where Next put it.
    l.command("Next");
    f.window->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(l.current(), QStringLiteral("p2"));
}

TEST(PageFinder, CountsAndPicksOnALargeLog)
{
    TestEnv env;
    env.clearTable(QStringLiteral("Diary"));
    // A recursive query inserts 50000 pages with subjects "page 1" upward, all on one date.
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000) "
                            "INSERT INTO Diary (Date, Subject, Page) SELECT '2025-01-01', 'page ' || i, '' FROM n"));
    Log l(env);
    Finder f(l);
    EXPECT_EQ(f.count()->text(), QStringLiteral("50000 Pages are Saved"));
    f.window->subjects()->clickLine(0);
    EXPECT_EQ(l.current(), QStringLiteral("page 1"));
}

// ---- the page finder by keyboard ----

struct FinderKey
{
    const char* name;
    // Key pressed when text is empty; ignored otherwise.
    int key;
    QString text; // a letter typed
    // Line, counted from 0, the highlight must stand on after the key.
    int expectedLine;
};

void PrintTo(const FinderKey& c, std::ostream* os)
{
    *os << c.name;
}

class PageFinderKeys : public ::testing::TestWithParam<FinderKey>
{
};

// Keys that move the highlight only move it: the finder stays, the log stays on its page; Enter then picks.
TEST_P(PageFinderKeys, MoveTheHighlightOnlyAndEnterPicks)
{
    TestEnv env;
    fill(env, 60);
    // Rowid 44 gets the only subject starting with w, so typing "w" in the subjects list jumps to
    // its line, 43.
    env.exec(QStringLiteral("UPDATE Diary SET Subject = 'walleye at dawn' WHERE rowid = 44"));
    Log l(env);
    Finder f(l);
    ASSERT_NE(f.window, nullptr);
    QPointer<PageFinder> alive(f.window);
    for (DataList* list : {f.window->subjects(), f.window->dates()}) {
        list->setFocus();
        list->setCurrentIndex(list->model()->index(10, 0));
        if (GetParam().text.isEmpty())
            QTest::keyClick(list, static_cast<Qt::Key>(GetParam().key));
        else
            QTest::keyClicks(list, GetParam().text);
        processDeletes();
        ASSERT_FALSE(alive.isNull()) << list->objectName().toStdString();
        EXPECT_EQ(l.current(), QStringLiteral("p1")) << list->objectName().toStdString();
        // Line checks are skipped for the letter in the dates list, whose lines hold dates, not
        // subjects.
        if (list == f.window->subjects() || GetParam().text.isEmpty()) {
            EXPECT_EQ(list->currentIndex().row(), GetParam().expectedLine) << list->objectName().toStdString();
            // The other list's highlight stands on the same line.
            DataList* other = list == f.window->subjects() ? f.window->dates() : f.window->subjects();
            // The other list's highlight follows to the same line.
            EXPECT_EQ(other->currentIndex().row(), GetParam().expectedLine);
        }
    }
    DataList* subjects = f.window->subjects();
    subjects->setFocus();
    subjects->setCurrentIndex(subjects->model()->index(GetParam().expectedLine, 0));
    QTest::keyClick(subjects, Qt::Key_Return);
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(l.current(), QStringLiteral("%1").arg(GetParam().expectedLine == 43
                                                        ? QStringLiteral("walleye at dawn")
                                                        : QStringLiteral("p%1").arg(GetParam().expectedLine + 1)));
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PageFinderKeys,
                         ::testing::Values(FinderKey{"Down", Qt::Key_Down, {}, 11}, FinderKey{"Up", Qt::Key_Up, {}, 9},
                                           FinderKey{"Home", Qt::Key_Home, {}, 0},
                                           FinderKey{"End", Qt::Key_End, {}, 59},
                                           FinderKey{"Letter", 0, QStringLiteral("w"), 43}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageFinder, PageDownMovesOnlyAndEscapeCloses)
{
    TestEnv env;
    fill(env, 80);
    Log l(env);
    Finder f(l);
    QPointer<PageFinder> alive(f.window);
    DataList* dates = f.window->dates();
    dates->setFocus();
    dates->setCurrentIndex(dates->model()->index(0, 0));
    QTest::keyClick(dates, Qt::Key_PageDown);
    processDeletes();
    ASSERT_FALSE(alive.isNull());
    const int down = dates->currentIndex().row();
    EXPECT_GT(down, 1);
    EXPECT_EQ(f.window->subjects()->currentIndex().row(), down);
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    QTest::keyClick(dates, Qt::Key_Down);
    QTest::keyClick(dates, Qt::Key_PageUp);
    processDeletes();
    ASSERT_FALSE(alive.isNull());
    // Down then PageUp must end on a line no later than the PageDown line.
    EXPECT_LT(dates->currentIndex().row(), down + 1);
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
    // Escape closes the finder and leaves the log on p1.
    QTest::keyClick(dates, Qt::Key_Escape);
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(l.current(), QStringLiteral("p1"));
}

// Line k of the subjects beside line k of the dates at every scroll position, whatever the texts' widths.
struct Alignment
{
    const char* name;
    // Row count of the log for this case.
    int pages;
};

void PrintTo(const Alignment& c, std::ostream* os)
{
    *os << c.name;
}

class PageFinderAlignment : public ::testing::TestWithParam<Alignment>
{
};

TEST_P(PageFinderAlignment, ALongLastSubjectKeepsTheListsLineForLine)
{
    TestEnv env;
    const int pages = GetParam().pages;
    env.clearTable(QStringLiteral("Diary"));
    // Row i is dated i days after a fixed base, so dates are distinct and ascend with rowid.
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Diary (Date, Subject, Page) SELECT date('2020-01-01', '+' || i || ' days'), "
                            "'page ' || i, '' FROM n")
                 .arg(pages));
    // Rowids start at 1 after clearing, so rowid pages is the last row; it gets a subject long
    // enough to need a horizontal scroll bar if the lists allowed one.
    env.exec(QStringLiteral("UPDATE Diary SET Subject = 'Opening day with Tom and Mary - crappie on minnows near the "
                            "old bridge, then walleye on the north flats until dark' WHERE rowid = %1")
                 .arg(pages));
    Log l(env);
    Finder f(l);
    ASSERT_NE(f.window, nullptr);
    DataList* subjects = f.window->subjects();
    DataList* dates = f.window->dates();
    QCoreApplication::processEvents();
    // Neither list shows a horizontal scroll bar, and the viewports match in height so the lines
    // can pair up.
    EXPECT_FALSE(subjects->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(dates->horizontalScrollBar()->isVisible());
    EXPECT_EQ(subjects->viewport()->height(), dates->viewport()->height());

    // Checks at the current scroll position: equal scroll values and maxima, the same row at the
    // viewport's top-left point, and up to 30 rows from there at equal tops and heights in both
    // lists.
    const auto expectSideBySide = [&](const char* where) {
        QCoreApplication::processEvents();
        EXPECT_EQ(subjects->verticalScrollBar()->value(), dates->verticalScrollBar()->value()) << where;
        EXPECT_EQ(subjects->verticalScrollBar()->maximum(), dates->verticalScrollBar()->maximum()) << where;
        const QModelIndex s = subjects->indexAt(QPoint(4, 2));
        const QModelIndex d = dates->indexAt(QPoint(4, 2));
        ASSERT_TRUE(s.isValid()) << where;
        ASSERT_TRUE(d.isValid()) << where;
        EXPECT_EQ(s.row(), d.row()) << where;
        // Every line shown stands at the same height in both lists, for the same page.
        for (int row = s.row(); row < s.row() + 30 && row < pages; ++row) {
            const QRect sr = subjects->visualRect(subjects->model()->index(row, 0));
            const QRect dr = dates->visualRect(dates->model()->index(row, 0));
            EXPECT_EQ(sr.top(), dr.top()) << where << " line " << row;
            EXPECT_EQ(sr.height(), dr.height()) << where << " line " << row;
        }
    };
    expectSideBySide("top");
    // To the bottom by keyboard, in either list; the finder stays open.
    QPointer<PageFinder> alive(f.window);
    dates->setFocus();
    // End in the dates scrolls both lists to the bottom while the finder stays open.
    QTest::keyClick(dates, Qt::Key_End);
    processDeletes();
    ASSERT_FALSE(alive.isNull());
    expectSideBySide("bottom by End in the dates");
    for (DataList* list : {subjects, dates}) {
        // The last page is shown whole in both lists.
        const QRect last = list->visualRect(list->model()->index(pages - 1, 0));
        EXPECT_GE(last.top(), 0);
        EXPECT_LE(last.bottom(), list->viewport()->height());
    }
    subjects->setFocus();
    // Home then End in the subjects checks the same from the other list.
    QTest::keyClick(subjects, Qt::Key_Home);
    QTest::keyClick(subjects, Qt::Key_End);
    processDeletes();
    ASSERT_FALSE(alive.isNull());
    expectSideBySide("bottom by End in the subjects");
    // Half the scroll maximum checks a middle position set through the scroll bar rather than
    // keys.
    subjects->verticalScrollBar()->setValue(subjects->verticalScrollBar()->maximum() / 2);
    expectSideBySide("middle");
    EXPECT_FALSE(subjects->horizontalScrollBar()->isVisible());
    // No key or scroll picked a page, so the log stays on "page 1".
    EXPECT_EQ(l.current(), QStringLiteral("page 1"));
}

// Twelve rows fit with little scrolling; 100000 rows check alignment on a long list.
INSTANTIATE_TEST_SUITE_P(Sizes, PageFinderAlignment,
                         ::testing::Values(Alignment{"FewPages", 12}, Alignment{"ManyPages", 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
