/*
 * Tests the booking editor window through EditorTest: its layout, how its boxes are bound to
 * Booking fields and reference tables, the key filter and leave rewriting of the two money boxes,
 * the Balance Due computed on focus, and the rules for Save, Cancel and Help. The fixture
 * registers the editor's factory and adds a second booking, so changes to the main window's source
 * can be observed. Tests open the editor with openNew or openEdit, move focus with focus() so that
 * focus handlers run, and check stored rows with env.fieldOf. The parameterised suites list cases
 * as tables of input text, expected text and expected warning.
 */
#include "app/windowfactories.h"
#include "data/datacombo.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/statecodes.h"
#include "editortesting.h"
#include "main/bookings/bookingeditor.h"
#include "platform/helpdialog.h"
#include "testenv.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

using namespace quorvik;
using namespace quorvik::test;

namespace {

// Yellow is the base colour a money box gets when its input is refused, and white is its normal
// colour.
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

// Object names shared by many tests. kTotal and kDeposit are the two money combos, and kBalance is
// the Balance Due line edit.
const QString kName = QStringLiteral("Text2");
const QString kTotal = QStringLiteral("DBCombo3");
const QString kDeposit = QStringLiteral("DBCombo5");
const QString kBalance = QStringLiteral("Text12");

// The colour is read from the combo's line edit because the editable part is what the tests see
// highlighted.
QColor colourOf(QComboBox* box)
{
    return box->lineEdit()->palette().color(QPalette::Base);
}

class BookingEditorTest : public EditorTest
{
protected:
    BookingEditorTest()
    {
        env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
        // A second booking, so that a refresh of the main window's source can be seen.
        env.exec(QStringLiteral("INSERT INTO Booking (Date, Lake, Name, \"Total Charge\", \"Deposit Amount\", "
                                "\"Balance Due\") VALUES ('2026-05-01', 'Lake Barkley', 'Second Client', "
                                "'300.00', '100.00', '200.00')"));
        // The refresh makes the main window's source see both rows. SaveName relies on this when
        // it checks that saving moves the source back to its first row.
        main.bookings->refresh();
    }

    // "&New Booking" as the main window does it: shown, then the opener's step for the day.
    QWidget* openNew(const QDate& day = QDate(2026, 6, 15))
    {
        // Both date boxes start at the given day, which EveryOpeningStartsAfresh checks with the
        // default date.
        return openWith<BookingEditor>([&](BookingEditor& editor) { return editor.startNew(day); });
    }

    // "&Edit this Booking": shown, then the opener's step for the main window's current row.
    QWidget* openEdit()
    {
        // The bookmark is the main window's current row, so tests that need a known row call
        // moveFirst before this.
        return openWith<BookingEditor>(
            [&](BookingEditor& editor) { return editor.startEdit(main.bookings->bookmark()); });
    }

    QComboBox* combo(const QString& name) { return get<QComboBox>(name); }
    // Alt and a letter, as the keyboard gives it; a button's access key clicks it a moment later.
    void accessKey(Qt::Key key)
    {
        // The key goes to the window handle, so the shortcut is dispatched as if it came from the
        // system. The 250 ms wait covers the button's delayed click before the test looks at the
        // results.
        QTest::keyClick(window->windowHandle(), key, Qt::AltModifier);
        QTest::qWait(250);
    }
    QLineEdit* box(const QString& name) { return get<QLineEdit>(name); }
    DataSource* data1() { return get<DataSource>(QStringLiteral("Data1")); }

    // Moves the focus as a click or Tab would, and lets the handlers run.
    static void focus(QWidget* control)
    {
        // With TabFocusReason, the change counts as keyboard navigation for any handler that
        // checks the reason.
        control->setFocus(Qt::TabFocusReason);
        // processEvents lets anything posted by the focus change run before the test inspects the
        // boxes.
        QApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }

    // The tests take the newest booking to be the row with the largest rowid and the sample
    // booking to be the smallest.
    qint64 firstBooking() { return rowid("Booking", "MIN"); }
    qint64 lastBooking() { return rowid("Booking", "MAX"); }
    // A mouse click also moves focus to the button, so a money box is left, and checked, before
    // the save runs. The button's click() would not do that.
    void clickSave() { QTest::mouseClick(get<QPushButton>(QStringLiteral("cmdOK")), Qt::LeftButton); }
};

TEST_F(BookingEditorTest, WindowHasItsCaptionSizeFramesAndButtons)
{
    openNew();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmBooking"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add a new Booking"));
    // The expected size works out to 544 by 417 pixels after integer division.
    EXPECT_EQ(window->size(), QSize(8160 / 15, 6255 / 15));
    QStringList frames;
    for (auto* frame : window->findChildren<QGroupBox*>())
        frames << frame->title();
    EXPECT_EQ(frames, (QStringList{QStringLiteral("Client Information"), QStringLiteral("Trip Information"),
                                   QStringLiteral("Payment Information")}));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdHelp"))->text(), QStringLiteral("&Help"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdOK"))->text(), QStringLiteral("&Save"));
    int dollars = 0;
    for (auto* label : window->findChildren<QLabel*>())
        dollars += label->text() == QStringLiteral("$");
    // Exactly three labels read "$".
    EXPECT_EQ(dollars, 3);
}

TEST_F(BookingEditorTest, EveryBoxIsLabelledAndBoundInTabOrder)
{
    const BoundBox rows[] = {{"Text2", "Full Name:", "Name"},
                             {"Text3", "Address:", "Address"},
                             {"Text4", "Address:", "Address2"},
                             {"Text5", "City:", "City"},
                             {"cmbState", "State:", "State"},
                             {"Text6", "Zip Code:", "ZipCode"},
                             {"Text7", "Home #:", "Telephone"},
                             {"Text13", "Work #:", "Work Phone"},
                             {"Text14", "Mobile #:", "Cell Phone"},
                             {"Text8", "Email:", "Email"},
                             {"Text9", "Lodging:", "Lodging"},
                             {"Text1", "Trip Notes:", "Notes"},
                             {"DTPicker1", "Trip Date:", "Date"},
                             {"DBCombo4", "Type:", "Type"},
                             {"DBCombo1", "Fishing at:", "Lake"},
                             {"DBCombo2", "Meet at:", "Meet At"},
                             {"DBCombo3", "Total Charge:", "Total Charge"},
                             {"DBCombo5", "Deposit Amount:", "Deposit Amount"},
                             {"Text12", "Balance Due:", "Balance Due"},
                             {"Combo2", "Paid By:", "Paid By"},
                             {"DTPicker2", "Deposit Received:", "Deposit Received"},
                             {"Text11", "Remarks:", "Billing Notes"}};

    // Editing the stored sample booking: every box shows its field.
    main.bookings->moveFirst();
    // The sample booking is current, so each box should show that row's stored text.
    openEdit();
    QStringList labels;
    for (auto* label : window->findChildren<QLabel*>())
        labels << label->text();
    for (const BoundBox& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* control = get<QWidget>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(labels.contains(QLatin1String(row.label)));
        const QString stored = env.fieldOf(QStringLiteral("Booking"), firstBooking(), QLatin1String(row.field));
        QString shown;
        // DateBox is tried first so that dates are compared as ISO text rather than through any
        // other branch.
        if (auto* date = qobject_cast<DateBox*>(control))
            shown = date->date().toString(Qt::ISODate);
        else if (auto* line = qobject_cast<QLineEdit*>(control))
            shown = line->text();
        else if (auto* drop = qobject_cast<QComboBox*>(control))
            shown = drop->currentText();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
            shown = text->toPlainText();
        EXPECT_EQ(shown, stored);
        EXPECT_TRUE(control->isEnabled());
    }

    // Tab runs through the boxes in order, then Help, Cancel and Save.
    QStringList expected;
    for (const BoundBox& row : rows)
        expected << QLatin1String(row.name);
    expected << QStringLiteral("cmdHelp") << QStringLiteral("cmdCancel") << QStringLiteral("cmdOK");
    // Starting from the name box, tabVisits should reach every bound box in table order and then
    // the three buttons.
    EXPECT_EQ(tabVisits(box(kName), expected.size()), expected);
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(BookingEditorTest, DropDownsAreFedByTheReferenceTables)
{
    openNew();
    struct Feed
    {
        const char* combo;
        const char* source;
        const char* table;
        const char* field;
    };
    const Feed feeds[] = {{"DBCombo1", "Data2", "Lakes Fished", "Lake"},
                          {"DBCombo2", "Data3", "Marinas", "Ramps"},
                          {"DBCombo3", "Data4", "Trip Rates", "Trip Rates"},
                          {"DBCombo4", "Data5", "Trip Type", "Trip Type"},
                          {"DBCombo5", "Data6", "Deposits", "Deposits"}};
    for (const Feed& feed : feeds) {
        SCOPED_TRACE(feed.combo);
        auto* drop = get<DataCombo>(QLatin1String(feed.combo));
        ASSERT_NE(drop, nullptr);
        auto* source = get<DataSource>(QLatin1String(feed.source));
        ASSERT_NE(source, nullptr);
        // The combo must use the named DataSource object as its list, and that source must read
        // the expected table.
        EXPECT_EQ(drop->rowSource(), source);
        EXPECT_EQ(source->table(), QLatin1String(feed.table));
        QStringList items;
        for (int i = 0; i < drop->count(); ++i)
            items << drop->itemText(i);
        // The items must equal the field's column values in the same order, and the list must not
        // be empty.
        EXPECT_EQ(items, source->columnValues(QLatin1String(feed.field)));
        EXPECT_FALSE(items.isEmpty());
    }
    // Picking a rate puts its text in the box and stores it.
    auto* total = combo(kTotal);
    total->setCurrentIndex(1);
    // Index 1 of the Trip Rates column holds 250.00 in the test data.
    EXPECT_EQ(total->currentText(), QStringLiteral("250.00"));
}

TEST_F(BookingEditorTest, InitialTextsShowWhileNoBookingIsCurrent)
{
    env.clearTable(QStringLiteral("Booking"));
    // The window is shown without a start step and with an empty Booking table, so the bound
    // combos show their initial texts. DBCombo4 has none, so it shows an empty string.
    window = env.windows.show(QStringLiteral("frmBooking"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(combo(QStringLiteral("DBCombo1"))->currentText(), QStringLiteral("Select Lake or River"));
    EXPECT_EQ(combo(QStringLiteral("DBCombo2"))->currentText(), QStringLiteral("Select location"));
    EXPECT_EQ(combo(QStringLiteral("DBCombo4"))->currentText(), QString());
}

TEST_F(BookingEditorTest, StateCodesAreTheFiftyTwoInOrder)
{
    openNew();
    auto* state = combo(QStringLiteral("cmbState"));
    QStringList codes;
    for (int i = 0; i < state->count(); ++i)
        codes << state->itemText(i);
    ASSERT_EQ(codes.size(), 52);
    EXPECT_EQ(codes, stateCodes());
    EXPECT_EQ(codes.first(), QStringLiteral("AL"));
    EXPECT_EQ(codes.last(), QStringLiteral("WY"));
    const int pr = codes.indexOf(QStringLiteral("PR"));
    // PR sits between PA and RI, and DC comes right after DE, which pins the order of the
    // non-state codes within the 52.
    EXPECT_EQ(codes.at(pr - 1), QStringLiteral("PA"));
    EXPECT_EQ(codes.at(pr + 1), QStringLiteral("RI"));
    EXPECT_EQ(codes.indexOf(QStringLiteral("DC")), codes.indexOf(QStringLiteral("DE")) + 1);
    EXPECT_TRUE(state->isEditable());

    // A code that is not in the list is stored as typed; so is a Paid By that is not listed.
    QTest::keyClicks(box(kName), QStringLiteral("Ann Angler"));
    // The state box is editable, so ON can be typed even though it is not one of the listed codes.
    focus(state);
    QTest::keyClicks(state, QStringLiteral("ON"));
    auto* paidBy = combo(QStringLiteral("Combo2"));
    QStringList ways;
    for (int i = 0; i < paidBy->count(); ++i)
        ways << paidBy->itemText(i);
    EXPECT_EQ(ways, (QStringList{QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("Money Order"),
                                 QStringLiteral("Credit Card")}));
    focus(paidBy);
    QTest::keyClicks(paidBy, QStringLiteral("Barter"));
    // Focus moves back to the name box so that both combos finish editing before the save.
    focus(box(kName));
    clickSave();
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("State")), QStringLiteral("ON"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Paid By")),
              QStringLiteral("Barter"));
}

// Money-box keys: Backspace, the period, the slash and the digits pass; every other character is refused.
struct KeyCase
{
    const char* box;
    const char* typed;   // keys that pass, typed first
    const char* shown;   // the box after them
    Qt::Key refused;     // then this key; Qt::Key_unknown: none
    char refusedChar;    // its character, when it has one
    const char* warning; // the warning of the refusal
};

class MoneyKeys : public BookingEditorTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(MoneyKeys, FilterAsTheBoxSays)
{
    const KeyCase& c = GetParam();
    openNew();
    auto* money = combo(QLatin1String(c.box));
    focus(money);
    QTest::keyClicks(money, QLatin1String(c.typed));
    EXPECT_EQ(money->currentText(), QLatin1String(c.shown));
    EXPECT_EQ(env.messages.count(), 0);
    // Cases with no refused key only check that the typed keys passed silently.
    if (c.refused == Qt::Key_unknown)
        return;
    env.messages.expectOk();
    // A key with a character is sent as that character so the event carries text. Return has none
    // and is sent by key code, yet it is still refused.
    if (c.refusedChar)
        QTest::keyClick(money, c.refusedChar);
    else
        QTest::keyClick(money, c.refused);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.warning));
    // A refusal resets the box to 0, colours it yellow and keeps the focus in it.
    EXPECT_EQ(money->currentText(), QStringLiteral("0"));
    EXPECT_EQ(colourOf(money), kYellow);
    EXPECT_EQ(focused(), money);
}

const char* const kTotalKeyWarning = "Please enter the Total Charge in a Dollar Amount.";
const char* const kDepositKeyWarning = "Please enter the Deposit Received in a Dollar Amount.";

// In these cases digits, the period and the slash pass. A letter, space, minus, comma and Return
// are each refused with the warning for the box that received them.
INSTANTIATE_TEST_SUITE_P(Keys, MoneyKeys,
                         ::testing::Values(KeyCase{"DBCombo3", "12", "12", Qt::Key_A, 'a', kTotalKeyWarning},
                                           KeyCase{"DBCombo5", "12", "12", Qt::Key_A, 'a', kDepositKeyWarning},
                                           KeyCase{"DBCombo3", "3/4", "3/4", Qt::Key_unknown, 0, nullptr},
                                           KeyCase{"DBCombo5", "12.50", "12.50", Qt::Key_unknown, 0, nullptr},
                                           KeyCase{"DBCombo3", "150", "150", Qt::Key_Space, ' ', kTotalKeyWarning},
                                           KeyCase{"DBCombo3", "150", "150", Qt::Key_Minus, '-', kTotalKeyWarning},
                                           KeyCase{"DBCombo5", "150", "150", Qt::Key_Comma, ',', kDepositKeyWarning},
                                           KeyCase{"DBCombo3", "150", "150", Qt::Key_Return, 0, kTotalKeyWarning}));

TEST_F(BookingEditorTest, BackspaceAndKeysWithoutACharacterPass)
{
    openNew();
    auto* total = combo(kTotal);
    focus(total);
    // Trace: 125, then Backspace gives 12. Left puts the cursor between 1 and 2, Delete removes
    // the 2, and Shift adds no text, which leaves 1 with no warning.
    QTest::keyClicks(total, QStringLiteral("125"));
    QTest::keyClick(total, Qt::Key_Backspace);
    QTest::keyClick(total, Qt::Key_Left);
    // Delete, with the text that some platforms give it.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    QApplication::sendEvent(total, &del);
    QTest::keyClick(total, Qt::Key_Shift);
    EXPECT_EQ(total->currentText(), QStringLiteral("1"));
    EXPECT_EQ(env.messages.count(), 0);
    // Keys sent straight to the line edit are filtered too.
    env.messages.expectOk();
    // A key sent to the line edit itself is also refused, which shows the filter covers the edit
    // and not only the combo.
    QTest::keyClick(total->lineEdit(), 'x');
    EXPECT_EQ(env.messages.last().text, QLatin1String(kTotalKeyWarning));
    EXPECT_EQ(total->currentText(), QStringLiteral("0"));
}

// Leaving a money box.
struct LeaveCase
{
    const char* box;
    const char* text;
    const char* after;
    const char* warning; // nullptr: none
};

class MoneyLeave : public BookingEditorTest, public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(MoneyLeave, RewritesOrRefuses)
{
    const LeaveCase& c = GetParam();
    openNew();
    auto* money = combo(QLatin1String(c.box));
    focus(money);
    // setEditText puts the text in without key events, so only the check on leaving the box
    // applies.
    money->setEditText(QLatin1String(c.text));
    if (c.warning)
        env.messages.expectOk();
    focus(box(kName));
    EXPECT_EQ(money->currentText(), QLatin1String(c.after));
    if (!c.warning) {
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_EQ(colourOf(money), kWhite);
        EXPECT_EQ(focused(), box(kName));
        return;
    }
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.warning));
    EXPECT_EQ(colourOf(money), kYellow);
    EXPECT_EQ(focused(), money);
    // Leaving again finds "0".
    focus(box(kName));
    EXPECT_EQ(money->currentText(), QStringLiteral("0.00"));
    EXPECT_EQ(colourOf(money), kWhite);
    EXPECT_EQ(env.messages.count(), 1);
}

// Numbers are rewritten to two decimals, so 12.346 becomes 12.35 and .5 becomes 0.50. Text that is
// not a number, such as 3/4, a blank or Half Day Rate, is left as it is without a warning. An
// empty box becomes 0 and shows that box's warning.
INSTANTIATE_TEST_SUITE_P(Leave, MoneyLeave,
                         ::testing::Values(LeaveCase{"DBCombo3", "150", "150.00", nullptr},
                                           LeaveCase{"DBCombo3", "12.346", "12.35", nullptr},
                                           LeaveCase{"DBCombo5", "50", "50.00", nullptr},
                                           LeaveCase{"DBCombo5", ".5", "0.50", nullptr},
                                           LeaveCase{"DBCombo3", "3/4", "3/4", nullptr},
                                           LeaveCase{"DBCombo5", " ", " ", nullptr},
                                           LeaveCase{"DBCombo3", "Half Day Rate", "Half Day Rate", nullptr},
                                           LeaveCase{"DBCombo3", "", "0", "Please enter the cost for the Trip"},
                                           LeaveCase{"DBCombo5", "", "0", "Please enter a Deposit amount."}));

TEST_F(BookingEditorTest, EmptyBoxLeftForTheOtherEmptyBoxWarnsOnce)
{
    openNew();
    focus(combo(kTotal));
    env.messages.expectOk();
    // Focus moves from the empty total to the empty deposit. The total warns and takes the focus
    // back, so the deposit's own check never runs and it stays empty.
    focus(combo(kDeposit));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter the cost for the Trip"));
    EXPECT_EQ(focused(), combo(kTotal));
    EXPECT_EQ(combo(kDeposit)->currentText(), QString());
}

TEST_F(BookingEditorTest, AmountsUseTheLocaleDecimalSeparator)
{
    struct RestoreLocale
    {
        // The destructor puts the default locale back however the test ends, so later tests still
        // see the period separator.
        ~RestoreLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    } restore;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    openNew();
    focus(combo(kTotal));
    QTest::keyClicks(combo(kTotal), QStringLiteral("150"));
    focus(combo(kDeposit));
    QTest::keyClicks(combo(kDeposit), QStringLiteral("50"));
    // Tab from the deposit lands on Balance Due, which computes 150 minus 50 as 100,00 in German
    // formatting.
    QTest::keyClick(combo(kDeposit), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(combo(kTotal)->currentText(), QStringLiteral("150,00"));
    EXPECT_EQ(combo(kDeposit)->currentText(), QStringLiteral("50,00"));
    EXPECT_EQ(focused(), box(kBalance));
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("100,00"));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(BookingEditorTest, TabbingOutOfTheDepositComputesTheBalance)
{
    openNew();
    focus(combo(kTotal));
    QTest::keyClicks(combo(kTotal), QStringLiteral("150"));
    // Tab order takes the focus from the total to the deposit, and leaving the total rewrites it
    // to 150.00.
    QTest::keyClick(combo(kTotal), Qt::Key_Tab);
    QTest::keyClicks(combo(kDeposit), QStringLiteral("50"));
    QTest::keyClick(combo(kDeposit), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(combo(kTotal)->currentText(), QStringLiteral("150.00"));
    EXPECT_EQ(combo(kDeposit)->currentText(), QStringLiteral("50.00"));
    EXPECT_EQ(focused(), box(kBalance));
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("100.00"));
    EXPECT_EQ(env.messages.count(), 0);
}

// Balance Due computed as it receives the focus.
struct BalanceCase
{
    const char* total;
    const char* deposit;
    const char* balance; // nullptr: the computation fails
};

class Balance : public BookingEditorTest, public ::testing::WithParamInterface<BalanceCase>
{
};

TEST_P(Balance, ComputedOnFocus)
{
    const BalanceCase& c = GetParam();
    openNew();
    combo(kTotal)->setEditText(QLatin1String(c.total));
    combo(kDeposit)->setEditText(QLatin1String(c.deposit));
    // The preset 77.00 shows whether a failed computation leaves the box untouched.
    box(kBalance)->setText(QStringLiteral("77.00"));
    // The focus is moved away first, so the next focus on Balance Due is a real change of focus.
    focus(box(kName));
    if (!c.balance)
        env.messages.expectOk();
    focus(box(kBalance));
    if (c.balance) {
        EXPECT_EQ(box(kBalance)->text(), QLatin1String(c.balance));
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_EQ(focused(), box(kBalance));
        return;
    }
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("Make sure that a price is entered in the Total Charge or Deposit Amount boxes.\n"
                             "They cannot be blank."));
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("77.00"));
    EXPECT_EQ(colourOf(combo(kTotal)), kYellow);
    // Every failing case sends the focus to the total box and colours it yellow, even when only
    // the deposit is bad.
    EXPECT_EQ(focused(), combo(kTotal));
    EXPECT_EQ(combo(kTotal)->currentText(), QLatin1String(c.total));
}

// Worked numbers: 150 minus 175 gives -25.00, and 150 minus 50.5 gives 99.50. The last case
// subtracts -1.7e308 from 1.7e308, which exceeds the largest double, so the computation fails.
// Empty or non-numeric amounts fail too.
INSTANTIATE_TEST_SUITE_P(Computations, Balance,
                         ::testing::Values(BalanceCase{"150.00", "50.00", "100.00"},
                                           BalanceCase{"150.00", "175", "-25.00"}, BalanceCase{"150", "50.5", "99.50"},
                                           BalanceCase{"0", "0", "0.00"}, BalanceCase{"", "50.00", nullptr},
                                           BalanceCase{"150.00", "", nullptr},
                                           BalanceCase{"Half Day Rate", "50.00", nullptr},
                                           BalanceCase{"150.00", "3/4", nullptr},
                                           BalanceCase{"1.7e308", "-1.7e308", nullptr}));

TEST_F(BookingEditorTest, BalanceComputedEveryTimeItGetsTheFocus)
{
    openNew();
    combo(kTotal)->setEditText(QStringLiteral("150.00"));
    combo(kDeposit)->setEditText(QStringLiteral("50.00"));
    focus(box(kBalance));
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("100.00"));
    // What is typed afterwards stands until the box gets the focus again.
    box(kBalance)->setText(QStringLiteral("90 or so"));
    focus(box(kName));
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("90 or so"));
    combo(kDeposit)->setEditText(QStringLiteral("60.00"));
    focus(box(kBalance));
    // After the deposit changes to 60.00, focusing again recomputes 150 minus 60.
    EXPECT_EQ(box(kBalance)->text(), QStringLiteral("90.00"));
}

// Save with the client name: exactly empty refuses, a blank passes.
struct NameCase
{
    const char* name;
    bool saved;
};

class SaveName : public BookingEditorTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(SaveName, RefusesOnlyAnExactlyEmptyName)
{
    const NameCase& c = GetParam();
    // The main source is put on its last row, so the unchanged bookmark after a refused save shows
    // that nothing moved it.
    main.bookings->moveLast();
    const int before = env.count(QStringLiteral("Booking"));
    openNew();
    QTest::keyClicks(box(kName), QLatin1String(c.name));
    if (!c.saved)
        env.messages.expectOk();
    // click() does not move focus, so only the name check decides the outcome.
    get<QPushButton>(QStringLiteral("cmdOK"))->click();
    unloadClosed();
    if (!c.saved) {
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter a client name or press Cancel to exit."));
        EXPECT_EQ(focused(), box(kName));
        // After a refused save, the new record is still being added in the editor's source.
        EXPECT_EQ(data1()->editMode(), DataSource::EditMode::Adding);
        EXPECT_TRUE(env.windows.isLoaded(QStringLiteral("frmBooking")));
        EXPECT_EQ(env.count(QStringLiteral("Booking")), before);
        EXPECT_EQ(main.bookings->bookmark(), lastBooking());
        return;
    }
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmBooking")));
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before + 1);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Name")), QLatin1String(c.name));
    // The main window's source was refreshed: its first row is current and it counts the new booking.
    EXPECT_EQ(main.bookings->bookmark(), firstBooking());
    EXPECT_EQ(main.bookings->recordCount(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveName,
                         ::testing::Values(NameCase{"", false}, NameCase{" ", true}, NameCase{"Ann Angler", true}));

TEST_F(BookingEditorTest, NewBookingStoresEveryBox)
{
    const int before = env.count(QStringLiteral("Booking"));
    openNew(QDate(2026, 7, 4));
    // field -> what is stored; the boxes are filled as a user would.
    QList<QPair<QString, QString>> expected;
    const QList<std::tuple<QString, QString, QString>> typed{
        {QStringLiteral("Text2"), QStringLiteral("Name"), QStringLiteral("Ann Angler")},
        {QStringLiteral("Text3"), QStringLiteral("Address"), QStringLiteral("1 Lake Road")},
        {QStringLiteral("Text4"), QStringLiteral("Address2"), QStringLiteral("Apt 2")},
        {QStringLiteral("Text5"), QStringLiteral("City"), QStringLiteral("Paris")},
        {QStringLiteral("Text6"), QStringLiteral("ZipCode"), QStringLiteral("38242")},
        {QStringLiteral("Text7"), QStringLiteral("Telephone"), QStringLiteral("555-0101")},
        {QStringLiteral("Text13"), QStringLiteral("Work Phone"), QStringLiteral("555-0102")},
        {QStringLiteral("Text14"), QStringLiteral("Cell Phone"), QStringLiteral("555-0103")},
        {QStringLiteral("Text8"), QStringLiteral("Email"), QStringLiteral("ann@example.com")},
        {QStringLiteral("Text9"), QStringLiteral("Lodging"), QStringLiteral("Lakeside Inn")}};
    for (const auto& [name, field, text] : typed) {
        QTest::keyClicks(box(name), text);
        expected.append({field, text});
    }
    QTest::keyClicks(get<QPlainTextEdit>(QStringLiteral("Text1")), QStringLiteral("Bring rain gear"));
    expected.append({QStringLiteral("Notes"), QStringLiteral("Bring rain gear")});
    QTest::keyClicks(get<QPlainTextEdit>(QStringLiteral("Text11")), QStringLiteral("Paid half"));
    expected.append({QStringLiteral("Billing Notes"), QStringLiteral("Paid half")});
    // Index 43 of the state list is TN, as the check below confirms.
    const QList<std::tuple<QString, QString, int>> picked{{QStringLiteral("cmbState"), QStringLiteral("State"), 43},
                                                          {QStringLiteral("DBCombo4"), QStringLiteral("Type"), 1},
                                                          {QStringLiteral("DBCombo1"), QStringLiteral("Lake"), 0},
                                                          {QStringLiteral("DBCombo2"), QStringLiteral("Meet At"), 2},
                                                          {QStringLiteral("Combo2"), QStringLiteral("Paid By"), 1}};
    for (const auto& [name, field, index] : picked) {
        combo(name)->setCurrentIndex(index);
        expected.append({field, combo(name)->itemText(index)});
    }
    EXPECT_EQ(combo(QStringLiteral("cmbState"))->currentText(), QStringLiteral("TN"));
    focus(combo(kTotal));
    QTest::keyClicks(combo(kTotal), QStringLiteral("150"));
    // Each Tab leaves a money box through the keyboard, so 150 and 25 are rewritten. The second
    // Tab reaches Balance Due, which computes 150 minus 25 as 125.00.
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTest::keyClicks(combo(kDeposit), QStringLiteral("25"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    get<DateBox>(QStringLiteral("DTPicker2"))->setDate(QDate(2026, 5, 20));
    expected.append({QStringLiteral("Total Charge"), QStringLiteral("150.00")});
    expected.append({QStringLiteral("Deposit Amount"), QStringLiteral("25.00")});
    expected.append({QStringLiteral("Balance Due"), QStringLiteral("125.00")});
    expected.append({QStringLiteral("Date"), QStringLiteral("2026-07-04")});
    expected.append({QStringLiteral("Deposit Received"), QStringLiteral("2026-05-20")});
    clickSave();
    unloadClosed();
    EXPECT_EQ(env.messages.count(), 0);
    ASSERT_EQ(env.count(QStringLiteral("Booking")), before + 1);
    for (const auto& [field, value] : expected)
        EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), field), value) << field.toStdString();
    // No box is bound to Weather, so a new booking leaves that field empty.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Weather")), QString());
}

TEST_F(BookingEditorTest, EditSavedWithoutVisitingBalanceKeepsTheStoredBalance)
{
    main.bookings->moveFirst();
    const qint64 row = main.bookings->bookmark();
    openEdit();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editing this Booking"));
    auto* total = combo(kTotal);
    focus(total);
    total->lineEdit()->selectAll();
    QTest::keyClicks(total, QStringLiteral("300"));
    focus(combo(kDeposit));
    combo(kDeposit)->lineEdit()->selectAll();
    QTest::keyClicks(combo(kDeposit), QStringLiteral("20"));
    // Balance Due is never focused, so it is not recomputed. The stored 200.00 is saved instead of
    // 300 minus 20, which would be 280.00.
    focus(box(kName));
    clickSave();
    unloadClosed();
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Total Charge")), QStringLiteral("300.00"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Deposit Amount")), QStringLiteral("20.00"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), row, QStringLiteral("Balance Due")), QStringLiteral("200.00"));
}

TEST_F(BookingEditorTest, EveryOpeningStartsAfresh)
{
    openEdit();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editing this Booking"));
    get<QPushButton>(QStringLiteral("cmdCancel"))->click();
    unloadClosed();
    openNew();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add a new Booking"));
    // The state list still has 52 entries after a second opening, so it was not appended twice.
    // The name and the two dates also start fresh.
    EXPECT_EQ(combo(QStringLiteral("cmbState"))->count(), 52);
    EXPECT_EQ(box(kName)->text(), QString());
    EXPECT_EQ(get<DateBox>(QStringLiteral("DTPicker1"))->date(), QDate(2026, 6, 15));
    EXPECT_EQ(get<DateBox>(QStringLiteral("DTPicker2"))->date(), QDate(2026, 6, 15));
}

TEST_F(BookingEditorTest, ClickOnSaveLeavingAnEmptyTotalShowsTheWarningFirst)
{
    const int before = env.count(QStringLiteral("Booking"));
    openNew();
    QTest::keyClicks(box(kName), QStringLiteral("Ann Angler"));
    focus(combo(kTotal));
    env.messages.expectOk();
    // The mouse click first leaves the empty total. The warning stops the save and the button is
    // not left pressed.
    clickSave();
    unloadClosed();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter the cost for the Trip"));
    EXPECT_TRUE(env.windows.isLoaded(QStringLiteral("frmBooking")));
    EXPECT_EQ(focused(), combo(kTotal));
    EXPECT_FALSE(get<QPushButton>(QStringLiteral("cmdOK"))->isDown());
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before);
    // The second click leaves "0", which is rewritten, and saves.
    clickSave();
    unloadClosed();
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before + 1);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Total Charge")),
              QStringLiteral("0.00"));
}

TEST_F(BookingEditorTest, HelpShowsTopic400)
{
    openNew();
    // Without the main window's help dialog nothing happens.
    env.services.help = nullptr;
    get<QPushButton>(QStringLiteral("cmdHelp"))->click();
    EXPECT_EQ(env.messages.count(), 0);

    HelpDialog help(env.messages);
    help.setHelpFile(env.folder() + QStringLiteral("/missing.hlp"));
    env.services.help = &help;
    // The only message expected comes from the missing help file.
    env.messages.expectOk(); // the help file is missing here
    get<QPushButton>(QStringLiteral("cmdHelp"))->click();
    // The pointer is cleared before the local dialog goes out of scope, so env.services does not
    // keep a pointer to a destroyed object.
    env.services.help = nullptr;
    // Help asks for context 400 with command 1.
    EXPECT_EQ(help.helpContext(), 400);
    EXPECT_EQ(help.helpCommand(), 1);
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.windows.isLoaded(QStringLiteral("frmBooking")));
}

} // namespace

// The arrow of a money box, or Alt+Down, opens its list: that is no leaving of the box.
class MoneyList : public BookingEditorTest, public ::testing::WithParamInterface<std::tuple<const char*, bool>>
{
};

TEST_P(MoneyList, OpensWithoutAWarningOrARewrite)
{
    const auto [name, byKey] = GetParam();
    openNew();
    auto* money = combo(QLatin1String(name));
    // Both an empty box and one holding 150 are tried, because an empty box would warn and 150
    // would be rewritten if opening the list counted as leaving the box.
    for (const QString& text : {QString(), QStringLiteral("150")}) {
        focus(money);
        money->setEditText(text);
        if (byKey)
            QTest::keyClick(window->windowHandle(), Qt::Key_Down, Qt::AltModifier);
        else
            money->showPopup();
        QApplication::processEvents();
        EXPECT_TRUE(money->view()->isVisible());
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_EQ(money->currentText(), text);
        money->hidePopup();
        QApplication::processEvents();
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_EQ(money->currentText(), text);
    }
    // Picking an entry of the list puts it into the box; leaving the box then finishes it.
    focus(money);
    money->showPopup();
    QApplication::processEvents();
    // Home and Return pick the first entry of the open list.
    QTest::keyClick(money->view(), Qt::Key_Home);
    QTest::keyClick(money->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(money->view()->isVisible());
    EXPECT_EQ(money->currentText(), money->itemText(0));
    EXPECT_EQ(env.messages.count(), 0);
}

// Every combination of the two money boxes and the two ways of opening the list is run.
INSTANTIATE_TEST_SUITE_P(Boxes, MoneyList,
                         ::testing::Combine(::testing::Values("DBCombo3", "DBCombo5"), ::testing::Bool()));

// Save given by its access key, or by Enter on the focused button, stores what a click stores.
TEST_F(BookingEditorTest, SaveByKeyboardFinishesTheMoneyBoxAsAClickDoes)
{
    // Each pass leaves 50 in the focused deposit box, and the save, by Alt+S or by mouse, must
    // still finish it as 50.00.
    for (const bool byKey : {false, true}) {
        openNew();
        QTest::keyClicks(box(kName), byKey ? QStringLiteral("By key") : QStringLiteral("By click"));
        focus(combo(kTotal));
        QTest::keyClicks(combo(kTotal), QStringLiteral("150"));
        QTest::keyClick(combo(kTotal), Qt::Key_Tab);
        QTest::keyClicks(combo(kDeposit), QStringLiteral("50"));
        if (byKey)
            accessKey(Qt::Key_S);
        else
            clickSave();
        unloadClosed();
        ASSERT_FALSE(env.windows.isLoaded(QStringLiteral("frmBooking")));
        EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Total Charge")),
                  QStringLiteral("150.00"));
        EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Deposit Amount")),
                  QStringLiteral("50.00"));
    }
    EXPECT_EQ(env.messages.count(), 0);

    // From an empty money box the access key gives the same warning as a click, and saves nothing.
    const int before = env.count(QStringLiteral("Booking"));
    openNew();
    QTest::keyClicks(box(kName), QStringLiteral("Empty deposit"));
    focus(combo(kDeposit));
    env.messages.expectOk();
    // From the empty deposit, Alt+S warns with the deposit text, saves nothing, keeps the focus in
    // the deposit and leaves 0 there.
    accessKey(Qt::Key_S);
    unloadClosed();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter a Deposit amount."));
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before);
    EXPECT_EQ(focused(), combo(kDeposit));
    EXPECT_EQ(combo(kDeposit)->currentText(), QStringLiteral("0"));

    // Enter on the focused Save button saves.
    focus(get<QPushButton>(QStringLiteral("cmdOK")));
    QTest::keyClick(get<QPushButton>(QStringLiteral("cmdOK")), Qt::Key_Return);
    unloadClosed();
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before + 1);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), lastBooking(), QStringLiteral("Deposit Amount")),
              QStringLiteral("0.00"));
}

// One click of Cancel cancels, also from an empty money box, with no warning first.
TEST_F(BookingEditorTest, CancelFromAnEmptyMoneyBoxTakesOneClickAndNoWarning)
{
    // Each pass leaves an empty total focused and then cancels, by mouse or by Alt+C. The window
    // unloads at once with no warning and no new row.
    const int before = env.count(QStringLiteral("Booking"));
    for (const bool byKey : {false, true}) {
        openNew();
        focus(combo(kTotal));
        if (byKey)
            accessKey(Qt::Key_C);
        else
            QTest::mouseClick(get<QPushButton>(QStringLiteral("cmdCancel")), Qt::LeftButton);
        unloadClosed();
        EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmBooking")));
    }
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before);
}
