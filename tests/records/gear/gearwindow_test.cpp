/*
 * Drives the gear window, with tabs for rods, boats and other equipment, through the window
 * registry, and checks what the user sees and what reaches the database. Each TabCase holds one
 * tab's widget names, texts, colour, report and help topic, so the GearTab suite runs the same
 * command tests on all three tabs. fill writes numbered rows keyed by the tab's key field, and
 * Gear finds the window's widgets by object name. env.messages records each message box and
 * answers it with whatever the test queued beforehand through expectOk, expectYes or expectNo.
 */
#include "../recordtesting.h"

#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/reportcomponent.h"
#include "records/gear/gearwindow.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <optional>

using namespace quorvik;
using namespace quorvik::test;

namespace {

// Object name under which the factory is registered and by which the registry finds the open
// window.
const QString kGear = QStringLiteral("frmFgear");

// What each tab of the gear window is, as the user meets it.
struct TabCase
{
    // Index of the tab in SSTab1; also selects the tab's toolbar and record controller in the
    // window.
    int tab;
    const char* name;
    const char* table;
    const char* keyField; // the field the rows of a fixture are told apart by
    // Object name of the tab's DataSource child.
    const char* source;
    const char* toolbar;
    // Group box holding the four move buttons.
    const char* frame;
    // Appended to cmdFirst, cmdBack, cmdNext and cmdLast to find this tab's buttons; the rods
    // buttons carry no suffix.
    const char* moveSuffix;
    QStringList boxes; // bound boxes, in tab order
    // Widget that gets focus after New; for Equipment this is the item combo, not a text box.
    const char* newFocus;
    // Text box that tests type into and that Edit selects.
    const char* firstText;
    // Follows the number in Label22 and starts with a space, e.g. "5" + " Rods and Reels are
    // saved.".
    const char* countText;
    // Colour the count label takes once this tab is chosen.
    QColor colour;
    const char* firstNotice;
    const char* lastNotice;
    // Lines of the warning shown instead of deleting the only row; the window joins them with
    // newlines.
    QStringList guard;
    const char* question;
    const char* report;
    // Help context number that Help opens.
    int topic;
};

// Lets gtest print a parameter by its tab name instead of a pointer value.
void PrintTo(const TabCase* c, std::ostream* os)
{
    *os << c->name;
}

const TabCase kRods{0,
                    "Rods",
                    "Rods",
                    "Reel Make",
                    "Data1",
                    "Toolbar1",
                    "Frame5",
                    "",
                    {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "Text8"},
                    "Text1",
                    "Text1",
                    " Rods and Reels are saved.",
                    QColor(0, 128, 0),
                    "This is the first Rod and Reel.",
                    "This is the last Rod and Reel.",
                    {"This Rod and Reel can not be deleted.", "You can edit this Rod and Reel.",
                     "At least one record has to be present at all times."},
                    "Are you sure you want to delete this Rod and Reel?",
                    "rods.rpt",
                    2600};
const TabCase kBoat{1,
                    "Boat",
                    "Boat",
                    "Boat",
                    "Data2",
                    "Toolbar2",
                    "Frame8",
                    "B",
                    {"Text9", "Text10", "Text11", "Text12", "Text13", "Text14"},
                    "Text9",
                    "Text9",
                    " Boats and Motors are saved.",
                    QColor(128, 0, 0),
                    "This is the first boat record.",
                    "This is the last boat record.",
                    {"This Boat and Motor can not be deleted.", "You can edit this Boat and Motor.",
                     "At least one record has to be present at all times."},
                    "Are you sure you want to delete this Boat and Motor?",
                    "boat.rpt",
                    2700};
const TabCase kEquipment{
    2,
    "Equipment",
    "Equipment",
    "Make",
    "Data3",
    "Toolbar3",
    "Frame7",
    "E",
    {"Combo1", "Text15", "Text16", "Text17", "Text18", "Text19"},
    "Combo1",
    "Text15",
    " Equipment Items are saved.",
    QColor(0, 0, 192),
    "This is the first item.",
    "This is the last item.",
    {"This item can not be deleted.", "You can edit this item.", "At least one record has to be present at all times."},
    "Are you sure you want to delete this item?",
    "equipment.rpt",
    2800};

// Order matches the tab indices and gives the order of the GearTab instances.
const TabCase* const kAllTabs[] = {&kRods, &kBoat, &kEquipment};

QString rowName(const TabCase& c, int i)
{
    // For example, rowName(kBoat, 2) gives "Boat2".
    return QString::fromLatin1(c.name) + QString::number(i);
}

// Rows r1..rN of a tab's table (rowids 1..N), told apart by the tab's key field.
void fill(TestEnv& env, const TabCase& c, int rows)
{
    // Clearing first makes rowids 1..rows the whole table. Only the rowid and the key field are
    // set, so every other field of a fixture row is left at its default.
    env.clearTable(QString::fromLatin1(c.table));
    for (int i = 1; i <= rows; ++i)
        env.exec(QStringLiteral("INSERT INTO \"%1\" (rowid, \"%2\") VALUES (%3, '%4')")
                     .arg(QLatin1String(c.table), QLatin1String(c.keyField), QString::number(i), rowName(c, i)));
}

// The gear window shown through the registry, as the main window opens it.
struct Gear
{
    explicit Gear(TestEnv& env) : env(env)
    {
        env.windows.registerFactory(kGear, makeGearWindow);
        // show returns a plain widget; qobject_cast gives null if the registered factory built
        // something else, which the next line catches.
        window = qobject_cast<GearWindow*>(env.windows.show(kGear));
        EXPECT_NE(window, nullptr);
        // Waits for activation so that focus checks and key clicks act on the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        tabs = window->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
        count = window->findChild<QLabel*>(QStringLiteral("Label22"));
    }

    DataSource* data(const TabCase& c) const { return window->findChild<DataSource*>(QLatin1String(c.source)); }
    QString current(const TabCase& c) const { return data(c)->value(QString::fromLatin1(c.keyField)); }
    QWidget* box(const char* name) const { return window->findChild<QWidget*>(QLatin1String(name)); }
    QPushButton* move(const TabCase& c, const char* name) const
    {
        // For example, move(kBoat, "cmdNext") finds "cmdNextB".
        return window->findChild<QPushButton*>(QLatin1String(name) + QLatin1String(c.moveSuffix));
    }
    void clickMove(const TabCase& c, const char* name) const { QTest::mouseClick(move(c, name), Qt::LeftButton); }
    void command(const TabCase& c, const char* key) const
    {
        clickToolbar(window, QString::fromLatin1(c.toolbar), QString::fromLatin1(key));
    }
    QAction* action(const TabCase& c, const char* key) const
    {
        // Looks the action up by its command key in the tab's KeyedToolbar, not by position.
        return window->toolbar(c.tab)->action(QString::fromLatin1(key));
    }
    void choose(int tab) const
    {
        QTabBar* bar = tabs->tabBar();
        // Clicks the centre of the tab's rectangle as a user would, so a disabled tab ignores the
        // click instead of being forced current.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }
    bool editing(const TabCase& c) const { return window->records(c.tab)->isEditing(); }
    // Reads the label's WindowText palette role, which is where the tab colour is expected.
    QColor countColour() const { return count->palette().color(QPalette::WindowText); }

    TestEnv& env;
    GearWindow* window = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* count = nullptr;
};

// Every control of a tab's state table in the state it should have.
void expectState(const Gear& g, const TabCase& c, bool editing)
{
    // Browse mode enables the six commands and disables Undo and Save; editing turns both groups
    // around.
    for (const char* key : {"New", "Edit", "Delete", "Print", "Help", "Exit"})
        EXPECT_EQ(g.action(c, key)->isEnabled(), !editing) << c.name << " " << key;
    for (const char* key : {"Undo", "Save"})
        EXPECT_EQ(g.action(c, key)->isEnabled(), editing) << c.name << " " << key;
    EXPECT_EQ(g.window->findChild<QGroupBox*>(QLatin1String(c.frame))->isEnabled(), !editing);
    for (const char* move : {"cmdFirst", "cmdBack", "cmdNext", "cmdLast"})
        EXPECT_EQ(g.move(c, move)->isEnabled(), !editing) << c.name << " " << move;
    // In browse mode the bound boxes are locked; while editing they are open for typing.
    for (const QString& name : c.boxes)
        EXPECT_EQ(isBoxLocked(g.window->findChild<QWidget*>(name)), !editing) << name.toStdString();
    // Only the other tabs are checked; the tab being edited stays enabled so it remains current.
    for (int other = 0; other < GearWindow::kTabs; ++other) {
        if (other != c.tab) {
            EXPECT_EQ(g.tabs->isTabEnabled(other), !editing) << c.name << " tab " << other;
        }
    }
    EXPECT_EQ(g.editing(c), editing);
}

void typeInto(QWidget* box, const QString& text)
{
    // Text for an editable combo goes into its line edit, where the typed value is kept.
    if (auto* combo = qobject_cast<QComboBox*>(box))
        QTest::keyClicks(combo->lineEdit(), text);
    else
        QTest::keyClicks(box, text);
}

// ---- the window as it opens ----

TEST(GearWindow, OpensOnRodsInBrowseWithTheRodsCountInTheDefaultColour)
{
    TestEnv env;
    // Five rods and two boats, so the count label must show the rods count whatever else is
    // stored.
    fill(env, kRods, 5);
    fill(env, kBoat, 2);
    Gear g(env);
    EXPECT_EQ(g.window->objectName(), kGear);
    EXPECT_EQ(g.window->windowTitle(), QStringLiteral("Fishing Gear Log"));
    EXPECT_EQ(g.tabs->currentIndex(), 0);
    EXPECT_EQ(g.count->text(), QStringLiteral("5 Rods and Reels are saved."));
    // A fresh QLabel gives the default text colour, so opening applies none of the tabs' colours.
    EXPECT_EQ(g.countColour(), QLabel().palette().color(QPalette::WindowText));
    const QStringList titles{"Rods and Reels", "Boat and Motor", "Other Equipment"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g.tabs->tabText(i), titles.at(i));
    for (const TabCase* c : kAllTabs) {
        expectState(g, *c, false);
        EXPECT_EQ(g.window->findChild<QGroupBox*>(QLatin1String(c->frame))->title(), QStringLiteral("Select"));
        const char* const captions[] = {"<< First", "< Back", "Next >", "Last >>"};
        const char* const names[] = {"cmdFirst", "cmdBack", "cmdNext", "cmdLast"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(g.move(*c, names[i])->text(), QString::fromLatin1(captions[i]));
    }
    // Every DataSource opens on its first row, and the first box of each tab shows that row's key
    // field.
    EXPECT_EQ(g.current(kRods), QStringLiteral("Rods1"));
    EXPECT_EQ(g.current(kBoat), QStringLiteral("Boat1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(g.box("Text1"))->text(), QStringLiteral("Rods1"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(g.box("Text9"))->text(), QStringLiteral("Boat1"));
    // Opening must not show any message.
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(GearWindow, EachToolbarHoldsTheNineButtonsByPosition)
{
    TestEnv env;
    Gear g(env);
    const QStringList newTips{"Add a new Rod or Reel", "Add a new Boat and Motor", "Add new Equipment"};
    const QStringList editTips{"Edit this Rod or Reel", "Edit this Boat and Motor", "Edit this item"};
    const QStringList deleteTips{"Delete this Rod and Reel", "Delete this Boat and Motor", "Delete this item"};
    for (int tab = 0; tab < 3; ++tab) {
        KeyedToolbar* bar = g.window->toolbar(tab);
        // Nine positions; button() counts them from 1.
        ASSERT_EQ(bar->size(), 9);
        struct Expected
        {
            const char* key;
            const char* caption;
            QString tip;
            bool enabled;
        };
        // The first five captions end in a blank. Position 6 is an empty placeholder, and only
        // Undo and Save start disabled.
        const Expected expected[] = {{"New", "New ", newTips.at(tab), true},
                                     {"Edit", "Edit ", editTips.at(tab), true},
                                     {"Undo", "Undo ", QStringLiteral("Undo changes"), false},
                                     {"Save", "Save ", QStringLiteral("Save changes"), false},
                                     {"Delete", "Delete ", deleteTips.at(tab), true},
                                     {nullptr, nullptr, QString(), true},
                                     {"Print", "Print", QStringLiteral("Print Preview"), true},
                                     {"Help", "Help", QStringLiteral("Show Help"), true},
                                     {"Exit", "Exit", QStringLiteral("Exit"), true}};
        for (int position = 1; position <= 9; ++position) {
            const Expected& e = expected[position - 1];
            QAction* button = bar->button(position);
            if (!e.key) {
                // An empty placeholder: no text, no command.
                EXPECT_TRUE(button->text().isEmpty());
                EXPECT_FALSE(button->isSeparator());
                EXPECT_TRUE(button->data().toString().isEmpty());
                continue;
            }
            EXPECT_EQ(button->data().toString(), QString::fromLatin1(e.key)) << tab << " " << position;
            EXPECT_EQ(button->text(), QString::fromLatin1(e.caption)) << tab << " " << position;
            EXPECT_EQ(button->toolTip(), e.tip) << tab << " " << position;
            EXPECT_EQ(button->isEnabled(), e.enabled) << tab << " " << position;
        }
    }
}

TEST(GearWindow, ItemListInItsOrder)
{
    TestEnv env;
    Gear g(env);
    auto* item = qobject_cast<QComboBox*>(g.box("Combo1"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEditable());
    QStringList items;
    for (int i = 0; i < item->count(); ++i)
        items << item->itemText(i);
    // The combo is editable, so an item outside this list can be typed (see
    // TypedItemIsStoredExactlyAsTyped).
    EXPECT_EQ(items, (QStringList{"Depth Finder", "Trolling Motor", "Global Positioning System", "Spare Prop",
                                  "Life Jacket", "Tackle Box", "Battery Charger", "Downrigger", "Rain Suit"}));
    EXPECT_EQ(g.window->findChild<QLabel*>(QStringLiteral("Label21"))->text(),
              QStringLiteral("Select an Item or type your own in the item box."));
}

// ---- the commands of each tab ----

class GearTab : public ::testing::TestWithParam<const TabCase*>
{
protected:
    const TabCase& c() const { return *GetParam(); }

    // The tab's table holding rows 1..rows, the window shown on that tab.
    Gear& openOn(int rows)
    {
        // Rows are filled before the window is built so it opens on them. Gear is held in an
        // optional because it can only be built after fill, inside each test.
        fill(env, c(), rows);
        gear.emplace(env);
        gear->choose(c().tab);
        return *gear;
    }
    int rowsStored() { return env.count(QString::fromLatin1(c().table)); }
    QString stored(qint64 row)
    {
        return env.fieldOf(QString::fromLatin1(c().table), row, QString::fromLatin1(c().keyField));
    }

    // env is declared before gear, so gear, which refers to env, is destroyed first.
    TestEnv env;
    std::optional<Gear> gear;
};

TEST_P(GearTab, SaveAfterNewMakesTheNewRowCurrentAndCountsIt)
{
    Gear& g = openOn(3);
    g.clickMove(c(), "cmdNext"); // row 2 current before New
    g.command(c(), "New");
    expectState(g, c(), true);
    // Focus may sit on a child, such as the combo's line edit on the Equipment tab, hence the
    // isAncestorOf check.
    QWidget* focus = g.box(c().newFocus);
    EXPECT_TRUE(focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()));
    for (const QString& name : c().boxes)
        EXPECT_TRUE(boxText(g.window->findChild<QWidget*>(name)).isEmpty()) << name.toStdString();
    typeInto(g.box(c().firstText), QStringLiteral("fresh"));
    // The answer is queued before Save because Save shows an information box that waits for it.
    env.messages.expectOk();
    g.command(c(), "Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been saved."));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    // Three fixture rows plus the new one; the new row gets rowid 4 and becomes the bookmark.
    EXPECT_EQ(rowsStored(), 4);
    EXPECT_EQ(g.data(c())->bookmark(), 4);
    EXPECT_EQ(boxText(g.box(c().firstText)), QStringLiteral("fresh"));
    // The count label is refreshed by the save, from 3 to 4.
    EXPECT_EQ(g.count->text(), QStringLiteral("4") + QString::fromLatin1(c().countText));
    expectState(g, c(), false);
}

TEST_P(GearTab, SaveStoresEmptyBoxesWithoutAnyCheck)
{
    Gear& g = openOn(1);
    g.command(c(), "New");
    env.messages.expectOk();
    g.command(c(), "Save");
    EXPECT_EQ(rowsStored(), 2);
    // The new row's key field reads back empty, since nothing was typed and Save performs no
    // check.
    EXPECT_EQ(stored(2), QString());
    expectState(g, c(), false);
}

TEST_P(GearTab, UndoAfterNewAddsNothingAndAfterEditChangesNothing)
{
    Gear& g = openOn(3);
    g.clickMove(c(), "cmdLast");
    g.command(c(), "New");
    typeInto(g.box(c().firstText), QStringLiteral("dropped"));
    // Undo after New returns to row 3, the row that was current before New, and adds nothing.
    g.command(c(), "Undo");
    EXPECT_EQ(rowsStored(), 3);
    EXPECT_EQ(g.current(c()), rowName(c(), 3));
    expectState(g, c(), false);

    g.command(c(), "Edit");
    QWidget* first = g.box(c().firstText);
    // Edit puts the focus on the first text box.
    EXPECT_TRUE(first->hasFocus());
    typeInto(first, QStringLiteral("x"));
    g.command(c(), "Undo");
    EXPECT_EQ(stored(3), rowName(c(), 3));
    EXPECT_EQ(g.current(c()), rowName(c(), 3));
    // Undo leaves no selection in the first text box.
    auto* line = qobject_cast<QLineEdit*>(first);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->hasSelectedText());
    expectState(g, c(), false);
    // Neither Undo shows a message.
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_P(GearTab, EditSelectsTheFirstTextBoxAndSaveWritesTheChange)
{
    Gear& g = openOn(2);
    g.command(c(), "Edit");
    auto* first = qobject_cast<QLineEdit*>(g.box(c().firstText));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->hasFocus());
    // Edit selects all of row 1's text from position 0, so typing replaces it and "changed" is
    // stored rather than appended.
    EXPECT_EQ(first->selectedText(), rowName(c(), 1));
    EXPECT_EQ(first->selectionStart(), 0);
    QTest::keyClicks(first, QStringLiteral("changed"));
    env.messages.expectOk();
    g.command(c(), "Save");
    EXPECT_EQ(stored(1), QStringLiteral("changed"));
    // Saving an edit keeps the same row current.
    EXPECT_EQ(g.data(c())->bookmark(), 1);
    EXPECT_FALSE(first->hasSelectedText());
    EXPECT_EQ(g.count->text(), QStringLiteral("2") + QString::fromLatin1(c().countText));
}

TEST_P(GearTab, EndsOfTheTableAreSaidOnceAndFirstAndLastSayNothing)
{
    Gear& g = openOn(3);
    env.messages.expectOk();
    // Back on the first row shows firstNotice once and stays on row 1.
    g.clickMove(c(), "cmdBack");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QString::fromLatin1(c().firstNotice));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(g.current(c()), rowName(c(), 1));

    g.clickMove(c(), "cmdLast");
    // A second Last, already at the end, must say nothing; only Back and Next announce the ends.
    g.clickMove(c(), "cmdLast");
    EXPECT_EQ(g.current(c()), rowName(c(), 3));
    env.messages.expectOk();
    // Next on the last row shows lastNotice, the second message of the test.
    g.clickMove(c(), "cmdNext");
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_EQ(env.messages.last().text, QString::fromLatin1(c().lastNotice));
    EXPECT_EQ(g.current(c()), rowName(c(), 3));

    g.clickMove(c(), "cmdFirst");
    g.clickMove(c(), "cmdFirst");
    EXPECT_EQ(g.current(c()), rowName(c(), 1));
    g.clickMove(c(), "cmdNext");
    EXPECT_EQ(g.current(c()), rowName(c(), 2));
    g.clickMove(c(), "cmdBack");
    EXPECT_EQ(g.current(c()), rowName(c(), 1));
    // No further messages after the two end notices.
    EXPECT_EQ(env.messages.count(), 2);
}

TEST_P(GearTab, DeleteGuardKeepsTheOnlyRow)
{
    Gear& g = openOn(1);
    env.messages.expectOk();
    // With one row left the guard warning is shown instead of the question (one message in all),
    // and the row is kept.
    g.command(c(), "Delete");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, c().guard.join(QLatin1Char('\n')));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(rowsStored(), 1);

    // Edit and Save still work on that row.
    g.command(c(), "Edit");
    // Saving an unchanged row still shows the saved message, so an answer is queued.
    env.messages.expectOk();
    g.command(c(), "Save");
    expectState(g, c(), false);
}

TEST_P(GearTab, DeleteAskedAndAnsweredMovesToTheNeighbour)
{
    Gear& g = openOn(4);
    // No: nothing changes and nothing more is said.
    env.messages.expectNo();
    g.command(c(), "Delete");
    ASSERT_EQ(env.messages.count(), 1);
    // Answering No must leave all four rows and add no further message.
    EXPECT_EQ(env.messages.last().text, QString::fromLatin1(c().question));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Delete Information"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(rowsStored(), 4);

    // A row in the middle: the one after it becomes current.
    g.clickMove(c(), "cmdNext");
    env.messages.expectYes();
    g.command(c(), "Delete");
    // Deleting row 2 of 4 makes row 3 current, and the count drops to 3.
    EXPECT_EQ(g.current(c()), rowName(c(), 3));
    EXPECT_EQ(g.count->text(), QStringLiteral("3") + QString::fromLatin1(c().countText));

    // The last row: the one before it becomes current.
    g.clickMove(c(), "cmdLast");
    env.messages.expectYes();
    g.command(c(), "Delete");
    // Rows 1, 3 and 4 remain; Last moves to 4, and deleting it makes row 3 current.
    EXPECT_EQ(g.current(c()), rowName(c(), 3));
    EXPECT_EQ(g.count->text(), QStringLiteral("2") + QString::fromLatin1(c().countText));
    EXPECT_EQ(rowsStored(), 2);
    // Three messages: the declined question and the two accepted ones; a successful delete says
    // nothing more.
    EXPECT_EQ(env.messages.count(), 3);
    expectState(g, c(), false);
}

TEST_P(GearTab, WhileEditingOnlyUndoAndSaveRespondAndTheOtherTabsCannotBeChosen)
{
    Gear& g = openOn(3);
    g.command(c(), "Edit");
    expectState(g, c(), true);
    // Clicks on the disabled tabs must not change the current tab.
    for (int other = 0; other < 3; ++other) {
        if (other == c().tab)
            continue;
        g.choose(other);
        EXPECT_EQ(g.tabs->currentIndex(), c().tab);
    }
    // Clicks on the disabled buttons and actions must do nothing: the tab stays in Editing, no
    // message appears, and Exit has not closed the window, which the registry still finds.
    for (const char* move : {"cmdFirst", "cmdBack", "cmdNext", "cmdLast"})
        g.clickMove(c(), move);
    for (const char* key : {"New", "Edit", "Delete", "Print", "Help", "Exit"})
        g.command(c(), key);
    EXPECT_TRUE(g.editing(c()));
    EXPECT_EQ(g.data(c())->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_NE(env.windows.find(kGear), nullptr);
    g.command(c(), "Undo");
    expectState(g, c(), false);
}

TEST_P(GearTab, ChoosingTheTabShowsItsCountInItsColour)
{
    for (const TabCase* t : kAllTabs)
        fill(env, *t, 2 + t->tab);
    Gear g(env);
    // Switching away and back makes the count come from choosing the tab, not from the opening
    // state.
    const int other = c().tab == 0 ? 1 : 0;
    g.choose(other);
    g.choose(c().tab);
    // Each tab holds 2 + its index rows, e.g. three for Boat.
    EXPECT_EQ(g.count->text(), QString::number(2 + c().tab) + QString::fromLatin1(c().countText));
    EXPECT_EQ(g.countColour(), c().colour);
}

TEST_P(GearTab, FailedWriteWarnsAndKeepsTheRowPendingWithNoSavedMessage)
{
    Gear& g = openOn(2);
    // INSERTs into this tab's table now fail with the given message.
    refuseWrites(env, QString::fromLatin1(c().table), QStringLiteral("INSERT"), QStringLiteral("the disk is full"));
    g.command(c(), "New");
    typeInto(g.box(c().firstText), QStringLiteral("keep me"));
    env.messages.expectOk();
    g.command(c(), "Save");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("could not be saved")));
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("the disk is full")));
    EXPECT_TRUE(env.messages.last().text.endsWith(QStringLiteral("What you typed is still here, so nothing is lost.")));
    // After the failure the tab stays in editing with the Adding mode kept, so the typed text
    // remains and no row is written.
    expectState(g, c(), true);
    EXPECT_EQ(g.data(c())->editMode(), DataSource::EditMode::Adding);
    EXPECT_EQ(boxText(g.box(c().firstText)), QStringLiteral("keep me"));
    EXPECT_EQ(rowsStored(), 2);

    // Once the cause is gone the same row is written.
    allowWrites(env, QStringLiteral("INSERT"));
    env.messages.expectOk();
    g.command(c(), "Save");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been saved."));
    EXPECT_EQ(rowsStored(), 3);
    EXPECT_EQ(boxText(g.box(c().firstText)), QStringLiteral("keep me"));
    expectState(g, c(), false);
}

TEST_P(GearTab, FailedDeleteWarnsAndDoesNotMove)
{
    Gear& g = openOn(3);
    g.clickMove(c(), "cmdNext");
    refuseWrites(env, QString::fromLatin1(c().table), QStringLiteral("DELETE"), QStringLiteral("locked"));
    // Two answers are queued: Yes for the question, then Ok for the warning.
    env.messages.expectYes();
    env.messages.expectOk();
    g.command(c(), "Delete");
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("could not be deleted")));
    // The failed delete keeps row 2 current and the count at 3.
    EXPECT_EQ(g.current(c()), rowName(c(), 2));
    EXPECT_EQ(rowsStored(), 3);
    EXPECT_EQ(g.count->text(), QStringLiteral("3") + QString::fromLatin1(c().countText));
}

TEST_P(GearTab, PrintRunsTheTabsTemplateAndHelpOpensItsTopic)
{
    // Installs the shipped report and help files that Print and Help look up.
    installShipped(env);
    Gear g(env);
    g.choose(c().tab);
    ReportComponent report(env.messages, env.databasePath(), g.window);
    HelpDialog help(env.messages);
    help.setHelpFile(env.services.file(QStringLiteral("trelby.hlp")));
    // Real report and help components are put into env.services so Print and Help go through them;
    // the pointers are cleared below before these locals are destroyed.
    env.services.report = &report;
    env.services.help = &help;
    g.command(c(), "Print");
    EXPECT_EQ(report.reportFileName(), env.services.file(QString::fromLatin1(c().report)));
    EXPECT_EQ(report.previews().size(), 1);
    g.command(c(), "Help");
    // Help opens the tab's context number, and the help window shows the topic named by that
    // number.
    EXPECT_EQ(help.helpContext(), c().topic);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(help.window()->currentTopic(), QString::number(c().topic));
    env.services.report = nullptr;
    env.services.help = nullptr;
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(g.editing(c()));
}

// Names the instances Rods, Boat and Equipment.
INSTANTIATE_TEST_SUITE_P(Tabs, GearTab, ::testing::ValuesIn(kAllTabs),
                         [](const auto& info) { return std::string(info.param->name); });

// ---- the count label, the item box, the tabs together ----

TEST(GearWindow, ActivationCountsTheRodsWhateverTabIsCurrentAndKeepsTheColour)
{
    TestEnv env;
    fill(env, kRods, 3);
    fill(env, kEquipment, 5);
    Gear g(env);
    // Choosing the Equipment tab shows its own count of 5.
    g.choose(2);
    EXPECT_EQ(g.count->text(), QStringLiteral("5 Equipment Items are saved."));
    // Adds a fourth rod behind the window's back.
    env.exec(QStringLiteral("INSERT INTO Rods (\"Reel Make\") VALUES ('elsewhere')"));
    // A message box, a preview or another program is no activation.
    comeBack(env, g.window, false);
    EXPECT_EQ(g.count->text(), QStringLiteral("5 Equipment Items are saved."));
    comeBack(env, g.window, true);
    // Activation recounts the rods, 3 + 1 = 4, even with the Equipment tab current, and keeps the
    // Equipment colour.
    EXPECT_EQ(g.count->text(), QStringLiteral("4 Rods and Reels are saved."));
    EXPECT_EQ(g.countColour(), kEquipment.colour);
    EXPECT_EQ(g.tabs->currentIndex(), 2);
}

TEST(GearWindow, SaveCountsItsOwnTabInTheColourStanding)
{
    TestEnv env;
    fill(env, kRods, 3);
    fill(env, kBoat, 1);
    Gear g(env);
    g.choose(1);
    g.choose(0); // green
    g.command(kRods, "New");
    env.messages.expectOk();
    g.command(kRods, "Save");
    // Saving a rod counts the rods in the rods colour, which choosing tab 0 set.
    EXPECT_EQ(g.count->text(), QStringLiteral("4 Rods and Reels are saved."));
    EXPECT_EQ(g.countColour(), kRods.colour);
}

TEST(GearWindow, TypedItemIsStoredExactlyAsTyped)
{
    TestEnv env;
    fill(env, kEquipment, 1);
    Gear g(env);
    g.choose(2);
    g.command(kEquipment, "New");
    auto* item = qobject_cast<QComboBox*>(g.box("Combo1"));
    EXPECT_TRUE(item->lineEdit()->hasFocus());
    // Begins like a listed item, but is not one.
    QTest::keyClicks(item->lineEdit(), QStringLiteral("depth"));
    env.messages.expectOk();
    g.command(kEquipment, "Save");
    // The new row has rowid 2 and keeps "depth" exactly, though the list holds "Depth Finder"; the
    // typed text is not completed to a listed item.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Equipment"), 2, QStringLiteral("Item")), QStringLiteral("depth"));
    EXPECT_EQ(item->count(), 9); // the list gains nothing

    g.command(kEquipment, "Edit");
    // Index 7 of the list is "Downrigger".
    item->setCurrentIndex(7); // picked from the list
    env.messages.expectOk();
    g.command(kEquipment, "Save");
    EXPECT_EQ(env.fieldOf(QStringLiteral("Equipment"), 2, QStringLiteral("Item")), QStringLiteral("Downrigger"));
}

TEST(GearWindow, LockedItemBoxOffersNoChoice)
{
    TestEnv env;
    fill(env, kEquipment, 1);
    Gear g(env);
    g.choose(2);
    auto* item = qobject_cast<QComboBox*>(g.box("Combo1"));
    item->setFocus();
    // In browse mode the locked combo ignores Down and typed keys. Its text stays empty because
    // fill set only Make, so the row has no Item.
    QTest::keyClick(item, Qt::Key_Down);
    QTest::keyClicks(item->lineEdit(), QStringLiteral("zz"));
    EXPECT_EQ(item->currentText(), QString());
    EXPECT_EQ(g.data(kEquipment)->value(QStringLiteral("Item")), QString());
}

TEST(GearWindow, EachTabKeepsItsOwnCurrentRow)
{
    TestEnv env;
    for (const TabCase* t : kAllTabs)
        fill(env, *t, 3);
    Gear g(env);
    // Each tab's DataSource keeps its own position: Rods moved to its last row, Boat to its
    // second, and Equipment stays on its first.
    g.clickMove(kRods, "cmdLast");
    g.choose(1);
    g.clickMove(kBoat, "cmdNext");
    g.choose(2);
    g.choose(0);
    EXPECT_EQ(g.current(kRods), QStringLiteral("Rods3"));
    EXPECT_EQ(g.current(kBoat), QStringLiteral("Boat2"));
    EXPECT_EQ(g.current(kEquipment), QStringLiteral("Equipment1"));
}

TEST(GearWindow, ExitAndTheCloseBoxShowTheMainWindowAgain)
{
    TestEnv env;
    fill(env, kRods, 2);
    // A hidden main window stands ready to be shown again when the gear window closes.
    QWidget* main = addHiddenMainWindow(env);
    {
        Gear g(env);
        QPointer<GearWindow> alive(g.window);
        g.command(kRods, "Exit");
        // Runs deferred deletions so the QPointer shows whether the window was destroyed.
        processDeletes();
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(main->isVisible());
    }
    main->hide();
    // The close box closes while a tab edits; the pending row is dropped.
    Gear g(env);
    QPointer<GearWindow> alive(g.window);
    g.command(kRods, "New");
    typeInto(g.box("Text1"), QStringLiteral("never"));
    // Closing while a new row is pending asks nothing and drops the row, so Rods keeps its 2 rows
    // and no message appears.
    g.window->close();
    processDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(env.count(QStringLiteral("Rods")), 2);
    EXPECT_EQ(env.messages.count(), 0);

    // The next opening starts afresh on tab 0.
    Gear again(env);
    EXPECT_EQ(again.tabs->currentIndex(), 0);
    EXPECT_EQ(again.current(kRods), QStringLiteral("Rods1"));
    expectState(again, kRods, false);
}

} // namespace
