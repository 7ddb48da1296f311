/*
 * Tests the contact data-entry window in both of its modes: adding a new contact and editing the
 * main window's current one. The fixture registers the editor factory, adds a second contact row
 * and refreshes the main window's contacts. openNew and openEdit open the editor the way the main
 * window's two commands do. The tests then type into the bound boxes, click Save or Cancel and
 * unload closed windows. They check the Phone table through the environment, and check the main
 * window's count label and its current row afterwards.
 */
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
using namespace quorvik::test;

namespace {

// Each entry gives a box's object name, the caption of the label beside it and the Phone column it
// is bound to; the order is also the expected tab order.
const BoundBox kBoxes[] = {{"Text1", "Name:", "Name"},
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
        // A second row makes the first and last contacts differ; the refresh makes the main
        // window's record set include it.
        env.exec(QStringLiteral("INSERT INTO Phone (Name, City) VALUES ('Second Contact', 'Dover')"));
        main.contacts->refresh();
    }

    // "&Add new Contact": show, AddNew on Data1.
    QWidget* openNew()
    {
        return openWith<ContactEditor>([](ContactEditor& editor) { return editor.startNew(); });
    }

    // "&Edit this Contact": show, heading, bookmark of the main window's current contact, Edit.
    QWidget* openEdit()
    {
        return openWith<ContactEditor>(
            [&](ContactEditor& editor) { return editor.startEdit(main.contacts->bookmark()); });
    }

    void type(const char* box, const QString& text)
    {
        QWidget* control = get<QWidget>(QLatin1String(box));
        // Focusing with a tab reason before typing gives the box focus the way a user tabbing into
        // it would, before the keystrokes arrive.
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(control, text);
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(QLatin1String(button)), Qt::LeftButton); }
    // Asks rowid for the MIN and MAX of Phone; the tests use these as the first contact and the
    // most recently added one.
    qint64 firstContact() { return rowid("Phone", "MIN"); }
    qint64 lastContact() { return rowid("Phone", "MAX"); }
};

TEST_F(ContactEditorTest, WindowHasItsCaptionHeadingAndBoxes)
{
    openNew();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmAddcontact"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Contacts Data Entry"));
    EXPECT_EQ(window->size(), QSize(4830 / 15, 6450 / 15));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // fixed border
    auto* heading = get<QLabel>(QStringLiteral("Label1"));
    EXPECT_EQ(heading->text(), QStringLiteral("Adding a new Contact"));
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 9.75);

    QStringList expectedTab;
    for (const BoundBox& box : kBoxes) {
        SCOPED_TRACE(box.name);
        QWidget* control = get<QWidget>(QLatin1String(box.name));
        ASSERT_NE(control, nullptr);
        // Only the remarks box, Text10, is multi-line; every other box must be a one-line edit.
        const bool remarks = QLatin1String(box.name) == QLatin1String("Text10");
        EXPECT_EQ(qobject_cast<QPlainTextEdit*>(control) != nullptr, remarks);
        EXPECT_EQ(qobject_cast<QLineEdit*>(control) != nullptr, !remarks); // State is a plain text box
        EXPECT_TRUE(labelledBy(window, control, box.label));
        expectedTab << QLatin1String(box.name);
    }
    expectedTab << QStringLiteral("cmdCancel") << QStringLiteral("cmdSave");
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdSave"))->text(), QStringLiteral("&Save"));

    // Tabbing from Text1 for as many stops as there are expected names must visit the ten boxes in
    // order, then Cancel, then Save.
    EXPECT_EQ(tabVisits(get<QWidget>(QStringLiteral("Text1")), expectedTab.size()), expectedTab);
}

TEST_F(ContactEditorTest, SavingAnEmptyContactAddsItAndRecounts)
{
    // The main window is moved to its last row first, so the final check shows that Save moves it
    // back to the first row.
    main.contacts->moveLast();
    const int before = env.count(QStringLiteral("Phone"));
    openNew();
    click("cmdSave");
    unloadClosed();
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before + 1);
    for (const BoundBox& box : kBoxes)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QLatin1String(box.field)), QString());
    // After Save, the main window's count label shows the new total.
    EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before + 1));
    // The main window's first contact is current, not the one just saved.
    EXPECT_EQ(main.contacts->bookmark(), firstContact());
}

TEST_F(ContactEditorTest, EveryBoxIsStoredInItsField)
{
    openNew();
    for (const BoundBox& box : kBoxes)
        type(box.name, QStringLiteral("v ") + QLatin1String(box.field));
    click("cmdSave");
    unloadClosed();
    for (const BoundBox& box : kBoxes)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QLatin1String(box.field)),
                  QStringLiteral("v ") + QLatin1String(box.field));
}

TEST_F(ContactEditorTest, EditingChangesTheCurrentContact)
{
    // The last contact is the one the fixture added, so Edit opens it with its name and city.
    main.contacts->moveLast();
    const int before = env.count(QStringLiteral("Phone"));
    openEdit();
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Editing this Contact"));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Second Contact"));
    auto* city = get<QLineEdit>(QStringLiteral("Text3"));
    city->setFocus(Qt::TabFocusReason);
    // Selecting all first makes the typed city replace the old one instead of adding to it.
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Smyrna"));
    click("cmdSave");
    unloadClosed();
    // An edit updates the row in place: the count stays the same and the name is kept.
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QStringLiteral("City")), QStringLiteral("Smyrna"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Phone"), lastContact(), QStringLiteral("Name")),
              QStringLiteral("Second Contact"));
    EXPECT_EQ(main.label28->text(), QStringLiteral("%1 Contacts are Saved").arg(before));
    EXPECT_EQ(main.contacts->bookmark(), firstContact());
}

TEST_F(ContactEditorTest, EveryOpeningStartsWithTheAddingHeading)
{
    openEdit();
    // The editor is first opened for editing and then cancelled, so the next open shows whether
    // the editing heading and the old values carry over.
    click("cmdCancel");
    unloadClosed();
    openNew();
    EXPECT_EQ(get<QLabel>(QStringLiteral("Label1"))->text(), QStringLiteral("Adding a new Contact"));
    EXPECT_EQ(get<QLineEdit>(QStringLiteral("Text1"))->text(), QString());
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
    // Save still inserts the row when there is no main window to refresh.
    EXPECT_EQ(env.count(QStringLiteral("Phone")), before + 1);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddcontact")));
}

} // namespace
