#include "../bookings/editortesting.h"
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "main/contacts/contacteditor.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::activate;
using quorvik::test::EditorTest;
using quorvik::test::LoadedMain;
using quorvik::test::TestEnv;
using quorvik::test::unloadClosed;

namespace {

struct Box
{
    const char* name;
    const char* label;
    const char* field;
};

const Box kBoxes[] = {{"Text1", "Name:", "Name"},
                      {"Text2", "Address:", "Address"},
                      {"Text3", "City:", "City"},
                      {"Text4", "State:", "State"},
                      {"Text5", "Zip Code:", "Zip Code"},
                      {"Text6", "Home Phone:", "Home Telephone Number"},
                      {"Text7", "Work Phone:", "Work Telephone Number"},
                      {"Text8", "Cell Phone:", "Mobile Phone Number"},
                      {"Text9", "Email:", "Email"},
                      {"Text10", "Remarks:", "Remarks"}};

class ContactEditorTest : public EditorTest
{
protected:
    ContactEditorTest()
    {
        env.windows.registerFactory(QStringLiteral("frmAddcontact"), makeContactEditor);
        env.exec(QStringLiteral("INSERT INTO Phone (Name, City) VALUES ('Second Contact', 'Dover')"));
        main.contacts->refresh();
    }

    // "&Add new Contact": show, AddNew on Data1.
    QWidget* openNew()
    {
        auto* editor = env.windows.show<ContactEditor>();
        window = editor;
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor->startNew());
        EXPECT_TRUE(activate(window));
        return window;
    }

    // "&Edit this Contact": show, heading, bookmark of the main window's current contact, Edit.
    QWidget* openEdit()
    {
        auto* editor = env.windows.show<ContactEditor>();
        window = editor;
        EXPECT_NE(editor, nullptr);
        EXPECT_TRUE(editor->startEdit(main.contacts->bookmark()));
        EXPECT_TRUE(activate(window));
        return window;
    }

    void type(const char* box, const QString& text)
    {
        QWidget* control = get<QWidget>(QLatin1String(box));
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(control, text);
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    qint64 firstContact() { return rowid("Phone", "MIN"); }
    qint64 lastContact() { return rowid("Phone", "MAX"); }
};

TEST_F(ContactEditorTest, WindowHasItsCaptionHeadingAndBoxes)
{
    openNew();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmAddcontact"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Contacts Data Entry"));
    EXPECT_EQ(window->size(), QSize(4830 / 15, 6450 / 15));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // fixed border
    auto* heading = get<QLabel>(QStringLiteral("Label1"));
    EXPECT_EQ(heading->text(), QStringLiteral("Adding a new Contact"));
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 9.75);

    QStringList expectedTab;
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.name);
        QWidget* control = get<QWidget>(QLatin1String(box.name));
        ASSERT_NE(control, nullptr);
        const bool remarks = QLatin1String(box.name) == QLatin1String("Text10");
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(control) != nullptr, remarks);
        EXPECT_EQ(qobject_cast<QLineEdit*>(control) != nullptr, !remarks); // State is a plain text box
        bool labelled = false;
        for (auto* label : window->findChildren<QLabel*>())
            labelled |= label->text() == QLatin1String(box.label) && label->buddy() == control;
        EXPECT_TRUE(labelled);
        expectedTab << QLatin1String(box.name);
    }
    expectedTab << QStringLiteral("cmdCancel") << QStringLiteral("cmdSave");
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdSave"))->text(), QStringLiteral("&Save"));

    get<QWidget>(QStringLiteral("Text1"))->setFocus(Qt::TabFocusReason);
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expectedTab.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expectedTab);
}

TEST_F(ContactEditorTest, SavingAnEmptyContactAddsItAndRecounts)
{
    main.contacts->moveLast();
    const int before = env.count(QStringLiteral("Phone"));
    openNew();
    click("cmdSave");
    unloadClosed();
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before + 1);
    for (const Box& box : kBoxes)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QLatin1String(box.field)), QString());
    EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before + 1));
    // The main window's first contact is current, not the one just saved.
    EXPECT_EQ(main.contacts->bookmark(), firstContact());
}

TEST_F(ContactEditorTest, EveryBoxIsStoredInItsField)
{
    openNew();
    for (const Box& box : kBoxes)
        type(box.name, QStringLiteral("v ") + QLatin1String(box.field));
    click("cmdSave");
    unloadClosed();
    for (const Box& box : kBoxes)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QLatin1String(box.field)),
                  QStringLiteral("v ") + QLatin1String(box.field));
}

TEST_F(ContactEditorTest, EditingChangesTheCurrentContact)
{
    main.contacts->moveLast();
    const int before = env.count(QStringLiteral("Phone"));
    openEdit();
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Editing this Contact"));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Second Contact"));
    auto* city = get<QLineEdit>(QStringLiteral("Text3"));
    city->setFocus(Qt::TabFocusReason);
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Smyrna"));
    click("cmdSave");
    unloadClosed();
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QStringLiteral("City")), QStringLiteral("Smyrna"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QStringLiteral("Name")),
              QStringLiteral("Second Contact"));
    EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before));
    EXPECT_EQ(main.contacts->bookmark(), firstContact());
}

TEST_F(ContactEditorTest, CancelAndCloseBoxChangeNothing)
{
    const int before = env.count(QStringLiteral("Phone"));
    main.contacts->moveLast();
    struct Case
    {
        bool edit;
        bool closeBox;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(QStringLiteral("edit %1 close box %2").arg(c.edit).arg(c.closeBox).toStdString());
        c.edit ? openEdit() : openNew();
        get<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("Not Kept"));
        if (c.closeBox)
            window->close();
        else
            click("cmdCancel");
        unloadClosed();
        EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
        EXPECT_EQ(env.count(QStringLiteral("Phone")), before);
        EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QStringLiteral("Name")),
                  QStringLiteral("Second Contact"));
        EXPECT_EQ(main.label28->text(), QStringLiteral("count")); // not rewritten
        EXPECT_EQ(main.contacts->bookmark(), lastContact());      // not refreshed
    }
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(ContactEditorTest, EveryOpeningStartsWithTheAddingHeading)
{
    openEdit();
    click("cmdCancel");
    unloadClosed();
    openNew();
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Adding a new Contact"));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QString());
}

TEST_F(ContactEditorTest, OpenerHelpersLeaveAPendingRowAlone)
{
    window = env.windows.show(QStringLiteral("frmAddcontact"));
    auto* editor = qobject_cast<ContactEditor*>(window);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->startNew());
    get<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("Typed Before"));
    EXPECT_FALSE(editor->startNew());
    EXPECT_FALSE(editor->startEdit(firstContact()));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Typed Before"));
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Adding a new Contact"));
    window->close();
    unloadClosed();

    window = env.windows.show(QStringLiteral("frmAddcontact"));
    editor = qobject_cast<ContactEditor*>(window);
    ASSERT_TRUE(editor->startEdit(lastContact()));
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Editing this Contact"));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Second Contact"));
}

TEST_F(ContactEditorTest, FailingUpdateKeepsTheWindowAndItsRow)
{
    const int before = env.count(QStringLiteral("Phone"));
    openNew();
    type("Text1", QStringLiteral("Ann Angler"));
    env.exec(QStringLiteral("PRAGMA query_only = ON"));
    env.messages.expectOk();
    click("cmdSave");
    env.exec(QStringLiteral("PRAGMA query_only = OFF"));
    unloadClosed();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The contact could not be saved:\n")));
    EXPECT_TRUE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
    EXPECT_EQ(get<DataSource>(QStringLiteral("Data1"))->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Ann Angler"));
    EXPECT_EQ(main.label28->text(), QStringLiteral("count"));
    click("cmdSave");
    unloadClosed();
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before + 1);
    EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before + 1));
}

TEST_F(ContactEditorTest, SaveWithoutTheMainWindowSkipsItsRefresh)
{
    delete main.window; // unloads: its data sources close
    unloadClosed();
    ASSERT_FALSE(env.windows.isLoaded(QStringLiteral("frmMain")));
    const int before = env.count(QStringLiteral("Phone"));
    openNew();
    type("Text1", QStringLiteral("Ann Angler"));
    click("cmdSave");
    unloadClosed();
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before + 1);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
}

} // namespace
