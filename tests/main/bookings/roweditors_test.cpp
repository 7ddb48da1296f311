// What the three row editors share through RowEditor: openers refused while a row is pending, Cancel and
// the close box, and a Save that fails. One table row an editor.
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "editortesting.h"
#include "main/bookings/bookingeditor.h"
#include "main/bookings/tripsummary.h"
#include "main/contacts/contacteditor.h"
#include "testenv.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvik;
using namespace quorvik::test;

namespace {

struct EditorCase
{
    const char* name;   // names the test rows
    const char* window; // its window name
    QWidget* (*factory)(Services&);
    const char* table;             // Data1's table
    const char* secondRow;         // inserted before each test: the table's last row, the one the tests edit
    const char* box;               // a box the tests type into
    const char* field;             // its field
    const char* stored;            // that field in the second row
    const char* save;              // the Save button
    DataSource* LoadedMain::*list; // the main window's list that Save refreshes
    // AddNew as the opener takes it, for the day the booking editor starts on; nullptr: the editor only edits.
    bool (*startNew)(RowEditor*, const QDate& day);
    // What tells which row is pending (caption, heading, date, summary), and what it reads while the editor
    // adds a row for 2026-08-01 and while it edits the second row.
    QStringList (*marks)(QWidget*);
    QStringList adding;
    QStringList editing;
    const char* failure; // how a failed Save's message starts
    bool recounts;       // Save rewrites the main window's contact count
};

template <typename T> T* child(QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QLatin1String(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

QString textOf(QWidget* control)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* drop = qobject_cast<QComboBox*>(control))
        return drop->currentText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        return text->toPlainText();
    ADD_FAILURE() << "no text box: " << control->objectName().toStdString();
    return {};
}

// Typed over what the box shows.
void enter(QWidget* box, const QString& text)
{
    box->setFocus(Qt::TabFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->selectAll();
    else if (auto* drop = qobject_cast<QComboBox*>(box))
        drop->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
}

const EditorCase kBookingEditor{
    "BookingEditor",
    "frmBooking",
    makeBookingEditor,
    "Booking",
    "INSERT INTO Booking (Date, Lake, Name, \"Total Charge\", \"Deposit Amount\", \"Balance Due\") "
    "VALUES ('2026-05-01', 'Lake Barkley', 'Second Client', '300.00', '100.00', '200.00')",
    "Text2",
    "Name",
    "Second Client",
    "cmdOK",
    &LoadedMain::bookings,
    [](RowEditor* editor, const QDate& day) { return qobject_cast<BookingEditor*>(editor)->startNew(day); },
    [](QWidget* window) {
        return QStringList{window->windowTitle(), child<DateBox>(window, "DTPicker1")->date().toString(Qt::ISODate)};
    },
    {"Add a new Booking", "2026-08-01"},
    {"Editing this Booking", "2026-05-01"},
    "The booking could not be saved:\n",
    false};

const EditorCase kContactEditor{
    "ContactEditor",
    "frmAddcontact",
    makeContactEditor,
    "Phone",
    "INSERT INTO Phone (Name, City) VALUES ('Second Contact', 'Dover')",
    "Text1",
    "Name",
    "Second Contact",
    "cmdSave",
    &LoadedMain::contacts,
    [](RowEditor* editor, const QDate&) { return qobject_cast<ContactEditor*>(editor)->startNew(); },
    [](QWidget* window) { return QStringList{child<QLabel>(window, "Label1")->text()}; },
    {"Adding a new Contact"},
    {"Editing this Contact"},
    "The contact could not be saved:\n",
    true};

const EditorCase kTripSummary{"TripSummary",
                              "frmAddtrip",
                              makeTripSummary,
                              "Booking",
                              "INSERT INTO Booking (Date, Lake, Name, Type, Weather) "
                              "VALUES ('2026-05-01', 'Lake Barkley', 'Second Client', 'Half Day', 'Fog')",
                              "Combo1",
                              "Weather",
                              "Fog",
                              "cmdSave",
                              &LoadedMain::bookings,
                              nullptr,
                              [](QWidget* window) { return QStringList{child<QLabel>(window, "Label3")->text()}; },
                              {},
                              {"Second Client"},
                              "The trip results could not be saved:\n",
                              false};

const EditorCase* const kEditors[] = {&kBookingEditor, &kContactEditor, &kTripSummary};
const EditorCase* const kAddingEditors[] = {&kBookingEditor, &kContactEditor};

void PrintTo(const EditorCase* c, std::ostream* os)
{
    *os << c->name;
}

std::string editorName(const ::testing::TestParamInfo<const EditorCase*>& info)
{
    return info.param->name;
}

// The program folder and main window with the editor's window registered and its second row stored.
class SharedEditorTest : public EditorTest
{
protected:
    explicit SharedEditorTest(const EditorCase& editorCase) : c(editorCase)
    {
        env.windows.registerFactory(QLatin1String(c.window), c.factory);
        env.exec(QLatin1String(c.secondRow));
        list()->refresh();
    }

    DataSource* list() { return main.*c.list; }
    QString table() const { return QLatin1String(c.table); }
    qint64 firstRow() { return rowid(c.table, "MIN"); }
    qint64 lastRow() { return rowid(c.table, "MAX"); }
    QString storedInLastRow() { return env.fieldOf(table(), lastRow(), QLatin1String(c.field)); }
    QWidget* box() { return get<QWidget>(QLatin1String(c.box)); }
    bool loaded() { return env.windows.isLoaded(QLatin1String(c.window)); }

    RowEditor* showEditor()
    {
        window = env.windows.show(QLatin1String(c.window));
        return qobject_cast<RowEditor*>(window);
    }
    // The menu command's steps: shown, the opener's step for a new row or the main window's current one.
    void open(bool edit)
    {
        RowEditor* editor = showEditor();
        ASSERT_NE(editor, nullptr);
        if (edit)
            EXPECT_TRUE(editor->startEdit(list()->bookmark()));
        else
            EXPECT_TRUE(c.startNew(editor, QDate(2026, 6, 15)));
        EXPECT_TRUE(activate(window));
    }

    const EditorCase& c;
};

class RowEditors : public SharedEditorTest, public ::testing::WithParamInterface<const EditorCase*>
{
protected:
    RowEditors() : SharedEditorTest(*GetParam()) {}
};

TEST_P(RowEditors, OpenersLeaveAPendingRowAlone)
{
    RowEditor* editor = showEditor();
    ASSERT_NE(editor, nullptr);
    if (c.startNew) {
        ASSERT_TRUE(c.startNew(editor, QDate(2026, 8, 1)));
        EXPECT_EQ(c.marks(window), c.adding);
    } else {
        ASSERT_TRUE(editor->startEdit(lastRow()));
        EXPECT_EQ(c.marks(window), c.editing);
    }
    const QStringList pending = c.marks(window);
    enter(box(), QStringLiteral("Typed Before"));
    // Used again while the row is pending: nothing new starts and nothing typed is lost.
    if (c.startNew) {
        EXPECT_FALSE(c.startNew(editor, QDate(2026, 9, 1)));
    }
    EXPECT_FALSE(editor->startEdit(firstRow()));
    EXPECT_EQ(textOf(box()), QStringLiteral("Typed Before"));
    EXPECT_EQ(c.marks(window), pending);
    window->close();
    unloadClosed();

    editor = showEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->startEdit(lastRow()));
    EXPECT_EQ(c.marks(window), c.editing);
    EXPECT_EQ(textOf(box()), QLatin1String(c.stored));
    EXPECT_EQ(get<DataSource>(QStringLiteral("Data1"))->editMode(), DataSource::EditMode::Editing);
}

INSTANTIATE_TEST_SUITE_P(Editors, RowEditors, ::testing::ValuesIn(kEditors), editorName);

class AddingRowEditors : public RowEditors
{
};

TEST_P(AddingRowEditors, FailingSaveKeepsTheWindowAndItsRow)
{
    const int before = env.count(table());
    open(false);
    enter(box(), QStringLiteral("Ann Angler"));
    env.exec(QStringLiteral("PRAGMA query_only = ON"));
    env.messages.expectOk();
    QTest::mouseClick(get<QPushButton>(QLatin1String(c.save)), Qt::LeftButton);
    env.exec(QStringLiteral("PRAGMA query_only = OFF"));
    unloadClosed();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QLatin1String(c.failure)));
    EXPECT_TRUE(loaded());
    EXPECT_EQ(get<DataSource>(QStringLiteral("Data1"))->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(textOf(box()), QStringLiteral("Ann Angler"));
    EXPECT_EQ(env.count(table()), before);
    EXPECT_EQ(main.label28->text(), QStringLiteral("count"));
    // Once the file can be written again, the same Save goes through.
    QTest::mouseClick(get<QPushButton>(QLatin1String(c.save)), Qt::LeftButton);
    unloadClosed();
    EXPECT_EQ(env.count(table()), before + 1);
    EXPECT_FALSE(loaded());
    if (c.recounts) {
        EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Editors, AddingRowEditors, ::testing::ValuesIn(kAddingEditors), editorName);

// Cancel or the close box, after a new row or an edit of the main window's current row.
struct ClosingCase
{
    const EditorCase* editor;
    bool edit;
    bool closeBox;
};

void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.editor->name << (c.edit ? " editing" : " adding") << (c.closeBox ? ", close box" : ", Cancel");
}

std::vector<ClosingCase> closingCases()
{
    std::vector<ClosingCase> cases;
    for (const EditorCase* editor : kEditors)
        for (bool edit : {false, true})
            for (bool closeBox : {false, true})
                if (edit || editor->startNew)
                    cases.push_back({editor, edit, closeBox});
    return cases;
}

class ClosingRowEditors : public SharedEditorTest, public ::testing::WithParamInterface<ClosingCase>
{
protected:
    ClosingRowEditors() : SharedEditorTest(*GetParam().editor) {}
};

TEST_P(ClosingRowEditors, ChangeNothingAndRefreshNothing)
{
    const ClosingCase& closing = GetParam();
    list()->moveLast();
    const int before = env.count(table());
    open(closing.edit);
    enter(box(), QStringLiteral("Not Kept"));
    if (closing.closeBox)
        window->close();
    else
        QTest::mouseClick(get<QPushButton>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    unloadClosed();
    EXPECT_FALSE(loaded());
    EXPECT_EQ(env.count(table()), before);
    EXPECT_EQ(storedInLastRow(), QLatin1String(c.stored));
    EXPECT_EQ(main.label28->text(), QStringLiteral("count")); // not rewritten
    EXPECT_EQ(list()->bookmark(), lastRow());                 // not refreshed
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editors, ClosingRowEditors, ::testing::ValuesIn(closingCases()),
                         [](const ::testing::TestParamInfo<ClosingCase>& info) {
                             return std::string(info.param.editor->name) + (info.param.edit ? "_Edit" : "_New") +
                                    (info.param.closeBox ? "_CloseBox" : "_Cancel");
                         });

} // namespace
