// The commands on the buttons and lists of the main window's three views.

#include "data/datebox.h"
#include "mainwindowtesting.h"

#include "data/shippedfiles.h"
#include "main/bookings/bookingeditor.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"
#include "platform/shell.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>

namespace quorvik::test {
namespace {

using View = MainWindow::View;

// Three client names, each used both as a contact and as the client of a booking. Because the list
// has three entries, openWith can build at most three rows of each table.
const QStringList kNames = {QStringLiteral("Ann Smith"), QStringLiteral("Bob Jones"), QStringLiteral("Cy Young")};
// ISO booking dates, indexed like kNames. The lists and labels show them as M/d/yyyy, so
// "2005-06-01" reads "6/1/2005". They span two years so that a date sort has to compare whole
// dates.
const QStringList kDates = {QStringLiteral("2005-05-14"), QStringLiteral("2005-06-01"), QStringLiteral("2006-01-02")};

// Fixture for the main-window command tests. It fills the Phone and Booking tables with matching
// rows, opens the main window on a chosen view, and gives access to the contact list (DBList1) and
// the booking date list (DBList2).
class CommandsTest : public MainWindowFixture
{
protected:
    // `rows` contacts and bookings of the names above, the main window open on the given view.
    void openWith(int rows, View view)
    {
        // Both tables are emptied first, so the row counts the tests check afterwards equal
        // exactly `rows`.
        env.clearTable(QStringLiteral("Phone"));
        env.clearTable(QStringLiteral("Booking"));
        // Row i pairs contact kNames[i] (address c<i>@example.com) with a booking on kDates[i] at
        // "Lake <i>" for the same name (address b<i>@example.com). For example, i = 1 gives Bob
        // Jones, 2005-06-01, Lake 1.
        for (int i = 0; i < rows; ++i) {
            contact(kNames.at(i), QStringLiteral("c%1@example.com").arg(i));
            booking(kDates.at(i), QStringLiteral("Lake %1").arg(i), kNames.at(i),
                    QStringLiteral("b%1@example.com").arg(i));
        }
        // The window opens on the Schedule view. Only the other two views need a toolbar click:
        // button 4 shows Bookings and button 5 shows Contacts.
        openMain();
        if (view != View::Schedule)
            clickToolbar(view == View::Bookings ? 4 : 5);
    }
    // Contact name list of the Contacts view. Clicking a line makes that contact current.
    DataList* nameList() const { return child<DataList>(QStringLiteral("DBList1")); }
    // Booking date list of the Bookings view. Clicking a line makes that booking current.
    DataList* dateList() const { return child<DataList>(QStringLiteral("DBList2")); }
};

// Clicking a list line must move the view's labels and the data source to that row. No message box
// may appear along the way.
TEST_F(CommandsTest, ListClicksMakeTheClickedRowCurrent)
{
    openWith(3, View::Contacts);
    nameList()->clickLine(2);
    EXPECT_EQ(text(QStringLiteral("Label9")), QStringLiteral("Cy Young"));
    EXPECT_EQ(text(QStringLiteral("Label25")), QStringLiteral("c2@example.com"));
    nameList()->clickLine(0);
    EXPECT_EQ(text(QStringLiteral("Label9")), QStringLiteral("Ann Smith"));

    clickToolbar(4);
    EXPECT_EQ(dateList()->lineText(1), QStringLiteral("6/1/2005"));
    dateList()->clickLine(1);
    EXPECT_EQ(text(QStringLiteral("Label32")), QStringLiteral("6/1/2005"));
    EXPECT_EQ(text(QStringLiteral("Label34")), QStringLiteral("Lake 1"));
    EXPECT_EQ(text(QStringLiteral("Label75")), QStringLiteral("Bob Jones"));
    EXPECT_EQ(text(QStringLiteral("Label92")), QStringLiteral("b1@example.com"));
    // The bookings data source and the list's selection must agree on the row, since the commands
    // act on the data source's current row.
    EXPECT_EQ(bookings()->bookmark(), dateList()->selectedBookmark());
    EXPECT_EQ(env.messages.count(), 0);
}

// A delete: which table, how many rows, the row made current, the answer; then the row current afterwards.
struct DeleteCase
{
    // True for the contact delete button, false for the booking delete button.
    bool contacts;
    // Rows created by openWith. With 1 row the delete is refused; with 3 rows a Yes/No question is
    // asked.
    int rows;
    // List line clicked before deleting. It is also the index into kNames and kDates of the row
    // being deleted.
    int current;
    // The answer queued for the question. It is ignored when rows is 1, because that path only
    // shows a warning to acknowledge.
    bool yes;
    // Index into kNames of the row current afterwards. For example, deleting Bob Jones (1) of
    // three with Yes leaves Cy Young (2); deleting the last row (2) wraps back to Ann Smith (0).
    int currentAfter; // index into the names; -1: nothing was asked
};

// Lets gtest print a readable case name in failures instead of raw bytes.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << (c.contacts ? "contact" : "booking") << " rows=" << c.rows << " current=" << c.current
        << (c.yes ? " Yes" : " No");
}

// Parameterized delete test, run once for each DeleteCase listed below.
class DeleteTest : public CommandsTest, public ::testing::WithParamInterface<DeleteCase>
{
};

// A delete asks the right question or refuses. It then leaves the table, the lists, the grid and
// the count labels consistent with the answer.
TEST_P(DeleteTest, GuardQuestionAndTheRowCurrentAfterwards)
{
    const DeleteCase& c = GetParam();
    openWith(c.rows, c.contacts ? View::Contacts : View::Bookings);
    (c.contacts ? nameList() : dateList())->clickLine(c.current);
    const QString table = c.contacts ? QStringLiteral("Phone") : QStringLiteral("Booking");

    // Exactly one reply is queued before the click. A lone row gets an OK on the refusal box;
    // otherwise the chosen Yes/No answers the question.
    if (c.rows == 1)
        env.messages.expectOk();
    else if (c.yes)
        env.messages.expectYes();
    else
        env.messages.expectNo();
    click(c.contacts ? QStringLiteral("cmdContdelete") : QStringLiteral("cmdDeletebooking"));

    // A count of exactly one shows that no second box, such as a failure warning, followed the
    // first.
    ASSERT_EQ(env.messages.count(), 1);
    const ShownBox& box = env.messages.last();
    const QString kind = c.contacts ? QStringLiteral("Contact") : QStringLiteral("Booking");
    // A single record is never deleted: the warning names the table kind twice through %1 and the
    // row count stays at 1. currentAfter is never read on this path, so -1 there cannot index
    // kNames.
    if (c.rows == 1) {
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Quorvik"));
        EXPECT_EQ(box.text, QStringLiteral("This %1 can not be deleted.\nYou can edit this %1.\n"
                                           "At least one record has to be present at all times.")
                                .arg(kind));
        EXPECT_EQ(env.count(table), 1);
        return;
    }
    // With several rows the box is a Yes/No question. A contact question names the person; a
    // booking question names the date in M/d/yyyy.
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.title, QStringLiteral("Delete Information"));
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    if (c.contacts) {
        EXPECT_EQ(box.text,
                  QStringLiteral("Are you sure you want to delete ") + kNames.at(c.current) + QStringLiteral(" ?"));
    } else {
        // Formats the ISO date the same way the list does. For example, 2005-06-01 becomes
        // "6/1/2005".
        const QString shown =
            QLocale().toString(QDate::fromString(kDates.at(c.current), Qt::ISODate), QStringLiteral("M/d/yyyy"));
        EXPECT_EQ(box.text,
                  QStringLiteral("Are you sure you want to delete this Booking for ") + shown + QStringLiteral("?"));
    }

    // Yes removes one row and No removes none. Three rows answered Yes leave 2.
    const int left = c.yes ? c.rows - 1 : c.rows;
    EXPECT_EQ(env.count(table), left);
    // Label9 shows the current contact's name and Label40 the current booking's name. Both must
    // name the row given by currentAfter.
    const QString nameLabel = c.contacts ? QStringLiteral("Label9") : QStringLiteral("Label40");
    EXPECT_EQ(text(nameLabel), kNames.at(c.currentAfter));
    if (c.contacts) {
        EXPECT_EQ(nameList()->lineCount(), left);
        if (c.yes) {
            // The "Saved" count label is only checked after a real delete, where it has to fall to
            // the new count.
            EXPECT_EQ(text(QStringLiteral("Label28")), QStringLiteral("%1 Contacts are Saved").arg(left));
        }
    } else {
        EXPECT_EQ(dateList()->lineCount(), left);
        // The schedule grid holds one row more than there are bookings. With two bookings left it
        // has 3 rows.
        EXPECT_EQ(grid()->rows(), left + 1);
        if (c.yes) {
            EXPECT_EQ(text(QStringLiteral("Label30")), QStringLiteral("%1 Bookings are Saved").arg(left));
            // A booking delete updates both the booking count and the trip count on the schedule.
            EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("%1 Trips are Scheduled").arg(left));
        }
    }
}

// Each table gets four cases: a refused single row, deleting a middle row, deleting the last row
// (the current row wraps to the first), and answering No.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteTest,
                         ::testing::Values(DeleteCase{true, 1, 0, true, -1}, DeleteCase{true, 3, 1, true, 2},
                                           DeleteCase{true, 3, 2, true, 0}, DeleteCase{true, 3, 1, false, 1},
                                           DeleteCase{false, 1, 0, true, -1}, DeleteCase{false, 3, 1, true, 2},
                                           DeleteCase{false, 3, 2, true, 0}, DeleteCase{false, 3, 0, false, 0}));

// An empty table still asks the question, with a blank name. The delete then fails and a second
// box explains why.
TEST_F(CommandsTest, DeleteOnAnEmptyTableAsksAndThenSaysWhyNothingWasDeleted)
{
    openWith(0, View::Contacts);
    env.messages.expectYes();
    env.messages.expectOk();
    click(QStringLiteral("cmdContdelete"));
    ASSERT_EQ(env.messages.count(), 2);
    // The name is empty here, which produces two spaces before the question mark.
    EXPECT_EQ(env.messages.shown().at(0).text, QStringLiteral("Are you sure you want to delete  ?"));
    const ShownBox& failure = env.messages.last();
    EXPECT_EQ(failure.icon, MsgIcon::Warning);
    // The failure text must go past its first line, so some reason follows the fixed heading.
    EXPECT_TRUE(failure.text.startsWith(QStringLiteral("This Contact could not be deleted.\n")));
    EXPECT_GT(failure.text.size(), QStringLiteral("This Contact could not be deleted.\n").size());
    // The window goes on working.
    clickToolbar(3);
    // After the failure, the toolbar can still switch views.
    EXPECT_EQ(m_main->view(), View::Schedule);
}

// A contact opened in the contact editor cannot be deleted from the main window. The refusal comes
// after the Yes answer.
TEST_F(CommandsTest, RowEditedInAnotherWindowIsNotDeleted)
{
    openWith(3, View::Contacts);
    nameList()->clickLine(1);
    click(QStringLiteral("cmdContedit"));
    // Brings the main window back in front of the editor so its delete button can be clicked.
    env.windows.show(QStringLiteral("frmMain"));
    env.messages.expectYes();
    env.messages.expectOk();
    click(QStringLiteral("cmdContdelete"));
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This Contact is being edited in another window.\n"
                                                       "Save or cancel the changes there before deleting it."));
    // All three contacts remain, and Bob Jones is still current.
    EXPECT_EQ(env.count(QStringLiteral("Phone")), 3);
    EXPECT_EQ(text(QStringLiteral("Label9")), QStringLiteral("Bob Jones"));
}

// The count labels follow a booking added through the editor and a booking deleted from the
// Bookings view.
TEST_F(CommandsTest, CountsFollowAddingInAnEditorAndDeleting)
{
    openWith(2, View::Schedule);
    click(QStringLiteral("cmdAddbooking"));
    auto* editor = env.windows.find<BookingEditor>();
    ASSERT_NE(editor, nullptr);
    // Saves a new booking directly through the editor's data source. Each step is asserted, so a
    // failed write stops the test.
    ASSERT_TRUE(editor->data()->setValue(QStringLiteral("Name"), QStringLiteral("New Client")));
    ASSERT_TRUE(editor->data()->update());
    editor->close();
    // Runs what the main window does when it becomes active again. The schedule and booking count
    // labels are expected to show 3 only after this call.
    m_main->runActivation();
    EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("3 Trips are Scheduled"));
    EXPECT_EQ(text(QStringLiteral("Label30")), QStringLiteral("3 Bookings are Saved"));

    clickToolbar(4);
    // Deletes the first booking with Yes. Both counts fall back to 2 without any activation step
    // in between.
    dateList()->clickLine(0);
    env.messages.expectYes();
    click(QStringLiteral("cmdDeletebooking"));
    EXPECT_EQ(text(QStringLiteral("Label29")), QStringLiteral("2 Trips are Scheduled"));
    EXPECT_EQ(text(QStringLiteral("Label30")), QStringLiteral("2 Bookings are Saved"));
}

// An opener: its button, the window it opens, that window's data source, and what it hands over.
struct OpenerCase
{
    View view;
    const char* button;
    const char* window;
    // Object name of the data source looked up inside the opened window.
    const char* source;
    // Table that data source must read. "Phone" also tells the test to use the contact list and
    // data source instead of the booking ones.
    const char* table;
    DataSource::EditMode mode; // of the opened window's data source afterwards
    bool positioned;           // made current on the main window's current row
    // When true, the opened window's data source must already sit on the handed-over row at its
    // first Show event, not only later.
    bool beforeShowing;        // ... already when the window first shows
    // Whether opening this window hides the main window.
    bool hidesMain;
};

// The button name is enough to tell the opener cases apart in test output.
void PrintTo(const OpenerCase& c, std::ostream* os)
{
    *os << c.button;
}

// Parameterized opener test, run once per OpenerCase.
class OpenerTest : public CommandsTest, public ::testing::WithParamInterface<OpenerCase>
{
};

// Notes the bookmark of a window's data source when that window first shows.
class FirstShowWatcher final : public QObject
{
public:
    // Installs itself on the whole application, so it sees the Show event of any window without a
    // pointer to that window beforehand.
    FirstShowWatcher(QString window, QString source) : m_window(std::move(window)), m_source(std::move(source))
    {
        qApp->installEventFilter(this);
    }
    // Removes the filter again, so the application never calls back into a destroyed watcher after
    // the test's scope ends.
    ~FirstShowWatcher() override { qApp->removeEventFilter(this); }

    // Set on the first matching Show and never reset, so later shows of the same window are
    // ignored.
    bool shown = false;
    // Bookmark the window's data source held at that first Show. It stays 0 if the source was not
    // found.
    Bookmark bookmark = 0;

protected:
    // Reacts only to the first Show of a top-level widget whose object name is the watched one.
    // Child widgets with the same name are skipped by the isWindow check.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!shown && event->type() == QEvent::Show && widget && widget->isWindow() &&
            widget->objectName() == m_window) {
            shown = true;
            if (const auto* data = widget->findChild<DataSource*>(m_source))
                bookmark = data->bookmark();
        }
        // Returning false lets every event continue to its target unchanged.
        return false;
    }

private:
    QString m_window;
    QString m_source;
};

// Each opener shows its window, set to the expected table and edit mode. Where positioned, that
// window sits on the main window's current row.
TEST_P(OpenerTest, HandsOverTheCurrentRowInOrder)
{
    const OpenerCase& c = GetParam();
    openWith(3, c.view);
    // The table name picks the list and data source that supply the current row.
    const bool onContacts = QString::fromLatin1(c.table) == QLatin1String("Phone");
    if (c.view != View::Schedule)
        (onContacts ? nameList() : dateList())->clickLine(1);
    // Bookmark of the main window's current row, taken before the click. For the Schedule view
    // this is the row the window opened on.
    const Bookmark current = (onContacts ? contacts() : bookings())->bookmark();

    // Created before the click so that the watcher is in place when the opened window first shows.
    FirstShowWatcher firstShow(QString::fromLatin1(c.window), QString::fromLatin1(c.source));
    click(QString::fromLatin1(c.button));
    QWidget* opened = env.windows.find(QString::fromLatin1(c.window));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    auto* data = opened->findChild<DataSource*>(QString::fromLatin1(c.source));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->table(), QString::fromLatin1(c.table));
    EXPECT_EQ(data->editMode(), c.mode);
    if (c.positioned) {
        // Checked only for openers that act on an existing row. Add openers are not tied to a row.
        EXPECT_EQ(data->bookmark(), current);
    }
    if (c.beforeShowing) {
        // Written before the window first showed, so its first activation sees it.
        EXPECT_TRUE(firstShow.shown);
        EXPECT_EQ(firstShow.bookmark, current);
    }
    // Only the invoice case expects the main window to be hidden.
    EXPECT_EQ(m_main->isHidden(), c.hidesMain);
    EXPECT_EQ(env.messages.count(), 0);

    const QString button = QString::fromLatin1(c.button);
    // The edit openers must present themselves as editing: the contact editor through a label, the
    // booking editor through its title.
    if (button == QLatin1String("cmdContedit")) {
        EXPECT_EQ(opened->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Editing this Contact"));
    }
    if (button == QLatin1String("cmdEditbooking")) {
        EXPECT_EQ(opened->windowTitle(), QStringLiteral("Editing this Booking"));
    }
    // A new booking starts with both date pickers on today's date.
    if (button == QLatin1String("cmdAddbooking")) {
        for (const char* picker : {"DTPicker1", "DTPicker2"})
            EXPECT_EQ(opened->findChild<DateBox*>(QString::fromLatin1(picker))->date(), QDate::currentDate());
    }
}

using Mode = DataSource::EditMode;
// Add openers use Adding mode and are not positioned. Edit and trip openers use Editing mode.
// Pictures and invoice use no edit mode, but must be on the row before they first show.
INSTANTIATE_TEST_SUITE_P(
    Openers, OpenerTest,
    ::testing::Values(
        OpenerCase{View::Contacts, "cmdContadd", "frmAddcontact", "Data1", "Phone", Mode::Adding, false, false, false},
        OpenerCase{View::Contacts, "cmdContedit", "frmAddcontact", "Data1", "Phone", Mode::Editing, true, false, false},
        OpenerCase{View::Schedule, "cmdAddbooking", "frmBooking", "Data1", "Booking", Mode::Adding, false, false,
                   false},
        OpenerCase{View::Bookings, "cmdEditbooking", "frmBooking", "Data1", "Booking", Mode::Editing, true, false,
                   false},
        OpenerCase{View::Bookings, "cmdAddtrip", "frmAddtrip", "Data1", "Booking", Mode::Editing, true, false, false},
        OpenerCase{View::Bookings, "cmdPictures", "frmPicture", "Data1", "Booking", Mode::None, true, true, false},
        OpenerCase{View::Bookings, "cmdInvoice", "frmInvoice", "Data2", "Booking", Mode::None, true, true, true}));

// If the booking editor is hidden with an unsaved new row, the edit button only shows it again. It
// neither switches the editor to the row clicked in the list nor drops what was typed.
TEST_F(CommandsTest, AnEditorWithItsRowPendingIsOnlyBroughtToTheFront)
{
    openWith(3, View::Bookings);
    click(QStringLiteral("cmdAddbooking"));
    auto* editor = env.windows.find<BookingEditor>();
    ASSERT_NE(editor, nullptr);
    // An unsaved value leaves the editor's data source in Adding mode. The hide keeps that state.
    editor->data()->setValue(QStringLiteral("Name"), QStringLiteral("Typed so far"));
    editor->hide();

    dateList()->clickLine(2);
    click(QStringLiteral("cmdEditbooking"));
    // After the edit click, the same editor object is visible, still adding, still holding the
    // typed name, and not titled as an editor.
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->data()->editMode(), Mode::Adding);
    EXPECT_EQ(editor->data()->value(QStringLiteral("Name")), QStringLiteral("Typed so far"));
    EXPECT_NE(editor->windowTitle(), QStringLiteral("Editing this Booking"));
}

// When no window can be created, every opener button does nothing: no box, no hidden main window,
// and no extra loaded window.
TEST_F(CommandsTest, OpenersDoNothingWhileTheirWindowIsNotThere)
{
    // A factory returning nullptr makes each of these windows impossible to create.
    for (const char* name : {"frmAddcontact", "frmBooking", "frmAddtrip", "frmPicture", "frmInvoice"})
        env.windows.registerFactory(QString::fromLatin1(name), [](Services&) -> QWidget* { return nullptr; });
    openWith(2, View::Bookings);
    for (const char* button : {"cmdAddbooking", "cmdEditbooking", "cmdAddtrip", "cmdPictures", "cmdInvoice"})
        click(QString::fromLatin1(button));
    // The contact openers sit on the Contacts view, so button 5 is clicked before them.
    clickToolbar(5);
    for (const char* button : {"cmdContadd", "cmdContedit"})
        click(QString::fromLatin1(button));
    EXPECT_TRUE(m_main->isVisible());
    // The count of loaded windows stays at one.
    EXPECT_EQ(env.windows.loadedWindows().size(), 1);
    EXPECT_EQ(env.messages.count(), 0);
}

// Editing on an empty contact table shows a warning that starts with a fixed line, and opens no
// editor.
TEST_F(CommandsTest, EditingWithNoCurrentRowSaysWhy)
{
    openWith(0, View::Contacts);
    env.messages.expectOk();
    click(QStringLiteral("cmdContedit"));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("This Contact could not be opened for editing.\n")));
}

// An e-mail command: which one, the address on the label, whether the hand-off succeeds.
struct MailCase
{
    // True for the contact e-mail button on the Contacts view, false for the customer e-mail
    // button on the Bookings view.
    bool contact;
    const char* address;
    // What the fake shell returns when asked to open the mailto URL. False stands for no mail
    // program taking it.
    bool handedOff;
};

void PrintTo(const MailCase& c, std::ostream* os)
{
    *os << (c.contact ? "contact" : "customer") << " \"" << c.address << "\"" << (c.handedOff ? " taken" : " refused");
}

class MailTest : public CommandsTest, public ::testing::WithParamInterface<MailCase>
{
};

// An address is handed to the shell as a mailto URL. An empty address, or a refused hand-off,
// gives a warning box instead.
TEST_P(MailTest, HandsTheAddressToTheMailProgramOrSaysWhyNot)
{
    const MailCase& c = GetParam();
    env.clearTable(QStringLiteral("Phone"));
    env.clearTable(QStringLiteral("Booking"));
    // The same address is stored on the only contact and on the only booking, so either button
    // reads it.
    contact(QStringLiteral("Ann Smith"), QString::fromLatin1(c.address));
    booking(QStringLiteral("2005-05-14"), QStringLiteral("Lake"), QStringLiteral("Bob Jones"),
            QString::fromLatin1(c.address));
    openMain();
    clickToolbar(c.contact ? 5 : 4);
    env.shell.urlResult = c.handedOff;
    const QString address = QString::fromLatin1(c.address);
    // A box only appears when the address is empty or the shell refuses, so only then is an OK
    // queued.
    if (!address.isEmpty() && c.handedOff) {
        // nothing to answer
    } else {
        env.messages.expectOk();
    }
    click(c.contact ? QStringLiteral("cmdContemail") : QStringLiteral("cmdEmailcust"));

    // The test treats only a zero-length address as missing. The whitespace-only case skips this
    // branch and is expected to be handed to the shell.
    if (address.isEmpty()) {
        EXPECT_TRUE(env.shell.openedUrls.isEmpty());
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
        EXPECT_EQ(env.messages.last().text,
                  QStringLiteral("There is no email address for ") +
                      (c.contact ? QStringLiteral("Ann Smith") : QStringLiteral("Bob Jones")) + QStringLiteral("."));
        return;
    }
    // The single URL opened must equal the helper's mailto URL for the address and use the mailto
    // scheme.
    ASSERT_EQ(env.shell.openedUrls.size(), 1);
    EXPECT_EQ(env.shell.openedUrls.first(), mailtoUrl(address));
    EXPECT_EQ(env.shell.openedUrls.first().scheme(), QStringLiteral("mailto"));
    if (c.handedOff) {
        EXPECT_EQ(env.messages.count(), 0);
        return;
    }
    // A refused hand-off still sends the URL once, then warns that no mail program was found.
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Email Program not found"));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Can't find Email program.\n"
                                                       "This command may not work if you are not using MS Outlook."));
}

// Each button gets three cases: address taken, address refused, and empty address. The customer
// button adds a whitespace-only address.
INSTANTIATE_TEST_SUITE_P(Cases, MailTest,
                         ::testing::Values(MailCase{true, "ann@example.com", true},
                                           MailCase{true, "ann@example.com", false}, MailCase{true, "", true},
                                           MailCase{false, "bob@example.com", true},
                                           MailCase{false, "bob@example.com", false}, MailCase{false, "", true},
                                           MailCase{false, "  ", true}));

// Sorting by date orders the grid's date column chronologically and appends one zero-width column
// per sort. The table, its current row and the date list are left as they were.
TEST_F(CommandsTest, DateSortOrdersByDateAcrossYearsAndAddsAHiddenColumnEachTime)
{
    env.clearTable(QStringLiteral("Booking"));
    // Dates out of order across three years, with 2005-01-05 twice, so both the year ordering and
    // the handling of duplicates are checked.
    for (const char* date : {"2005-12-01", "2005-01-05", "2005-03-03", "2004-07-04", "2006-02-01", "2005-01-05"})
        booking(QString::fromLatin1(date), QStringLiteral("Lake"), QStringLiteral("Client"));
    openMain();
    dateList()->clickLine(4);
    const Bookmark current = bookings()->bookmark();
    const int cols = grid()->cols();
    // The expected order keeps both 1/5/2005 entries and puts 12/1/2005 before 2/1/2006, which a
    // plain text comparison of M/d/yyyy would not do.
    const QStringList sorted = {QStringLiteral("7/4/2004"), QStringLiteral("1/5/2005"),  QStringLiteral("1/5/2005"),
                                QStringLiteral("3/3/2005"), QStringLiteral("12/1/2005"), QStringLiteral("2/1/2006")};

    // The first sort leaves one extra column of width 0 beyond the original column count.
    sortBy(QStringLiteral("cmdDate"));
    EXPECT_EQ(gridColumn(1), sorted);
    EXPECT_EQ(grid()->cols(), cols + 1);
    EXPECT_EQ(grid()->colWidth(cols), 0);
    // Sorting again gives the same order and another zero-width column, so columns accumulate with
    // each sort.
    sortBy(QStringLiteral("cmdDate"));
    EXPECT_EQ(gridColumn(1), sorted);
    EXPECT_EQ(grid()->cols(), cols + 2);
    EXPECT_EQ(grid()->colWidth(cols + 1), 0);
    // The table, the current row and the date list are as they were.
    EXPECT_EQ(bookings()->bookmark(), current);
    // The date list keeps table order: its first line is still the first booking inserted,
    // 2005-12-01.
    EXPECT_EQ(dateList()->lineText(0), QStringLiteral("12/1/2005"));
    EXPECT_EQ(env.messages.count(), 0);
}

// A date sort over 33000 bookings, a count above 32767 (the 16-bit signed maximum), must sort them
// all without a message.
TEST_F(CommandsTest, DateSortHasNoRowLimit)
{
    env.clearTable(QStringLiteral("Booking"));
    // A recursive query inserts bookings for i = 1 to 33000, each dated i days before 2020-01-01.
    // The latest is 2019-12-31 and the earliest is 33000 days back.
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
                            "INSERT INTO Booking (Date, Lake) SELECT date('2020-01-01', '-' || i || ' days'), "
                            "'Lake' FROM n"));
    openMain();
    sortBy(QStringLiteral("cmdDate"));
    FlexGrid* g = grid();
    // One row more than there are bookings, as in the other grid checks.
    ASSERT_EQ(g->rows(), 33001);
    // After the sort, the earliest date is in row 1 and 12/31/2019 (i = 1) is in the last row.
    EXPECT_EQ(g->textMatrix(1, 1), QLocale().toString(QDate(2020, 1, 1).addDays(-33000), QStringLiteral("M/d/yyyy")));
    EXPECT_EQ(g->textMatrix(33000, 1), QStringLiteral("12/31/2019"));
    EXPECT_EQ(env.messages.count(), 0);
}

// One unreadable date stops the sort. A Stop box explains the problem and the grid's date column
// stays in its old order.
TEST_F(CommandsTest, DateSortStopsOnADateThatDoesNotReadAsOne)
{
    env.clearTable(QStringLiteral("Booking"));
    for (const char* date : {"2005-12-01", "next week", "2005-03-03"})
        booking(QString::fromLatin1(date), QStringLiteral("Lake"), QStringLiteral("Client"));
    openMain();
    // The date column is captured before the sort so the test can show that nothing moved.
    const QStringList before = gridColumn(1);
    env.messages.expectOk();
    sortBy(QStringLiteral("cmdDate"));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("One of the Dates is not in the proper format.\n"
                                                       "Please check your schedule for an incorrect date.\n"
                                                       "Close this form and check your Bookings."));
    EXPECT_EQ(gridColumn(1), before);
}

struct LakeCase
{
    // Lake names in insertion order. Each becomes one booking on the same date.
    QStringList lakes;
    // Expected lake column after sorting. For example, 100, 12 and 9 sort numerically to 9, 12,
    // 100.
    QStringList sorted;
};

void PrintTo(const LakeCase& c, std::ostream* os)
{
    *os << c.lakes.join(QStringLiteral(", ")).toStdString();
}

// Parameterized lake sort test, run once per LakeCase.
class LakeSortTest : public CommandsTest, public ::testing::WithParamInterface<LakeCase>
{
};

// The lake sort orders numbers as numbers and text as text. Unlike the date sort, it adds no
// column and leaves the date list with one line per booking.
TEST_P(LakeSortTest, OrdersByLakeAsNumbersWhereBothReadAsNumbers)
{
    env.clearTable(QStringLiteral("Booking"));
    for (const QString& lake : GetParam().lakes)
        booking(QStringLiteral("2005-01-01"), lake, QStringLiteral("Client"));
    openMain();
    const int cols = grid()->cols();
    sortBy(QStringLiteral("cmdLake"));
    EXPECT_EQ(gridColumn(2), GetParam().sorted);
    EXPECT_EQ(grid()->cols(), cols);
    EXPECT_EQ(dateList()->lineCount(), GetParam().lakes.size());
}

// Cases: numbers only; text only; and a mix, where 12 and 100 compare numerically and "Lake 5"
// sorts after both.
INSTANTIATE_TEST_SUITE_P(Cases, LakeSortTest,
                         ::testing::Values(LakeCase{{"100", "12", "9"}, {"9", "12", "100"}},
                                           LakeCase{{"kentucky Lake", "Barkley", "Dale Hollow"},
                                                    {"Barkley", "Dale Hollow", "kentucky Lake"}},
                                           LakeCase{{"Lake 5", "100", "12"}, {"12", "100", "Lake 5"}}));

// A print command: its view, button and template; whether only the current booking is printed.
struct PrintCase
{
    View view;
    const char* button;
    // Template file name. The report component's file must be this name as resolved by
    // env.services.file.
    const char* templateName;
    bool currentOnly;
};

void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.button;
}

class PrintTest : public CommandsTest, public ::testing::WithParamInterface<PrintCase>
{
};

// A print button runs its template once through the report component. The preview contains the
// rows that template covers.
TEST_P(PrintTest, RunsItsTemplateThroughTheReportComponent)
{
    const PrintCase& c = GetParam();
    QString error;
    // Installs the shipped templates into the program folder. Without them the print fails, as the
    // missing-template test shows.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    openWith(3, c.view);
    if (c.view == View::Bookings)
        dateList()->clickLine(1);
    click(QString::fromLatin1(c.button));

    ASSERT_NE(env.services.report, nullptr);
    EXPECT_EQ(env.services.report->reportFileName(), env.services.file(QString::fromLatin1(c.templateName)));
    // The report's selected row reads 0 once the run is over.
    EXPECT_EQ(env.services.report->selectedRow(), 0); // cleared by the run
    ASSERT_EQ(env.services.report->previews().size(), 1);
    const QString printed = env.services.report->previews().first()->document().toPlainText();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(printed.contains(kNames.at(i)), !c.currentOnly || i == 1) << kNames.at(i).toStdString();
    EXPECT_EQ(env.messages.count(), 0);
}

// Contacts and schedule print every row; the booking print covers only the current trip.
INSTANTIATE_TEST_SUITE_P(Commands, PrintTest,
                         ::testing::Values(PrintCase{View::Contacts, "cmdContprint", "contacts.rpt", false},
                                           PrintCase{View::Bookings, "cmdPrintbooking", "trip.rpt", true},
                                           PrintCase{View::Schedule, "cmdPrintsched", "schedule.rpt", false}));

// Without installed templates, printing the schedule warns with a message naming schedule.rpt. The
// view buttons still work afterwards.
TEST_F(CommandsTest, AMissingTemplateIsReportedAndTheWindowGoesOn)
{
    openWith(2, View::Schedule);
    env.messages.expectOk();
    click(QStringLiteral("cmdPrintsched"));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("schedule.rpt")));
    clickToolbar(4);
    EXPECT_EQ(m_main->view(), View::Bookings);
}

// A multi-line box: its view, name, table and field.
struct BoxCase
{
    // View holding the box. Text3 and Text4 also need the second tab shown.
    View view;
    const char* box;
    const char* table;
    // Column in the table where the box's text must be written.
    const char* field;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.box;
}

// Parameterized multi-line box test, run once per BoxCase.
class BoxTest : public CommandsTest, public ::testing::WithParamInterface<BoxCase>
{
};

// Typed text is written only when another row is chosen. It shows again when the row is chosen
// again.
TEST_P(BoxTest, WhatIsTypedIsStoredWhenTheRowIsLeft)
{
    const BoxCase& c = GetParam();
    openWith(3, c.view);
    const bool onContacts = QString::fromLatin1(c.table) == QLatin1String("Phone");
    DataList* list = onContacts ? nameList() : dateList();
    list->clickLine(1);
    // Bookmark of the row whose field should receive the typed text.
    const Bookmark row = (onContacts ? contacts() : bookings())->bookmark();
    auto* tabs = child<QTabWidget>(QStringLiteral("SSTab1"));
    // Text3 and Text4 live on the tab at index 1, which is made current so the box can take focus
    // and keys.
    if (QString::fromLatin1(c.box) == QLatin1String("Text3") || QString::fromLatin1(c.box) == QLatin1String("Text4"))
        tabs->setCurrentIndex(1);
    auto* box = child<QPlainTextEdit>(QString::fromLatin1(c.box));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Big fish"));
    // Return inside the box inserts a line break, so the stored value has two lines.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("near the dam"));
    // While the row stays current, the field is still empty: typing alone writes nothing.
    EXPECT_EQ(env.fieldOf(QString::fromLatin1(c.table), row, QString::fromLatin1(c.field)), QString());

    // Leaving the row writes both lines to its field.
    list->clickLine(2);
    EXPECT_EQ(env.fieldOf(QString::fromLatin1(c.table), row, QString::fromLatin1(c.field)),
              QStringLiteral("Big fish\nnear the dam"));
    // Coming back to the row shows the stored text in the box.
    list->clickLine(1);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Big fish\nnear the dam"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxTest,
                         ::testing::Values(BoxCase{View::Bookings, "Text2", "Booking", "Remarks"},
                                           BoxCase{View::Bookings, "Text3", "Booking", "Notes"},
                                           BoxCase{View::Bookings, "Text4", "Booking", "Billing Notes"},
                                           BoxCase{View::Contacts, "Text1", "Phone", "Remarks"}));

// What is typed into the remarks box reaches the trip summary opened on that booking, and what the trip
// summary saves is not overwritten by the main window afterwards.
TEST_F(CommandsTest, TypedRemarksReachTheTripSummaryAndItsSaveStands)
{
    // Text typed into the main window's remarks box is not yet stored. The trip summary opened on
    // that booking must still show it.
    openWith(3, View::Bookings);
    dateList()->clickLine(1);
    const Bookmark row = bookings()->bookmark();
    auto* remarks = child<QPlainTextEdit>(QStringLiteral("Text2"));
    remarks->setFocus();
    QTest::keyClicks(remarks, QStringLiteral("typed in the main window"));

    click(QStringLiteral("cmdAddtrip"));
    QWidget* trip = env.windows.find(QStringLiteral("frmAddtrip"));
    ASSERT_NE(trip, nullptr);
    auto* tripRemarks = trip->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(tripRemarks, nullptr);
    EXPECT_EQ(tripRemarks->toPlainText(), QStringLiteral("typed in the main window"));
    // Replaces the handed-over text and saves from the trip summary, then runs deferred deletions
    // so the closed window is gone.
    tripRemarks->setPlainText(QStringLiteral("finished in the trip summary"));
    trip->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The trip summary's save is in the table.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")),
              QStringLiteral("finished in the trip summary"));
    // Leaving the row afterwards must not write the main window's older typed text over it.
    dateList()->clickLine(2);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")),
              QStringLiteral("finished in the trip summary"));
}

// Uses EXPECT instead of ASSERT so that a missing window is reported, because gtest's ASSERT
// macros only work in functions returning void. Callers check for nullptr themselves.
QWidget* windowNamed(TestEnv& env, const char* name)
{
    QWidget* window = env.windows.find(QString::fromLatin1(name));
    EXPECT_NE(window, nullptr) << name;
    return window;
}

// Finds a named child of type T in a window. A null window gives null without being dereferenced.
// The failure names the missing child.
template <typename T> T* in(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Delivers pending deferred deletions now, so anything queued with deleteLater when a window
// closed is destroyed before the next step.
void unloadClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The booking editor and the trip summary open on one booking at the same time: each save keeps the
// other's fields, and the trip summary's four labels are never written.
TEST_F(CommandsTest, BookingEditorAndTripSummaryOnOneBookingKeepEachOthersChanges)
{
    // Both windows are opened on Bob Jones's booking before either saves. The editor is opened
    // first in this half.
    openWith(3, View::Bookings);
    dateList()->clickLine(1);
    const Bookmark row = bookings()->bookmark();
    click(QStringLiteral("cmdEditbooking"));
    click(QStringLiteral("cmdAddtrip"));
    QWidget* editor = windowNamed(env, "frmBooking");
    QWidget* trip = windowNamed(env, "frmAddtrip");
    ASSERT_TRUE(editor && trip);

    // The trip summary changes the weather and the editor changes the name and lake. The editor
    // saves first and the trip summary second.
    in<QComboBox>(trip, "Combo1")->setEditText(QStringLiteral("Rain"));
    in<QLineEdit>(editor, "Text2")->setText(QStringLiteral("Renamed Client"));
    in<QComboBox>(editor, "DBCombo1")->setEditText(QStringLiteral("Kentucky Lake"));
    in<QPushButton>(editor, "cmdOK")->click();
    unloadClosedWindows();
    in<QPushButton>(trip, "cmdSave")->click();
    unloadClosedWindows();

    // All three changes are in the table, so the second save did not restore the fields the first
    // save wrote. The date is unchanged.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Name")), QStringLiteral("Renamed Client"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Lake")), QStringLiteral("Kentucky Lake"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Weather")), QStringLiteral("Rain"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Date")), kDates.at(1));

    // The other order: the trip summary saves first, the editor's later save keeps its results.
    dateList()->clickLine(1);
    click(QStringLiteral("cmdAddtrip"));
    click(QStringLiteral("cmdEditbooking"));
    trip = windowNamed(env, "frmAddtrip");
    editor = windowNamed(env, "frmBooking");
    ASSERT_TRUE(editor && trip);
    in<QComboBox>(trip, "Combo4")->setEditText(QStringLiteral("Gusty"));
    in<QPushButton>(trip, "cmdSave")->click();
    unloadClosedWindows();
    in<QLineEdit>(editor, "Text3")->setText(QStringLiteral("1 Harbour Road"));
    in<QPushButton>(editor, "cmdOK")->click();
    unloadClosedWindows();
    // The editor's later save keeps the wind speed from the trip summary and the weather from the
    // first half, and adds the address.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Wind Speed")), QStringLiteral("Gusty"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Weather")), QStringLiteral("Rain"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Address")), QStringLiteral("1 Harbour Road"));
    EXPECT_EQ(env.messages.count(), 0);
}

// Notes typed into the main window and stored by leaving the row stand after the save of an editor that
// was opened on that booking before.
TEST_F(CommandsTest, TypedNotesStandAfterTheSaveOfAnEditorOpenedBefore)
{
    // Opens the editor on the first booking, then types notes into the main window and leaves the
    // row so that the notes are stored.
    openWith(3, View::Bookings);
    dateList()->clickLine(0);
    const Bookmark row = bookings()->bookmark();
    click(QStringLiteral("cmdEditbooking"));
    QWidget* editor = windowNamed(env, "frmBooking");
    ASSERT_NE(editor, nullptr);
    // The notes box Text3 is on the second tab of the main window's SSTab1.
    child<QTabWidget>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    auto* notes = child<QPlainTextEdit>(QStringLiteral("Text3"));
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("bring rain gear"));
    dateList()->clickLine(2);
    // Choosing another line stores the notes before the editor saves.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Notes")), QStringLiteral("bring rain gear"));

    // The editor, opened before the notes were stored, changes only the city. Its save must keep
    // the stored notes.
    in<QLineEdit>(editor, "Text5")->setText(QStringLiteral("Paducah"));
    in<QPushButton>(editor, "cmdOK")->click();
    unloadClosedWindows();
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Notes")), QStringLiteral("bring rain gear"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("City")), QStringLiteral("Paducah"));
}

// Remarks typed into the main window while the contact editor is open on that contact: the editor's save
// and the Refresh it asks for neither write them over the editor's nor throw them away.
TEST_F(CommandsTest, TypedRemarksAreNeitherWrittenByTheRefreshNorLost)
{
    // The contact editor is opened on Bob Jones, and remarks are then typed into the main window
    // without leaving the row.
    openWith(3, View::Contacts);
    nameList()->clickLine(1);
    const Bookmark row = contacts()->bookmark();
    click(QStringLiteral("cmdContedit"));
    QWidget* editor = windowNamed(env, "frmAddcontact");
    ASSERT_NE(editor, nullptr);
    auto* remarks = child<QPlainTextEdit>(QStringLiteral("Text1"));
    remarks->setFocus();
    QTest::keyClicks(remarks, QStringLiteral("typed in the main window"));

    // The editor writes its own remarks and city and saves, which makes the main window refresh.
    in<QPlainTextEdit>(editor, "Text10")->setPlainText(QStringLiteral("saved in the editor"));
    in<QLineEdit>(editor, "Text3")->setText(QStringLiteral("Murray"));
    in<QPushButton>(editor, "cmdSave")->click();
    unloadClosedWindows();
    // The editor's save stands. The refresh must not write the main window's typed remarks into
    // the table.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), row, QStringLiteral("Remarks")),
              QStringLiteral("saved in the editor"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), row, QStringLiteral("City")), QStringLiteral("Murray"));
    // The typed text is still in its box on its contact.
    EXPECT_EQ(remarks->toPlainText(), QStringLiteral("typed in the main window"));
    EXPECT_EQ(text(QStringLiteral("Label9")), kNames.at(1));
    EXPECT_EQ(text(QStringLiteral("Label28")), QStringLiteral("3 Contacts are Saved"));

    // Leaving the contact is the main window's save, the later one: it wins for the remarks only.
    nameList()->clickLine(0);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), row, QStringLiteral("Remarks")),
              QStringLiteral("typed in the main window"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), row, QStringLiteral("City")), QStringLiteral("Murray"));
    EXPECT_EQ(env.messages.count(), 0);
}

// Typed remarks whose write fails when another date is chosen: a warning in plain words, the text kept in
// its box on its booking, and the next leave stores it.
TEST_F(CommandsTest, AFailedWriteOfTypedRemarksWarnsAndKeepsThem)
{
    openWith(3, View::Bookings);
    dateList()->clickLine(1);
    const Bookmark row = bookings()->bookmark();
    auto* remarks = child<QPlainTextEdit>(QStringLiteral("Text2"));
    remarks->setFocus();
    QTest::keyClicks(remarks, QStringLiteral("limit caught by ten"));
    // A trigger aborting every update makes the write caused by leaving the row fail.
    env.exec(QStringLiteral("CREATE TRIGGER full BEFORE UPDATE ON Booking "
                            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));

    env.messages.expectOk();
    // Trying to leave shows one warning in plain words. The selection and the current row stay on
    // the booking whose remarks could not be written.
    dateList()->clickLine(2);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("What you typed into Remarks could not be "
                                                                   "stored.\n")))
        << env.messages.last().text.toStdString();
    EXPECT_FALSE(env.messages.last().text.contains(QStringLiteral("Unable to")));
    EXPECT_EQ(bookings()->bookmark(), row);
    EXPECT_EQ(dateList()->selectedBookmark(), row);
    // The typed text stays in its box and the field stays empty.
    EXPECT_EQ(remarks->toPlainText(), QStringLiteral("limit caught by ten"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")), QString());

    // With the trigger gone, the next leave stores the same text and shows no further box, so the
    // count is still 1.
    env.exec(QStringLiteral("DROP TRIGGER full"));
    dateList()->clickLine(2);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Remarks")),
              QStringLiteral("limit caught by ten"));
    EXPECT_EQ(env.messages.count(), 1);
}

// The arrows, Home, End, Page Up and Page Down in the date and name lists make the highlighted row
// current, so that the commands act on it.
TEST_F(CommandsTest, ListsFollowTheKeyboard)
{
    // Every step runs first in the date list, then in the name list. Each key must move the
    // highlight and make that row current in the data source.
    openWith(3, View::Bookings);
    struct Step
    {
        Qt::Key key;
        int line;
    };
    // Expected line after each key on three lines. End and Page Down reach the last line (2); Home
    // and Page Up reach the first (0).
    const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_End, 2},      {Qt::Key_Up, 1},
                          {Qt::Key_Home, 0}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 0}};
    for (DataList* list : {dateList(), nameList()}) {
        // Shows the view that owns the list before handing it focus, so the key events reach the
        // list.
        clickToolbar(list == dateList() ? 4 : 5);
        DataSource* source = list == dateList() ? bookings() : contacts();
        list->clickLine(0);
        list->setFocus();
        for (const Step& step : steps) {
            QTest::keyClick(list, step.key);
            EXPECT_EQ(list->currentIndex().row(), step.line);
            // The data source must be on the bookmark of the highlighted line. Moving only the
            // highlight would leave the commands acting on another row.
            EXPECT_EQ(source->bookmark(), list->linesModel()->bookmarkAt(step.line)) << step.key;
        }
        QTest::keyClick(list, Qt::Key_Down);
    }
    EXPECT_EQ(text(QStringLiteral("Label9")), kNames.at(1));
    clickToolbar(4);
    EXPECT_EQ(text(QStringLiteral("Label32")), QStringLiteral("6/1/2005"));
    // The delete question names the booking reached by the keyboard, which proves commands act on
    // it. No declines, so nothing is deleted.
    env.messages.expectNo();
    click(QStringLiteral("cmdDeletebooking"));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Are you sure you want to delete this Booking for 6/1/2005?"));
}

// In the Bookings and Contacts views the schedule underneath takes neither the focus nor access keys.
TEST_F(CommandsTest, CoveredControlsTakeNoKeys)
{
    // Templates are installed because the Alt+P checks print, and a missing template would add a
    // box.
    QString error;
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    openWith(3, View::Bookings);
    // Keyboard focus and access keys only act in the active window, so the test waits until the
    // main window is active.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    // Schedule controls that stay beneath the Bookings and Contacts views.
    const QStringList covered = {QStringLiteral("MSFlexGrid1"), QStringLiteral("cmdAddbooking"),
                                 QStringLiteral("cmdPrintsched"), QStringLiteral("cmdDate"), QStringLiteral("cmdLake")};
    for (const View view : {View::Bookings, View::Contacts}) {
        clickToolbar(view == View::Bookings ? 4 : 5);
        QApplication::processEvents();
        (view == View::Bookings ? dateList() : nameList())->setFocus();
        // Forty Tab presses cycle through the focus chain. Neither focus nor any child of a
        // covered control may receive it.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            for (const QString& name : covered) {
                auto* control = child<QWidget>(name);
                EXPECT_FALSE(focus == control || control->isAncestorOf(focus)) << name.toStdString();
            }
        }
    }
    // Alt+P in the Bookings view is its own "&Print Booking", not the schedule's "&Print Schedule".
    clickToolbar(4);
    dateList()->clickLine(1);
    // Alt+P in the Bookings view must run the trip template. The short wait lets the shortcut's
    // work finish before the report is checked.
    QTest::keyClick(m_main->windowHandle(), Qt::Key_P, Qt::AltModifier);
    QTest::qWait(250);
    ASSERT_NE(env.services.report, nullptr);
    EXPECT_EQ(env.services.report->reportFileName(), env.services.file(QStringLiteral("trip.rpt")));
    // Back on the Schedule view its own controls take the keys again.
    clickToolbar(3);
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::keyClick(m_main->windowHandle(), Qt::Key_P, Qt::AltModifier);
    QTest::qWait(250);
    EXPECT_EQ(env.services.report->reportFileName(), env.services.file(QStringLiteral("schedule.rpt")));
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test
