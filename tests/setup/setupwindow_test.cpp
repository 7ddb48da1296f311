/*
 * Drives the setup window the way a user does and checks what it shows and what it writes.
 * SetupUnderTest loads and shows the main window, registers the setup factory and opens the setup
 * window, then finds its controls by object name. The ReferenceLists fixture refills one list's
 * table before each test and opens the window on that list's panel, and kLists supplies the eight
 * cases. OfferedLists checks that the booking and trip editors read those tables only when they
 * open. Any message box an action shows is answered by a reply queued beforehand with expectOk,
 * expectYes or expectNo, so each reply has to be set up before the click that raises the box.
 */
#include "app/startup.h"
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "loadedmain.h"
#include "platform/helpdialog.h"
#include "setup/referencelist.h"
#include "setup/setupwindow.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// The key used to register the factory, show the window and ask isLoaded and find about it; all of
// these must use the same string.
const QString kSetup = QStringLiteral("frmSetup");

// Runs at once the deletions queued with deleteLater, without going back to an event loop, so that
// a closed window is really gone before isLoaded is checked.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The setup window as a user meets it, beside the main window, its controls by name.
struct SetupUnderTest
{
    // The main window is loaded and shown first, so the setup window opens beside it and closing
    // the setup window has a window to show again. The factory is registered before open(),
    // because show() by name needs it. Members are initialised in declaration order (env, then
    // main), and main is built from the same env.
    explicit SetupUnderTest(TestEnv& env) : env(env), main(loadMainWindow(env))
    {
        main->show();
        env.windows.registerFactory(kSetup, makeSetupWindow);
        open();
    }

    // ASSERT_NE in a void helper returns from open() only, not from the calling test. Waiting
    // until the window is active lets later key clicks reach it.
    void open()
    {
        window = qobject_cast<SetupWindow*>(env.windows.show(kSetup));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // findChild searches every descendant, so each control name is expected to be unique in the
    // window. A missing control is recorded with its name instead of stopping the test.
    template <typename T = QWidget> T* get(const QString& name) const
    {
        T* control = window->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    QAbstractButton* button(const QString& name) const { return get<QAbstractButton>(name); }
    // Sends a real press and release through the event system, as a user would, rather than
    // calling click() directly.
    void click(const QString& name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    // isVisible() is false for a control on a hidden panel even if the control itself was never
    // hidden, so this tells which panel is showing.
    bool visible(const char* name) const { return get(QLatin1String(name))->isVisible(); }

    // A reference: the TestEnv must outlive this object.
    TestEnv& env;
    QWidget* main;
    // Replaced on each open(), so after a close and a reopen it points at the new window.
    SetupWindow* window = nullptr;
};

// The window-wide commands: every editing mode disables them and browsing enables them again, as
// expectDetailsEditing and expectEditing check.
const char* const kWindowCommands[] = {"cmdInfo", "cmdRates", "cmdFishing", "cmdHelp", "cmdClose"};

// ---- the window and its panels ----

TEST(SetupWindow, OpensOnServiceInfoInBrowseState)
{
    TestEnv env;
    SetupUnderTest s(env);
    EXPECT_EQ(s.window->windowTitle(), QStringLiteral("Database Setup"));
    EXPECT_TRUE(s.visible("PicInfo"));
    EXPECT_FALSE(s.visible("PicTrip"));
    EXPECT_FALSE(s.visible("PicFish"));
    EXPECT_TRUE(s.visible("Label29"));
    EXPECT_FALSE(s.visible("Label13"));
    EXPECT_EQ(s.get<QLabel>(QStringLiteral("Label13"))->text(),
              QStringLiteral(" You must Save or Cancel your changes before exiting. "));
    EXPECT_EQ(s.get<QLabel>(QStringLiteral("Label30"))->text(),
              QStringLiteral("Begin by clicking the \"Edit\" button above to add your Guide Service information."));
    // Each "&" marks the letter of the access key, which later tests press with Alt.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdInfo", "&Service Info"}, {"cmdRates", "&Trip Rates"}, {"cmdFishing", "&Fishing"}, {"cmdHelp", "&Help"},
        {"cmdClose", "&Close"},       {"cmdEditg", "&Edit"},       {"cmdCancelg", "&Cancel"},  {"cmdSaveg", "&Save"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(s.button(QLatin1String(name))->text(), QLatin1String(caption)) << name;
    for (const char* name : kWindowCommands)
        EXPECT_TRUE(s.button(QLatin1String(name))->isEnabled()) << name;
    EXPECT_TRUE(s.button(QStringLiteral("cmdEditg"))->isEnabled());
    EXPECT_FALSE(s.button(QStringLiteral("cmdCancelg"))->isEnabled());
    EXPECT_FALSE(s.button(QStringLiteral("cmdSaveg"))->isEnabled());

    // The service details: the first Guide Info row, locked.
    EXPECT_EQ(s.get<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("Your Guide Service"));
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "cmbState"})
        EXPECT_TRUE(isBoxLocked(s.get(QLatin1String(name)))) << name;
    auto* state = s.get<QComboBox>(QStringLiteral("cmbState"));
    // Only indexes 0, 8 and 51 are checked, which fixes the order of the list at those positions
    // as well as its length.
    ASSERT_EQ(state->count(), 52);
    EXPECT_EQ(state->itemText(0), QStringLiteral("AL"));
    EXPECT_EQ(state->itemText(8), QStringLiteral("DC"));
    EXPECT_EQ(state->itemText(51), QStringLiteral("WY"));
    // Editable, so text that is not one of the items can be typed and saved, as the "Ontario" test
    // below shows.
    EXPECT_TRUE(state->isEditable());
    // Taken from the row shown, not from the first item of the list.
    EXPECT_EQ(state->currentText(), QStringLiteral("TN"));
}

// For one panel button: which of the three panels must be showing after it is clicked.
struct PanelCase
{
    const char* button;
    bool info, trip, fish;
};

class SetupPanels : public ::testing::TestWithParam<PanelCase>
{
};

TEST_P(SetupPanels, ButtonShowsItsPanelOnly)
{
    const PanelCase& c = GetParam();
    TestEnv env;
    SetupUnderTest s(env);
    // From each panel in turn, so that every hide is seen.
    for (const char* from : {"cmdFishing", "cmdRates", "cmdInfo"}) {
        s.click(QLatin1String(from));
        s.click(QLatin1String(c.button));
        EXPECT_EQ(s.visible("PicInfo"), c.info) << from;
        EXPECT_EQ(s.visible("PicTrip"), c.trip) << from;
        EXPECT_EQ(s.visible("PicFish"), c.fish) << from;
    }
}

// The parameter's button name becomes the test name, for example
// Buttons/SetupPanels.ButtonShowsItsPanelOnly/cmdInfo.
INSTANTIATE_TEST_SUITE_P(Buttons, SetupPanels,
                         ::testing::Values(PanelCase{"cmdInfo", true, false, false},
                                           PanelCase{"cmdRates", false, true, false},
                                           PanelCase{"cmdFishing", false, false, true}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST(SetupWindow, AccessKeysSwitchPanels)
{
    TestEnv env;
    SetupUnderTest s(env);
    // An access key clicks its button after a short press animation.
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_F, "PicFish"}, {Qt::Key_T, "PicTrip"}, {Qt::Key_S, "PicInfo"}};
    // qWaitFor polls until the condition holds or its default timeout runs out, which allows for
    // the press animation.
    for (const auto& [key, panel] : keys) {
        QTest::keyClick(s.window, key, Qt::AltModifier);
        // "panel = panel" copies the structured binding into the lambda, because C++17 lambdas
        // cannot capture structured bindings directly.
        EXPECT_TRUE(QTest::qWaitFor([&, panel = panel] { return s.visible(panel); })) << panel;
    }
}

TEST(SetupWindow, TabGoesFromThePanelButtonsThroughThePanelToHelpAndClose)
{
    TestEnv env;
    SetupUnderTest s(env);
    s.click(QStringLiteral("cmdFishing"));
    // Puts the focus on a widget, presses Tab and returns the name of the widget that gets the
    // focus, or an empty string if none does. Controls on hidden panels are skipped by Tab, so the
    // result depends on which panel is showing.
    auto focusAfterTab = [](QWidget* from) {
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    EXPECT_EQ(focusAfterTab(s.button(QStringLiteral("cmdFishing"))), QStringLiteral("Text9"));
    // From the Fishing panel's first box the focus goes to cmdBacks, the Species list's first
    // picture button.
    EXPECT_EQ(focusAfterTab(s.get(QStringLiteral("Text9"))), QStringLiteral("cmdBacks"));
    // cmdEditc belongs to the Fishing panel's last list, so the next Tab leaves the panel for the
    // window commands.
    EXPECT_EQ(focusAfterTab(s.button(QStringLiteral("cmdEditc"))), QStringLiteral("cmdHelp"));
    s.click(QStringLiteral("cmdInfo"));
    EXPECT_EQ(focusAfterTab(s.button(QStringLiteral("cmdFishing"))), QStringLiteral("Text1"));
    // On Service Info, cmdEditg is the last stop before the window commands.
    EXPECT_EQ(focusAfterTab(s.button(QStringLiteral("cmdEditg"))), QStringLiteral("cmdHelp"));
}

TEST(SetupWindow, ClosingShowsMainWindowAndReopeningStartsAfresh)
{
    TestEnv env;
    SetupUnderTest s(env);
    // cmdClose, with the main window hidden by another window.
    s.main->hide();
    s.click(QStringLiteral("cmdFishing"));
    s.click(QStringLiteral("cmdClose"));
    processDeletes();
    EXPECT_FALSE(env.windows.isLoaded(kSetup));
    EXPECT_TRUE(s.main->isVisible());

    s.open();
    // Service Info showing again, after the window was left on Fishing, shows that the reopened
    // window is a new one and not the old one reused.
    EXPECT_TRUE(s.visible("PicInfo"));
    EXPECT_FALSE(s.visible("PicFish"));

    // The close box.
    s.main->hide();
    EXPECT_TRUE(s.window->close());
    processDeletes();
    EXPECT_FALSE(env.windows.isLoaded(kSetup));
    EXPECT_TRUE(s.main->isVisible());

    // The program's shutdown closes every window but the main one.
    s.open();
    s.main->hide();
    // closeAll takes the main window as the one to keep, and isLoaded is checked here without
    // calling processDeletes.
    env.windows.closeAll(s.main);
    EXPECT_FALSE(env.windows.isLoaded(kSetup));
    EXPECT_TRUE(s.main->isVisible());
}

TEST(SetupWindow, ShowingAnOpenWindowKeepsItsPanelAndState)
{
    TestEnv env;
    SetupUnderTest s(env);
    s.click(QStringLiteral("cmdRates"));
    s.click(QStringLiteral("cmdEditt"));
    // Showing a window that is already loaded returns the same instance, with its panel and its
    // edit in progress untouched.
    QWidget* again = env.windows.show(kSetup);
    EXPECT_EQ(again, s.window);
    EXPECT_TRUE(s.visible("PicTrip"));
    EXPECT_TRUE(s.button(QStringLiteral("cmdSavet"))->isEnabled());
}

TEST(SetupWindow, HelpShowsTopic3400)
{
    TestEnv env;
    SetupUnderTest s(env);
    // Without the main window's help dialog nothing happens.
    env.services.help = nullptr;
    s.click(QStringLiteral("cmdHelp"));
    EXPECT_EQ(env.messages.count(), 0);

    HelpDialog help(env.messages);
    // The file does not exist, so opening it shows one message, answered by the queued OK.
    help.setHelpFile(env.folder() + QStringLiteral("/missing.hlp"));
    env.services.help = &help;
    env.messages.expectOk(); // the help file is missing here
    s.click(QStringLiteral("cmdHelp"));
    // Cleared right after the click, so env does not keep a pointer to the local dialog once it
    // goes out of scope at the end of the test.
    env.services.help = nullptr;
    // The topic and command are recorded on the dialog even though the file could not be opened.
    EXPECT_EQ(help.helpContext(), 3400);
    EXPECT_EQ(help.helpCommand(), 1);
}

// ---- service details ----

QString guide(TestEnv& env, const char* field)
{
    // Reads the row with rowid 1 from the database, so it shows what was really written, not what
    // the boxes show.
    return env.fieldOf(QStringLiteral("Guide Info"), 1, QLatin1String(field));
}

// Switching between editing and browsing changes every control at once: the boxes unlock, Edit and
// the window commands are disabled, Cancel and Save are enabled and the Label13 warning appears.
void expectDetailsEditing(const SetupUnderTest& s, bool editing)
{
    for (const char* name : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "Text7", "cmbState"})
        EXPECT_EQ(isBoxLocked(s.get(QLatin1String(name))), !editing) << name;
    for (const char* name : kWindowCommands)
        EXPECT_EQ(s.button(QLatin1String(name))->isEnabled(), !editing) << name;
    EXPECT_EQ(s.button(QStringLiteral("cmdEditg"))->isEnabled(), !editing);
    EXPECT_EQ(s.button(QStringLiteral("cmdCancelg"))->isEnabled(), editing);
    EXPECT_EQ(s.button(QStringLiteral("cmdSaveg"))->isEnabled(), editing);
    EXPECT_EQ(s.visible("Label13"), editing);
    EXPECT_EQ(s.window->serviceDetails()->isEditing(), editing);
}

// ---- the window by the keyboard alone ----

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The service details' Edit, Cancel and Save by their access keys: Alt+C cancels while editing (Close is dead
// then) and Alt+S saves (Service Info is dead then).
TEST(SetupWindow, ServiceDetailsByAccessKeys)
{
    TestEnv env;
    SetupUnderTest s(env);
    // Keys go to the native window, so they reach the focused control and the access keys the way
    // real typing does.
    QWindow* w = s.window->windowHandle();
    auto* name = s.get<QLineEdit>(QStringLiteral("Text1"));
    auto* edit = s.button(QStringLiteral("cmdEditg"));
    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isEnabled(); }));
    // Edit puts the focus on the name box, which is why typing can start at once.
    EXPECT_EQ(QApplication::focusWidget(), name);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Keys Only"));
    QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }));
    EXPECT_TRUE(s.window->isVisible());
    // Cancel wrote nothing: the stored name is still the old one.
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Your Guide Service"));

    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !edit->isEnabled(); }));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Keys Only"));
    QTest::keyClick(w, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isEnabled(); }));
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Keys Only"));
    // After Save the window stays on Service Info and shows no confirmation.
    EXPECT_TRUE(s.visible("PicInfo"));
    EXPECT_EQ(env.messages.count(), 0);
}

// On a panel of several lists, an access key that each list has takes the focus from one list's button to
// the next; Enter presses it, and the list's own Cancel is then the only one Alt+C reaches.
TEST(SetupWindow, ListCommandsByAccessKeys)
{
    TestEnv env;
    SetupUnderTest s(env);
    QWindow* w = s.window->windowHandle();
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.visible("PicFish"); }));
    // Several lists on the panel share Alt+E, so Qt treats the key as ambiguous: each press moves
    // the focus to the next button with that key instead of clicking it.
    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(focusName(), QStringLiteral("cmdEdits"));
    QTest::keyClick(w, Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(focusName(), QStringLiteral("cmdEditl"));
    // Return presses the button that has the focus, here the Lakes list's Edit, which moves the
    // focus into that list's box.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(s.button(QStringLiteral("cmdEditl"))->isEnabled());
    EXPECT_EQ(focusName(), QStringLiteral("Text8"));
    QTest::keyClick(w, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.button(QStringLiteral("cmdEditl"))->isEnabled(); }));
    EXPECT_TRUE(s.window->isVisible());
    // The picture buttons by the keys their tool tips name.
    auto* box = s.get<QLineEdit>(QStringLiteral("Text9"));
    const QString first = box->text();
    QTest::keyClick(w, Qt::Key_N, Qt::AltModifier); // Next of the first list (Species)
    EXPECT_EQ(focusName(), QStringLiteral("cmdNexts"));
    // The shared Alt+N only moved the focus: the Species box still shows the same row.
    EXPECT_EQ(box->text(), first);
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(ServiceDetails, EditEmptyNameRefusedThenSaveWritesEveryBoxWithoutMessage)
{
    TestEnv env;
    SetupUnderTest s(env);
    auto* name = s.get<QLineEdit>(QStringLiteral("Text1"));
    s.click(QStringLiteral("cmdEditg"));
    expectDetailsEditing(s, true);
    EXPECT_EQ(QApplication::focusWidget(), name);
    // Edit leaves the text unselected, so typing adds to the name instead of replacing it.
    EXPECT_FALSE(name->hasSelectedText());

    name->clear();
    s.get<QLineEdit>(QStringLiteral("Text3"))->end(false); // a shown row's box starts at the start of its text
    QTest::keyClicks(s.get<QLineEdit>(QStringLiteral("Text3")), QStringLiteral("ville"));
    // setEditText puts text that is not one of the state items into the editable combo box.
    s.get<QComboBox>(QStringLiteral("cmbState"))->setEditText(QStringLiteral("Ontario"));
    env.messages.expectOk();
    s.click(QStringLiteral("cmdSaveg"));
    // Only an empty name is refused. The save stops, the focus goes back to the name box, and
    // neither the name nor the city is written, as the next lines check.
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter the name of your Guide Service."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(QApplication::focusWidget(), name);
    expectDetailsEditing(s, true);
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Your Guide Service"));
    EXPECT_EQ(guide(env, "City"), QStringLiteral("Lakeview"));

    QTest::keyClicks(name, QStringLiteral("Bass Busters"));
    s.click(QStringLiteral("cmdSaveg"));
    EXPECT_EQ(env.messages.count(), 1); // no confirmation
    expectDetailsEditing(s, false);
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Bass Busters"));
    // The city was shown as "Lakeview" and "ville" was typed at its end, so the stored value is
    // "Lakeviewville".
    EXPECT_EQ(guide(env, "City"), QStringLiteral("Lakeviewville"));
    EXPECT_EQ(guide(env, "State"), QStringLiteral("Ontario")); // typed, not one of the codes
}

// A name of blanks is neither refused nor trimmed, and Cancel puts back the text from the stored
// row.
TEST(ServiceDetails, NameOfBlanksIsSavedAndCancelRestores)
{
    TestEnv env;
    SetupUnderTest s(env);
    auto* name = s.get<QLineEdit>(QStringLiteral("Text1"));
    s.click(QStringLiteral("cmdEditg"));
    name->setText(QStringLiteral("   "));
    s.click(QStringLiteral("cmdSaveg"));
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("   "));

    s.click(QStringLiteral("cmdEditg"));
    name->setText(QStringLiteral("Dropped"));
    s.click(QStringLiteral("cmdCancelg"));
    expectDetailsEditing(s, false);
    EXPECT_EQ(name->text(), QStringLiteral("   "));
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("   "));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST(ServiceDetails, RefusedWriteWarnsAndKeepsEditing)
{
    TestEnv env;
    SetupUnderTest s(env);
    auto* name = s.get<QLineEdit>(QStringLiteral("Text1"));
    s.click(QStringLiteral("cmdEditg"));
    name->setText(QStringLiteral("Bass Busters"));
    // A BEFORE UPDATE trigger that raises ABORT makes the update of the row fail with SQLite's
    // message.
    env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Guide Info\" "
                            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    env.messages.expectOk();
    s.click(QStringLiteral("cmdSaveg"));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(
        env.messages.last().text.startsWith(QStringLiteral("The Guide Service information could not be saved.\n")));
    // The SQLite error text comes after the first line of the warning.
    EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("the disk is full")));
    expectDetailsEditing(s, true);
    EXPECT_EQ(name->text(), QStringLiteral("Bass Busters"));
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Your Guide Service"));

    // Once the trigger is dropped, the same pending values save at the next Save without being
    // typed again.
    env.exec(QStringLiteral("DROP TRIGGER refuse"));
    s.click(QStringLiteral("cmdSaveg"));
    expectDetailsEditing(s, false);
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Bass Busters"));
}

TEST(ServiceDetails, WithoutAGuideInfoRowEditWarnsAndStaysBrowsing)
{
    TestEnv env;
    // Emptied before the window is built, so the window opens with no row to show.
    env.clearTable(QStringLiteral("Guide Info"));
    SetupUnderTest s(env);
    env.messages.expectOk();
    s.click(QStringLiteral("cmdEditg"));
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("This Guide Service information could not be opened for editing.\nThe table is empty: "
                             "it holds no row."));
    expectDetailsEditing(s, false);
}

TEST(ServiceDetails, ClosingWhileEditingDropsThePendingRow)
{
    TestEnv env;
    SetupUnderTest s(env);
    s.main->hide();
    s.click(QStringLiteral("cmdEditg"));
    s.get<QLineEdit>(QStringLiteral("Text1"))->setText(QStringLiteral("Never kept"));
    // Closing while editing asks nothing (no message is counted) and writes nothing.
    EXPECT_TRUE(s.window->close());
    processDeletes();
    EXPECT_FALSE(env.windows.isLoaded(kSetup));
    EXPECT_TRUE(s.main->isVisible());
    EXPECT_EQ(guide(env, "Guide Name"), QStringLiteral("Your Guide Service"));
    EXPECT_EQ(env.messages.count(), 0);
}

// ---- the eight lists ----

// What each list is, as a user reads it.
struct ListCase
{
    const char* frame;
    const char* panelButton;
    const char* title;
    const char* label;
    // Whether the frame has a "$" label next to the box.
    bool dollar;
    const char* table;
    const char* field;
    const char* box;
    const char* suffix;
    const char* moveSuffix;
    const char* noun;
    const char* empty;
    const char* saved;
    const char* guardLast;
    bool savedShowsLast; // after Add and Save the table's last row is shown, not the row before Add
    bool focusToBox;     // Save and Cancel put the focus into the box
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.frame;
}

// The last line of the delete warning for every list except Lures, which names Bait instead.
const char* const kPooled = "At least one record has to be present at all times.";

// Eight lists: five on the Fishing panel and three on the Rates panel. Only the Rates lists show
// the table's last row after a save, and the Rates lists and Species are the only ones that put
// the focus back into the box.
const ListCase kLists[] = {
    {"Picture5", "cmdFishing", "Species Guide For", "Species:", false, "Species", "Fish", "Text9", "s", "s", "Species",
     "Please enter a Species or click Cancel.", "Species saved.", kPooled, false, true},
    {"Picture6", "cmdFishing", "Lakes and Rivers Fished", "Lake/River:", false, "Lakes Fished", "Lake", "Text8", "l",
     "l", "Lake", "Please enter a Lake or River or click Cancel.", "Lake saved.", kPooled, false, false},
    {"Picture7", "cmdFishing", "Ramps and Marinas Used", "Location:", false, "Marinas", "Ramps", "Text11", "m", "m",
     "Ramp", "Please enter a Ramp or Marina or click Cancel.", "Ramp or Marina saved.", kPooled, false, false},
    {"Picture8", "cmdFishing", "Lures and Baits Used", "Lure / Bait:", false, "Lures", "Bait", "Text10", "b", "B",
     "Bait", "Please enter a Lure or Bait or click Cancel.", "Lure or Bait saved.",
     "At least one Bait has to be present at all times.", false, false},
    {"Picture9", "cmdFishing", "Lure Colors Used", "Lure Colors:", false, "Lure Color", "Color", "Text12", "c", "c",
     "Color", "Please enter a Color or click Cancel.", "Color saved.", kPooled, false, false},
    {"Picture2", "cmdRates", "Type of Trip", "Type:", false, "Trip Type", "Trip Type", "Text13", "t", "t", "Trip Type",
     "Please enter a Trip Type or click Cancel.", "Trip Type saved.", kPooled, true, true},
    {"Picture3", "cmdRates", "Trip Rates", "Rate:", true, "Trip Rates", "Trip Rates", "Text14", "r", "r", "Trip Rate",
     "Please enter a Trip Rate or click Cancel.", "Trip Rate saved.", kPooled, true, true},
    {"Picture4", "cmdRates", "Deposit Amounts", "Deposits:", true, "Deposits", "Deposits", "Text15", "d", "d",
     "Deposit Amount", "Please enter a Deposit Amount or click Cancel.", "Deposit Amount saved.", kPooled, true, true},
};

// env is declared before s, so s is destroyed first; this matters because SetupUnderTest holds a
// reference to env.
class ReferenceLists : public ::testing::TestWithParam<ListCase>
{
protected:
    // The list's table holds e1..eN (rowids 1..N); the window opens on the list's panel.
    void openWith(int rows)
    {
        const ListCase& c = GetParam();
        env.clearTable(QLatin1String(c.table));
        // With rows = 3 the statements insert (1, 'e1'), (2, 'e2') and (3, 'e3'). The first arg()
        // fills %1 and %2 with the table and field names, and the second fills both places of %3
        // with i.
        for (int i = 1; i <= rows; ++i)
            env.exec(QStringLiteral("INSERT INTO \"%1\" (rowid, \"%2\") VALUES (%3, 'e%3')")
                         .arg(QLatin1String(c.table), QLatin1String(c.field))
                         .arg(i));
        // The window is built after the rows are inserted, so it reads them when it opens.
        s = std::make_unique<SetupUnderTest>(env);
        s->click(QLatin1String(c.panelButton));
        box = s->get<QLineEdit>(QLatin1String(c.box));
    }
    QString name(const char* command) const
    {
        const ListCase& c = GetParam();
        const bool move =
            QLatin1String(command) == QLatin1String("cmdBack") || QLatin1String(command) == QLatin1String("cmdNext");
        // For the Lures list, for example, cmdAdd becomes cmdAddb while cmdBack becomes cmdBackB.
        return QLatin1String(command) + QLatin1String(move ? c.moveSuffix : c.suffix);
    }
    void click(const char* command) const { s->click(name(command)); }
    QAbstractButton* button(const char* command) const { return s->button(name(command)); }
    int rows() { return env.count(QLatin1String(GetParam().table)); }
    // Reads by rowid, so it follows a row wherever the list is positioned.
    QString stored(qint64 rowid) { return env.fieldOf(QLatin1String(GetParam().table), rowid, GetParam().field); }
    ReferenceList* list() const { return s->get<ReferenceList>(QLatin1String(GetParam().frame)); }
    bool editing() const { return list()->records()->isEditing(); }
    // The frames of the list's panel other than its own.
    QList<QWidget*> otherFrames() const
    {
        QList<QWidget*> frames;
        for (const ListCase& other : kLists)
            if (QLatin1String(other.panelButton) == QLatin1String(GetParam().panelButton) &&
                QLatin1String(other.frame) != QLatin1String(GetParam().frame))
                frames << s->get(QLatin1String(other.frame));
        return frames;
    }

    void expectEditing(bool state) const
    {
        EXPECT_EQ(box->isReadOnly(), !state);
        for (const char* command : {"cmdAdd", "cmdEdit", "cmdDelete", "cmdBack", "cmdNext"})
            EXPECT_EQ(button(command)->isEnabled(), !state) << command;
        for (const char* command : {"cmdSave", "cmdCancel"})
            EXPECT_EQ(button(command)->isEnabled(), state) << command;
        for (const char* command : kWindowCommands)
            EXPECT_EQ(s->button(QLatin1String(command))->isEnabled(), !state) << command;
        // Editing one list disables the other lists of its own panel. The frames of the other
        // panel are checked in a separate test.
        for (QWidget* frame : otherFrames())
            EXPECT_EQ(frame->isEnabled(), !state) << frame->objectName().toStdString();
        EXPECT_EQ(s->visible("Label13"), state);
        EXPECT_EQ(editing(), state);
    }

    TestEnv env;
    std::unique_ptr<SetupUnderTest> s;
    QLineEdit* box = nullptr;
};

TEST_P(ReferenceLists, LayoutAndFirstRow)
{
    const ListCase& c = GetParam();
    openWith(3);
    auto* frame = s->get(QLatin1String(c.frame));
    EXPECT_TRUE(frame->isVisible());
    QStringList texts;
    // findChildren also finds labels nested deeper inside the frame.
    for (QLabel* label : frame->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QLatin1String(c.title)));
    EXPECT_TRUE(texts.contains(QLatin1String(c.label)));
    EXPECT_EQ(texts.contains(QStringLiteral("$")), c.dollar);
    EXPECT_EQ(box->parentWidget(), frame);
    EXPECT_EQ(box->text(), QStringLiteral("e1"));
    // Captions with their access keys; the picture buttons name theirs in their tool tips.
    for (const auto& [command, caption, key] : {std::tuple{"cmdAdd", "&Add", "Alt+A"},
                                                {"cmdEdit", "&Edit", "Alt+E"},
                                                {"cmdCancel", "&Cancel", "Alt+C"},
                                                {"cmdSave", "&Save", "Alt+S"},
                                                {"cmdBack", "", "Alt+B"},
                                                {"cmdNext", "", "Alt+N"},
                                                {"cmdDelete", "", "Alt+D"}}) {
        EXPECT_EQ(button(command)->text(), QLatin1String(caption)) << command;
        EXPECT_EQ(button(command)->parentWidget(), frame) << command;
        // Buttons without a caption get an explicit shortcut and name it at the end of their tool
        // tip; captioned buttons take their key from the "&" in the text.
        if (QString::fromLatin1(caption).isEmpty()) {
            EXPECT_EQ(button(command)->shortcut(), QKeySequence(QString::fromLatin1(key))) << command;
            EXPECT_TRUE(button(command)->toolTip().endsWith(QStringLiteral(" (%1)").arg(QLatin1String(key))))
                << command;
        } else {
            EXPECT_EQ(QKeySequence::mnemonic(button(command)->text()), QKeySequence(QString::fromLatin1(key)))
                << command;
        }
    }
    expectEditing(false);
}

TEST_P(ReferenceLists, AddThenSaveConfirmsAndShowsTheListsRow)
{
    const ListCase& c = GetParam();
    openWith(3);
    // Moving to e2 first tells "the row before Add" apart from the first row.
    click("cmdNext"); // e2 current before Add
    click("cmdAdd");
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), box);
    expectEditing(true);
    // The hidden panel's frames and the service details are left as they are.
    EXPECT_TRUE(s->get(QStringLiteral("PicInfo"))->isEnabled());

    QTest::keyClicks(box, QStringLiteral("Fresh"));
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.saved));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    expectEditing(false);
    EXPECT_EQ(rows(), 4);
    // Without AUTOINCREMENT SQLite gives a new row the largest rowid plus one, so after rowids 1
    // to 3 the new row gets rowid 4.
    EXPECT_EQ(stored(4), QStringLiteral("Fresh"));
    // Lists that show their last row after a save show the new entry; the others go back to e2,
    // the row that was current before Add.
    EXPECT_EQ(box->text(), c.savedShowsLast ? QStringLiteral("Fresh") : QStringLiteral("e2"));
    if (c.focusToBox) {
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
}

TEST_P(ReferenceLists, EditThenSaveChangesTheRowAndLeavesSelectionAlone)
{
    const ListCase& c = GetParam();
    openWith(3);
    click("cmdNext");
    click("cmdEdit");
    EXPECT_EQ(box->text(), QStringLiteral("e2"));
    EXPECT_FALSE(box->hasSelectedText());
    expectEditing(true);
    box->end(false);
    QTest::keyClicks(box, QStringLiteral("x"));
    env.messages.expectOk();
    click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.saved));
    EXPECT_EQ(stored(2), QStringLiteral("e2x"));
    // Lists that show their last row move to e3 after saving an edit of e2; the others stay on the
    // edited row.
    EXPECT_EQ(box->text(), c.savedShowsLast ? QStringLiteral("e3") : QStringLiteral("e2x"));
    EXPECT_EQ(rows(), 3);
}

TEST_P(ReferenceLists, BlanksAndRepeatsAreSaved)
{
    openWith(2);
    // Only an empty entry is refused: two blanks, and a copy of an existing entry, are both saved
    // as new rows with rowids 3 and 4.
    for (const QString& entry : {QStringLiteral("  "), QStringLiteral("e1")}) {
        click("cmdAdd");
        box->setText(entry);
        env.messages.expectOk();
        click("cmdSave");
        EXPECT_FALSE(editing());
    }
    EXPECT_EQ(stored(3), QStringLiteral("  "));
    EXPECT_EQ(stored(4), QStringLiteral("e1"));
}

TEST_P(ReferenceLists, EmptyEntryRefusedThenCancelShowsTheRowBeforeAdd)
{
    const ListCase& c = GetParam();
    openWith(3);
    click("cmdNext");
    click("cmdAdd");
    env.messages.expectOk();
    click("cmdSave");
    // The empty save is refused with a warning, puts the focus back into the box and keeps the
    // list editing, and no row is added.
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.empty));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(QApplication::focusWidget(), box);
    expectEditing(true);
    EXPECT_EQ(rows(), 3);

    click("cmdCancel");
    expectEditing(false);
    // Cancel goes back to the row that was current before Add, and only the one warning was shown.
    EXPECT_EQ(box->text(), QStringLiteral("e2"));
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(env.messages.count(), 1);
    if (c.focusToBox) {
        EXPECT_EQ(QApplication::focusWidget(), box);
    }
}

TEST_P(ReferenceLists, EndMessagesInAListOfOneRow)
{
    const ListCase& c = GetParam();
    openWith(1);
    // Queues two OK replies, one for each end message that follows.
    env.messages.expectOk(2);
    // With a single row, both Back and Next show an end message and leave the row where it is.
    click("cmdBack");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the first %1.").arg(QLatin1String(c.noun)));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(box->text(), QStringLiteral("e1"));
    click("cmdNext");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last %1.").arg(QLatin1String(c.noun)));
    EXPECT_EQ(box->text(), QStringLiteral("e1"));
}

TEST_P(ReferenceLists, DeleteGuardKeepsTheLastRow)
{
    const ListCase& c = GetParam();
    openWith(1);
    env.messages.expectOk();
    // With only one row, Delete asks nothing: it warns at once and keeps the row.
    click("cmdDelete");
    // %1 appears twice in the text and is filled both times with the list's noun.
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This %1 can not be deleted.\nYou can edit this %1.\n%2")
                                            .arg(QLatin1String(c.noun), QLatin1String(c.guardLast)));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(rows(), 1);
}

TEST_P(ReferenceLists, DeleteAsksThenShowsTheNextOrThePreviousRow)
{
    const ListCase& c = GetParam();
    openWith(3);
    // The first question is answered No, so nothing is deleted.
    env.messages.expectNo();
    click("cmdDelete");
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("Are you sure you want to delete this %1?").arg(QLatin1String(c.noun)));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Delete Information"));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Question);
    EXPECT_EQ(rows(), 3);

    env.messages.expectYes();
    // Deleting the first row shows the row after it.
    click("cmdDelete"); // e1: the next row shows
    EXPECT_EQ(box->text(), QStringLiteral("e2"));
    click("cmdNext");
    env.messages.expectYes();
    click("cmdDelete"); // e3, the last: the previous row shows
    EXPECT_EQ(box->text(), QStringLiteral("e2"));
    EXPECT_EQ(rows(), 1);
    // Three questions and nothing else: a successful delete shows no confirmation.
    EXPECT_EQ(env.messages.count(), 3);
}

TEST_P(ReferenceLists, ClosingWhileEditingDropsThePendingRow)
{
    openWith(2);
    // An Add is left open while the window closes; no row is written and nothing is asked.
    click("cmdAdd");
    QTest::keyClicks(box, QStringLiteral("Never kept"));
    EXPECT_TRUE(s->window->close());
    processDeletes();
    EXPECT_EQ(rows(), 2);

    s->open();
    // The new window opens on Service Info, so the panel has to be chosen again and the box looked
    // up again.
    s->click(QLatin1String(GetParam().panelButton));
    box = s->get<QLineEdit>(QLatin1String(GetParam().box));
    EXPECT_EQ(box->text(), QStringLiteral("e1"));
    click("cmdEdit");
    box->setText(QStringLiteral("Never kept"));
    s->window->close();
    processDeletes();
    EXPECT_EQ(stored(1), QStringLiteral("e1"));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_P(ReferenceLists, RefusedWriteWarnsAndKeepsTheRowPending)
{
    const ListCase& c = GetParam();
    openWith(2);
    // Add then Edit, each against a trigger that refuses its kind of statement. Add writes "Typed"
    // as rowid 3. The edit then changes the row shown after that save: rowid 3 for lists that show
    // their last row, otherwise e1 at rowid 1.
    for (const char* command : {"cmdAdd", "cmdEdit"}) {
        const char* when = QLatin1String(command) == QLatin1String("cmdAdd") ? "INSERT" : "UPDATE";
        env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                     .arg(QLatin1String(when), QLatin1String(c.table)));
        click(command);
        // The edit changes the text, so that there is something to write.
        const QString typed =
            QLatin1String(when) == QLatin1String("INSERT") ? QStringLiteral("Typed") : QStringLiteral("Edited");
        box->setText(typed);
        env.messages.expectOk();
        click("cmdSave");
        const QString text = env.messages.last().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The %1 could not be saved.\n").arg(QLatin1String(c.noun))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("disk full")));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        expectEditing(true);
        EXPECT_EQ(box->text(), typed);
        // The refused row is still pending, so a second Save can write it without it being typed
        // again.
        EXPECT_TRUE(list()->data()->isPending());

        env.exec(QStringLiteral("DROP TRIGGER refuse"));
        env.messages.expectOk();
        click("cmdSave");
        EXPECT_EQ(env.messages.last().text, QLatin1String(c.saved));
        expectEditing(false);
    }
    EXPECT_EQ(rows(), 3);
    // With rowid 3 edited, its value becomes "Edited"; in the other lists it keeps "Typed".
    EXPECT_EQ(stored(3), c.savedShowsLast ? QStringLiteral("Edited") : QStringLiteral("Typed"));
    // bookmark() gives the rowid of the row shown, which is the one that was edited.
    EXPECT_EQ(stored(list()->data()->bookmark()), QStringLiteral("Edited"));
    EXPECT_EQ(env.messages.count(), 4); // two warnings, two confirmations after the real writes
}

TEST_P(ReferenceLists, RefusedDeleteAndEditWarnAndChangeNothing)
{
    const ListCase& c = GetParam();
    openWith(2);
    env.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON \"%1\" BEGIN SELECT RAISE(ABORT, 'locked'); END")
                 .arg(QLatin1String(c.table)));
    // The replies are queued in order: Yes for the delete question, then OK for the warning that
    // follows.
    env.messages.expectYes();
    env.messages.expectOk();
    click("cmdDelete");
    EXPECT_TRUE(env.messages.last().text.startsWith(
        QStringLiteral("This %1 could not be deleted.\n").arg(QLatin1String(c.noun))));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(box->text(), QStringLiteral("e1"));
    expectEditing(false);
    env.exec(QStringLiteral("DROP TRIGGER keep"));

    // The shown row deleted by another program: Edit says so and stays browsing.
    env.exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid = 1").arg(QLatin1String(c.table)));
    env.messages.expectOk();
    click("cmdEdit");
    EXPECT_TRUE(env.messages.last().text.startsWith(
        QStringLiteral("This %1 could not be opened for editing.\n").arg(QLatin1String(c.noun))));
    expectEditing(false);
}

TEST_P(ReferenceLists, EmptyTableWarnsOnEditAndDeleteAndTakesANewEntry)
{
    const ListCase& c = GetParam();
    openWith(0);
    // An empty table shows an empty box.
    EXPECT_EQ(box->text(), QString());
    env.messages.expectOk(2);
    click("cmdDelete");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("There is no %1 to delete.").arg(QLatin1String(c.noun)));
    click("cmdEdit");
    EXPECT_TRUE(env.messages.last().text.startsWith(
        QStringLiteral("This %1 could not be opened for editing.").arg(QLatin1String(c.noun))));
    expectEditing(false);

    click("cmdAdd");
    QTest::keyClicks(box, QStringLiteral("First"));
    env.messages.expectOk();
    click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.saved));
    // The first entry becomes the only row, and the list shows it.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(box->text(), QStringLiteral("First"));
}

INSTANTIATE_TEST_SUITE_P(Lists, ReferenceLists, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.frame); });

TEST(ReferenceLists, ListsOfTheOtherPanelAndTheServiceDetailsAreLeftAlone)
{
    TestEnv env;
    SetupUnderTest s(env);
    s.click(QStringLiteral("cmdFishing"));
    s.click(QStringLiteral("cmdEditl"));
    // Editing the Lakes list leaves the Rates panel's frames and the service details enabled.
    for (const char* frame : {"Picture2", "Picture3", "Picture4", "PicInfo"})
        EXPECT_TRUE(s.get(QLatin1String(frame))->isEnabled()) << frame;
    for (const char* frame : {"Picture5", "Picture7", "Picture8", "Picture9"})
        EXPECT_FALSE(s.get(QLatin1String(frame))->isEnabled()) << frame;
    s.click(QStringLiteral("cmdCancell"));
    for (const char* frame : {"Picture5", "Picture7", "Picture8", "Picture9"})
        EXPECT_TRUE(s.get(QLatin1String(frame))->isEnabled()) << frame;
}

} // namespace

// ---- the editors that offer the lists ----

QStringList choices(QComboBox* combo)
{
    // The combo box's item texts, in order.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// An editor's drop-down tied to one setup list: which window and combo box offer it, and how to
// reach the list and its table in the setup window.
struct OfferedCase
{
    const char* editor; // the window offering the list
    const char* combo;  // its drop-down
    const char* frame;  // the list in the setup window
    const char* panel;  // its panel button
    const char* suffix; // the list's button suffix
    const char* box;    // the list's box
    const char* table;  // the list's table
    const char* booked; // the Booking field holding the picked text
};

void PrintTo(const OfferedCase& c, std::ostream* os)
{
    *os << c.editor << "." << c.combo;
}

class OfferedLists : public ::testing::TestWithParam<OfferedCase>
{
};

// An entry kept in the setup window is offered at the editor's next opening; a booking holding an entry
// deleted since keeps its text.
TEST_P(OfferedLists, EditorsReadTheListsWhenTheyOpen)
{
    const OfferedCase& c = GetParam();
    TestEnv env;
    env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
    env.windows.registerFactory(QStringLiteral("frmAddtrip"), makeTripSummary);
    env.clearTable(QLatin1String(c.table));
    // Rows with rowids 1 and 2 get "Old 1" and "Old 2" in the table's first field, whatever that
    // field is named. Every booking then holds "Old 1".
    env.exec(QStringLiteral("INSERT INTO \"%1\" (rowid) VALUES (1), (2)").arg(QLatin1String(c.table)));
    env.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\" = 'Old ' || rowid")
                 .arg(QLatin1String(c.table), env.database.connection().record(QLatin1String(c.table)).fieldName(0)));
    env.exec(QStringLiteral("UPDATE Booking SET \"%1\" = 'Old 1'").arg(QLatin1String(c.booked)));
    // Called right away; it gives the smallest booking rowid, or 0 if there are no bookings, which
    // the ASSERT below rules out.
    const qint64 booking = [&] {
        QSqlQuery q(env.database.connection());
        q.exec(QStringLiteral("SELECT MIN(rowid) FROM Booking"));
        return q.next() ? q.value(0).toLongLong() : 0;
    }();
    ASSERT_NE(booking, 0);

    // The editor, open while the setup window changes the list, is not refilled.
    QWidget* editor = env.windows.show(QLatin1String(c.editor));
    ASSERT_NE(editor, nullptr);
    auto* combo = editor->findChild<QComboBox*>(QLatin1String(c.combo));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(choices(combo), (QStringList{QStringLiteral("Old 1"), QStringLiteral("Old 2")}));

    SetupUnderTest s(env);
    s.click(QLatin1String(c.panel));
    const QString suffix = QLatin1String(c.suffix);
    s.click(QStringLiteral("cmdAdd") + suffix);
    QTest::keyClicks(s.get<QLineEdit>(QLatin1String(c.box)), QStringLiteral("New entry"));
    env.messages.expectOk();
    s.click(QStringLiteral("cmdSave") + suffix);
    // Then Old 1 is deleted.
    const QString back = QStringLiteral("cmdBack") + (suffix == QLatin1String("b") ? QStringLiteral("B") : suffix);
    // After the save the list may show the new entry or the row before Add, so at most two Back
    // clicks are needed to reach "Old 1".
    for (int i = 0; i < 2 && s.get<QLineEdit>(QLatin1String(c.box))->text() != QStringLiteral("Old 1"); ++i)
        s.click(back);
    ASSERT_EQ(s.get<QLineEdit>(QLatin1String(c.box))->text(), QStringLiteral("Old 1"));
    env.messages.expectYes();
    s.click(QStringLiteral("cmdDelete") + suffix);
    // The open editor still lists the deleted "Old 1" and lacks the new entry.
    EXPECT_EQ(choices(combo), (QStringList{QStringLiteral("Old 1"), QStringLiteral("Old 2")}));
    EXPECT_TRUE(editor->close());
    processDeletes();

    // Opened again on the booking: the new choice is there, the deleted one gone, the booking's text kept.
    editor = env.windows.show(QLatin1String(c.editor));
    auto* data1 = editor->findChild<DataSource*>(QStringLiteral("Data1"));
    // The editor is moved to the saved booking and put into editing, so the combo box shows that
    // booking's text.
    ASSERT_TRUE(data1->setBookmark(booking));
    ASSERT_TRUE(data1->edit());
    combo = editor->findChild<QComboBox*>(QLatin1String(c.combo));
    EXPECT_EQ(choices(combo), (QStringList{QStringLiteral("Old 2"), QStringLiteral("New entry")}));
    // The booking's text is shown even though it is no longer one of the choices, and nothing was
    // written to the booking.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Old 1"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), booking, QLatin1String(c.booked)), QStringLiteral("Old 1"));
}

// Test names join the editor and the combo box, for example frmBookingDBCombo1.
INSTANTIATE_TEST_SUITE_P(
    Editors, OfferedLists,
    ::testing::Values(OfferedCase{"frmBooking", "DBCombo1", "Picture6", "cmdFishing", "l", "Text8", "Lakes Fished",
                                  "Lake"},
                      OfferedCase{"frmBooking", "DBCombo4", "Picture2", "cmdRates", "t", "Text13", "Trip Type", "Type"},
                      OfferedCase{"frmAddtrip", "DBCombo2", "Picture8", "cmdFishing", "b", "Text10", "Lures", "Lure"}),
    [](const auto& info) { return std::string(info.param.editor) + info.param.combo; });

// ---- with the program's main window ----

TEST(SetupWindow, OpenedFromDatabaseOptionsAndUnloadedAtShutdown)
{
    TestEnv env;
    // Registers every window factory, including the main window and the setup window, so the menu
    // can open the setup window by name.
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    auto* options = main->findChild<QAction*>(QStringLiteral("mnuDBOptions"));
    ASSERT_NE(options, nullptr);
    options->trigger();
    auto* setup = env.windows.find<SetupWindow>(kSetup);
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    // The setup window opens without blocking the main window, and both are visible.
    EXPECT_TRUE(main->isVisible()); // modeless beside the main window

    // Shutdown while a list edits: the pending row is dropped and the program ends.
    const int lakes = env.count(QStringLiteral("Lakes Fished"));
    QTest::mouseClick(setup->findChild<QAbstractButton*>(QStringLiteral("cmdFishing")), Qt::LeftButton);
    QTest::mouseClick(setup->findChild<QAbstractButton*>(QStringLiteral("cmdAddl")), Qt::LeftButton);
    QTest::keyClicks(setup->findChild<QLineEdit*>(QStringLiteral("Text8")), QStringLiteral("Never kept"));
    // A No is queued for a question the main window's close may ask.
    env.messages.expectNo();
    EXPECT_TRUE(main->close());
    processDeletes();
    EXPECT_FALSE(env.windows.isLoaded(kSetup));
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmMain")));
    // The pending "Never kept" row was dropped: the Lakes table has as many rows as before.
    EXPECT_EQ(env.count(QStringLiteral("Lakes Fished")), lakes);
}
