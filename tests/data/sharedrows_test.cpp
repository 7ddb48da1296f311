// One row open in several windows and in another program: each window writes only what it changed, typed
// text that cannot be written stays in its box, and failures read in plain words.

#include "data/database.h"
#include "data/datasource.h"
#include "testenv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Three bookings of known names, rowids 1..3.
void fillBookings(TestEnv& env)
{
    // The table is emptied first so the inserts with fixed rowids 1..3 cannot collide with rows
    // already there; i = 2, for example, gives Lake 'Lake 2', Name 'Client 2' and Remarks 'remarks
    // 2'.
    env.clearTable(QStringLiteral("Booking"));
    for (int i = 1; i <= 3; ++i)
        env.exec(QStringLiteral("INSERT INTO Booking (rowid, Date, Lake, Name, Weather, Remarks, Notes) "
                                "VALUES (%1, '2026-05-0%1', 'Lake %1', 'Client %1', 'Sunny', 'remarks %1', "
                                "'notes %1')")
                     .arg(i));
}

// A window over Booking: a label for the name and boxes for Name, Weather, Remarks and Notes.
struct BookingWindow
{
    // The window is built in the initializer so it already exists as the Qt parent of the
    // DataSource and every box; deleting it deletes them all. Name is bound twice, to the label
    // and to the box, so the label shows what a save or refresh reads back. A failed open is
    // recorded by EXPECT_TRUE, but construction still completes, so the destructor still runs.
    explicit BookingWindow(TestEnv& env) : window(new QWidget)
    {
        data = new DataSource(env.database, QStringLiteral("Booking"), window);
        nameLabel = new QLabel(window);
        name = new QLineEdit(window);
        weather = new QLineEdit(window);
        remarks = new QPlainTextEdit(window);
        notes = new QPlainTextEdit(window);
        data->bind(nameLabel, QStringLiteral("Name"));
        data->bind(name, QStringLiteral("Name"));
        data->bind(weather, QStringLiteral("Weather"));
        data->bind(remarks, QStringLiteral("Remarks"));
        data->bind(notes, QStringLiteral("Notes"));
        EXPECT_TRUE(data->open());
    }
    ~BookingWindow()
    {
        // The data sources are unloaded while their boxes still exist, because unloading may write
        // typed text or ask a question; the unload test relies on those questions coming from this
        // call.
        unloadDataSources(window);
        delete window;
    }
    QWidget* window;
    DataSource* data;
    QLabel* nameLabel;
    QLineEdit* name;
    QLineEdit* weather;
    QPlainTextEdit* remarks;
    QPlainTextEdit* notes;
};

// Reads the value through the environment rather than through a window, so the checks see what the
// file actually holds.
QString field(TestEnv& env, qint64 row, const char* name)
{
    return env.fieldOf(QStringLiteral("Booking"), row, QString::fromLatin1(name));
}

// Makes every write to Booking fail as a full disk or a refusing file would.
void refuseWrites(TestEnv& env)
{
    // The trigger fires only on UPDATE, so inserts and deletes still pass. RAISE(ABORT) supplies
    // its text, which the FailedWrite cases expect to find inside the error shown.
    env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Booking "
                            "BEGIN SELECT RAISE(ABORT, 'no room for this change'); END"));
}

} // namespace

// Both windows are in edit on rowid 2 at once. Each save must write only the fields that window
// changed, otherwise the second save would put back the other window's old values.
TEST(FieldLevelUpdate, TwoEditsOfOneRowKeepEachOthersFields)
{
    TestEnv env;
    fillBookings(env);
    BookingWindow editor(env), trip(env);
    // Without setBookmark a window stays on rowid 1, the row it opens on, as the tests below that
    // never set a bookmark show.
    ASSERT_TRUE(editor.data->setBookmark(2));
    ASSERT_TRUE(trip.data->setBookmark(2));
    ASSERT_TRUE(editor.data->edit());
    ASSERT_TRUE(trip.data->edit());
    editor.name->setText(QStringLiteral("New Name"));
    trip.weather->setText(QStringLiteral("Rain"));
    // Lake Area has no box bound to it, so this checks that a value set in code also counts as a
    // change.
    trip.data->setValue(QStringLiteral("Lake Area"), QStringLiteral("Upper Lake")); // set by the program

    // The editor saves first. The trip window still holds the old Name, 'Client 2', yet the Name
    // check below passes, so trip's save left Name alone.
    ASSERT_TRUE(editor.data->update());
    ASSERT_TRUE(trip.data->update());
    EXPECT_EQ(field(env, 2, "Name"), QStringLiteral("New Name"));
    EXPECT_EQ(field(env, 2, "Weather"), QStringLiteral("Rain"));
    EXPECT_EQ(field(env, 2, "Lake Area"), QStringLiteral("Upper Lake"));
    // Neither window touched Remarks, so its value from fillBookings must survive both saves.
    EXPECT_EQ(field(env, 2, "Remarks"), QStringLiteral("remarks 2"));
    // After its save a window shows the row as stored, the other window's change included.
    EXPECT_EQ(trip.nameLabel->text(), QStringLiteral("New Name"));

    // Both change the same field: the later save wins for that field only.
    ASSERT_TRUE(editor.data->edit());
    // Trip saves Remarks first and the editor saves it afterwards, so 'from the editor' must win.
    // Weather, which neither window changed in this round, keeps 'Rain' from the first round.
    ASSERT_TRUE(trip.data->edit());
    trip.remarks->setPlainText(QStringLiteral("from the trip summary"));
    editor.remarks->setPlainText(QStringLiteral("from the editor"));
    editor.notes->setPlainText(QStringLiteral("editor notes"));
    ASSERT_TRUE(trip.data->update());
    ASSERT_TRUE(editor.data->update());
    EXPECT_EQ(field(env, 2, "Remarks"), QStringLiteral("from the editor"));
    EXPECT_EQ(field(env, 2, "Notes"), QStringLiteral("editor notes"));
    EXPECT_EQ(field(env, 2, "Weather"), QStringLiteral("Rain"));
}

// Text typed and then set back to the loaded value equals what was read, so it must not count as a
// change. The UPDATE below stands for another program renaming the row between edit and update,
// and it must survive this window's save.
TEST(FieldLevelUpdate, TextTypedAndTakenBackWritesNothing)
{
    TestEnv env;
    fillBookings(env);
    BookingWindow a(env);
    ASSERT_TRUE(a.data->edit());
    a.name->setText(QStringLiteral("changed"));
    a.name->setText(QStringLiteral("Client 1"));
    env.exec(QStringLiteral("UPDATE Booking SET Name = 'Renamed elsewhere' WHERE rowid = 1"));
    ASSERT_TRUE(a.data->update());
    EXPECT_EQ(field(env, 1, "Name"), QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(a.data->lastModified(), 1);
}

// Text typed into a box while nothing is pending, next to an editor opened on the same row before.
TEST(TypedText, WrittenWhenTheRowIsLeftAndKeptByALaterSaveOfOtherFields)
{
    // The editor enters edit on rowid 1 before the main window gets its typed text. Main itself
    // never calls edit, so its text is typed while nothing is pending.
    TestEnv env;
    fillBookings(env);
    BookingWindow main(env), editor(env);
    ASSERT_TRUE(editor.data->setBookmark(1));
    ASSERT_TRUE(editor.data->edit());
    main.notes->setPlainText(QStringLiteral("typed in the main window"));
    EXPECT_TRUE(main.data->hasTypedText());
    // Leaving the row is what writes the typed text; moveNext writes it before moving on.
    ASSERT_TRUE(main.data->moveNext());
    EXPECT_EQ(field(env, 1, "Notes"), QStringLiteral("typed in the main window"));

    // The editor's copy was loaded before Notes was written. Its save must still write only Name,
    // so the Notes written by main stays.
    editor.name->setText(QStringLiteral("Saved by the editor"));
    ASSERT_TRUE(editor.data->update());
    EXPECT_EQ(field(env, 1, "Notes"), QStringLiteral("typed in the main window"));
    EXPECT_EQ(field(env, 1, "Name"), QStringLiteral("Saved by the editor"));
}

TEST(TypedText, RefreshNeitherWritesNorDropsIt)
{
    TestEnv env;
    fillBookings(env);
    BookingWindow main(env), editor(env);
    ASSERT_TRUE(main.data->setBookmark(2));
    ASSERT_TRUE(editor.data->setBookmark(2));
    ASSERT_TRUE(editor.data->edit());
    main.remarks->setPlainText(QStringLiteral("typed in the main window"));
    editor.remarks->setPlainText(QStringLiteral("saved by the editor"));
    editor.name->setText(QStringLiteral("Renamed"));
    // The editor's save stores both Remarks and Name, and main's own typed Remarks is still only
    // in its box.
    ASSERT_TRUE(editor.data->update());

    // The editor's save refreshes the main window: nothing of it is overwritten, and the typed text stays
    // in its box on its row, the rest of the row as now stored.
    ASSERT_TRUE(main.data->refresh());
    // Refresh must not write main's typed text, so the file still holds the editor's Remarks.
    EXPECT_EQ(field(env, 2, "Remarks"), QStringLiteral("saved by the editor"));
    // The typed text keeps main on rowid 2; compare with the refresh at the end of this test,
    // where no text is typed.
    EXPECT_EQ(main.data->bookmark(), 2);
    EXPECT_EQ(main.remarks->toPlainText(), QStringLiteral("typed in the main window"));
    EXPECT_EQ(main.nameLabel->text(), QStringLiteral("Renamed"));
    EXPECT_TRUE(main.data->hasTypedText());

    // Leaving the row is the main window's save: the later save wins, for that field only.
    ASSERT_TRUE(main.data->moveFirst());
    // Main's Remarks is written last and wins, while the Name written by the editor is untouched.
    EXPECT_EQ(field(env, 2, "Remarks"), QStringLiteral("typed in the main window"));
    EXPECT_EQ(field(env, 2, "Name"), QStringLiteral("Renamed"));

    // Without typed text a Refresh makes the first row current.
    ASSERT_TRUE(main.data->setBookmark(3));
    // With nothing typed, the refresh moves from rowid 3 to rowid 1.
    ASSERT_TRUE(main.data->refresh());
    EXPECT_EQ(main.data->bookmark(), 1);
}

// start sets up each cause and end undoes it, both in the fixture below.
enum class Cause { RefusingTrigger, FullDisk, LockedByAnotherProgram };

struct WriteFailure
{
    // Used only as the test name suffix, through the lambda in the instantiation.
    const char* name;
    Cause cause;
    // Only a piece of the message is checked, with contains, so the rest of the wording may vary.
    QString reason; // a piece of the plain words shown
};

// start is called after the text is typed and end after the failure has been checked, so the
// failing write is always the one under test. m_other is opened only for LockedByAnotherProgram.
class FailedWrite : public ::testing::TestWithParam<WriteFailure>
{
protected:
    void start(TestEnv& env)
    {
        switch (GetParam().cause) {
        case Cause::RefusingTrigger:
            refuseWrites(env);
            break;
        // Capping the page count at the current count stops the file from growing, so any write
        // needing a new page fails.
        case Cause::FullDisk: {
            // The file may not grow: what SQLite reports when the disk is full.
            QSqlQuery q(env.database.connection());
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
            env.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(q.value(0).toInt()));
            break;
        }
        case Cause::LockedByAnotherProgram:
            // Another connection holds the write lock, as a second program writing would.
            ASSERT_EQ(sqlite3_open(env.databasePath().toUtf8().constData(), &m_other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(m_other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            break;
        }
    }
    void end(TestEnv& env)
    {
        switch (GetParam().cause) {
        case Cause::RefusingTrigger:
            env.exec(QStringLiteral("DROP TRIGGER refuse"));
            break;
        case Cause::FullDisk:
            // Raises the cap again so the retried write can add pages.
            env.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            break;
        case Cause::LockedByAnotherProgram:
            // ROLLBACK releases the lock; the handle itself is closed in TearDown.
            sqlite3_exec(m_other, "ROLLBACK", nullptr, nullptr, nullptr);
            break;
        }
    }
    // Runs after every case; for the causes that never opened m_other it is still nullptr, which
    // sqlite3_close accepts as a no-op.
    void TearDown() override { sqlite3_close(m_other); }
    sqlite3* m_other = nullptr;
};

// Rowid 2 with 6000 characters of typed text. The failed leave must keep the row current and keep
// the text in the box; once the cause is removed, the same moveNext both writes the text and
// reaches rowid 3.
TEST_P(FailedWrite, KeepsTheTypedTextInItsBoxAndTheRowCurrentThenTheNextLeaveWritesIt)
{
    TestEnv env;
    fillBookings(env);
    BookingWindow main(env);
    ASSERT_TRUE(main.data->setBookmark(2));
    const QString typed = QString(6000, QLatin1Char('x')) + QStringLiteral(" typed before the disk filled");
    main.remarks->setPlainText(typed);

    start(env);
    EXPECT_FALSE(main.data->moveNext());
    const QString error = main.data->lastError();
    // The message starts with the box's field, Remarks, and then the cause, and it must not
    // contain the phrase 'Unable to'.
    EXPECT_TRUE(error.startsWith(QStringLiteral("What you typed into Remarks could not be stored.")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(GetParam().reason)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Unable to"))) << error.toStdString();
    EXPECT_EQ(main.data->bookmark(), 2);
    EXPECT_EQ(main.remarks->toPlainText(), typed);
    EXPECT_TRUE(main.data->hasTypedText());
    end(env);

    ASSERT_TRUE(main.data->moveNext()) << main.data->lastError().toStdString();
    EXPECT_EQ(main.data->bookmark(), 3);
    EXPECT_EQ(field(env, 2, "Remarks"), typed);
}

// Scope end runs the destructor, which unloads main while the write still fails. The two answers
// are queued before that: Yes retries and fails again, then No gives up. That makes exactly two
// questions, and rowid 1, main's row, keeps its text.
TEST_P(FailedWrite, AtUnloadAsksToTryAgainAndNoLeavesTheFileUnchanged)
{
    TestEnv env;
    fillBookings(env);
    {
        BookingWindow main(env);
        main.remarks->setPlainText(QString(6000, QLatin1Char('y')));
        start(env);
        env.messages.expectYes();
        env.messages.expectNo();
    }
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_EQ(env.messages.last().buttons, MsgButtons::YesNo);
    EXPECT_TRUE(env.messages.last().text.contains(GetParam().reason)) << env.messages.last().text.toStdString();
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("Try again?")));
    end(env);
    EXPECT_EQ(field(env, 1, "Remarks"), QStringLiteral("remarks 1"));
}

// The lambda returns each case's name, so the test names end in RefusingTrigger, FullDisk or
// LockedByAnotherProgram.
INSTANTIATE_TEST_SUITE_P(Causes, FailedWrite,
                         ::testing::Values(WriteFailure{"RefusingTrigger", Cause::RefusingTrigger,
                                                        QStringLiteral("refused the change: no room for this change")},
                                           WriteFailure{"FullDisk", Cause::FullDisk,
                                                        QStringLiteral("The disk is full.")},
                                           WriteFailure{"LockedByAnotherProgram", Cause::LockedByAnotherProgram,
                                                        QStringLiteral("Another program is using the database file")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlainWords, FailuresOfTheDataSourceNameWhatAndWhy)
{
    TestEnv env;
    fillBookings(env);
    BookingWindow w(env);
    // update with no edit or addNew pending fails.
    EXPECT_FALSE(w.data->update());
    EXPECT_EQ(w.data->lastError(),
              QStringLiteral("Nothing is being added or changed, so there is nothing to save or cancel."));
    // Rowid 99 does not exist, and it gets the same wording as a row deleted after loading.
    EXPECT_FALSE(w.data->setBookmark(99));
    EXPECT_EQ(w.data->lastError(), QStringLiteral("The row was deleted in another window or program."));
    ASSERT_TRUE(w.data->edit());
    w.name->setText(QStringLiteral("x"));
    // The row goes away between edit and update; cancelUpdate then leaves the edit state so the
    // checks below start clean.
    env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 1"));
    EXPECT_FALSE(w.data->update());
    EXPECT_EQ(w.data->lastError(), QStringLiteral("The row was deleted in another window or program."));
    ASSERT_TRUE(w.data->cancelUpdate());

    env.clearTable(QStringLiteral("Booking"));
    // After clearing, refresh succeeds on the empty table, while moving and deleting fail with the
    // empty-table words.
    ASSERT_TRUE(w.data->refresh());
    EXPECT_FALSE(w.data->moveNext());
    EXPECT_EQ(w.data->lastError(), QStringLiteral("The table is empty: it holds no row."));
    EXPECT_FALSE(w.data->deleteRow());
    EXPECT_EQ(w.data->lastError(), QStringLiteral("The table is empty: it holds no row."));

    // A read-only file.
    env.exec(QStringLiteral("PRAGMA query_only = ON"));
    // With query_only on, the connection refuses every write. addNew still succeeds; the refusal
    // only shows at update.
    ASSERT_TRUE(w.data->addNew());
    EXPECT_FALSE(w.data->update());
    EXPECT_EQ(w.data->lastError(), QStringLiteral("The database file is read-only, so nothing can be changed in it."));
    env.exec(QStringLiteral("PRAGMA query_only = OFF"));
}
