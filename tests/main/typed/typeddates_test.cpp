#include "app/windowfactories.h"
#include "controls/keyedtoolbar.h"
#include "data/database.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "loadedmain.h"
#include "main/bookings/bookingeditor.h"
#include "main/invoice/invoicewindow.h"
#include "platform/datetext.h"
#include "records/log/logwindow.h"
#include "testenv.h"
#include "typedtesting.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace quorvik;
using quorvik::test::LocaleScope;
using quorvik::test::rowOf;
using quorvik::test::TestEnv;

namespace {

void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One date box of one window, as the user reaches it: the window opened on a row and put in its editing
// state, the row's table and field, how Save is given and what it says.
struct Opened
{
    QWidget* window = nullptr;
    DateBox* box = nullptr;
    QString table;
    qint64 rowid = 0;
    QString field;
    std::function<void()> save;
    std::function<void()> cancel;
    int savedBoxes = 0; // messages of a successful save
};

struct WindowCase
{
    const char* name;
    std::function<Opened(TestEnv&)> open;
};

QPushButton* buttonOf(QWidget* window, const char* name)
{
    auto* button = window->findChild<QPushButton*>(QLatin1String(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

void click(QWidget* window, const char* name)
{
    QTest::mouseClick(buttonOf(window, name), Qt::LeftButton);
}

// The main window, which the booking editor refreshes after a save.
void addMainWindow(TestEnv& env)
{
    loadMainWindow(env);
}

Opened openBooking(TestEnv& env, const char* picker, const char* field)
{
    addMainWindow(env);
    env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
    auto* editor = qobject_cast<BookingEditor*>(env.windows.show(QStringLiteral("frmBooking")));
    EXPECT_NE(editor, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    QSqlQuery q(env.database.connection());
    q.exec(QStringLiteral("SELECT MIN(rowid) FROM Booking"));
    const qint64 rowid = q.next() ? q.value(0).toLongLong() : 0;
    EXPECT_TRUE(editor->startEdit(rowid));
    Opened o;
    o.window = editor;
    o.box = editor->findChild<DateBox*>(QLatin1String(picker));
    o.table = QStringLiteral("Booking");
    o.rowid = rowid;
    o.field = QLatin1String(field);
    o.save = [editor] { click(editor, "cmdOK"); };
    o.cancel = [editor] { click(editor, "cmdCancel"); };
    return o;
}

Opened openReminder(TestEnv& env)
{
    env.windows.registerFactory(QStringLiteral("frmAddreminder"), makeReminderEditor);
    env.windows.registerFactory(QStringLiteral("frmReminder"), makeReminderList);
    QWidget* editor = env.windows.show(QStringLiteral("frmAddreminder"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    auto* data = editor->findChild<DataSource*>(QStringLiteral("Data1"));
    click(editor, "cmdEdit");
    Opened o;
    o.window = editor;
    o.box = editor->findChild<DateBox*>(QStringLiteral("DTPicker1"));
    o.table = QStringLiteral("Reminder");
    o.rowid = data->bookmark();
    o.field = QStringLiteral("Date");
    o.save = [editor] { click(editor, "cmdSave"); };
    o.cancel = [editor] { click(editor, "cmdUndo"); };
    o.savedBoxes = 1;
    return o;
}

Opened openLog(TestEnv& env)
{
    env.windows.registerFactory(QStringLiteral("frmDiary"), makeLogWindow);
    auto* log = qobject_cast<LogWindow*>(env.windows.show(QStringLiteral("frmDiary")));
    EXPECT_TRUE(QTest::qWaitForWindowActive(log));
    auto* data = log->findChild<DataSource*>(QStringLiteral("Data1"));
    log->toolbar()->action(QStringLiteral("Edit"))->trigger();
    Opened o;
    o.window = log;
    o.box = log->findChild<DateBox*>(QStringLiteral("DTPicker1"));
    o.table = QStringLiteral("Diary");
    o.rowid = data->bookmark();
    o.field = QStringLiteral("Date");
    o.save = [log] { log->toolbar()->action(QStringLiteral("Save"))->trigger(); };
    o.cancel = [log] { log->toolbar()->action(QStringLiteral("Cancel"))->trigger(); };
    o.savedBoxes = 1;
    return o;
}

// The invoice on a booking whose totals are already worked out, so that Save rewrites them unchanged.
Opened openInvoice(TestEnv& env, const char* box, const char* field)
{
    QWidget* main = loadMainWindow(env);
    env.windows.registerFactory(QStringLiteral("frmInvoice"), makeInvoice);
    env.exec(QStringLiteral(
        "INSERT INTO Booking (Date, \"Deposit Received\", Name, Lake, \"Total Charge\", \"Deposit Amount\", "
        "\"GS Qty\", \"GS Total\", \"Goods Qty\", Goods, \"Goods Cost\", \"Goods Total\", \"Sub Total\", "
        "\"Less Deposit\", \"Tax Rate\", Tax, \"Charge Total\") VALUES ('2026-06-01', '2026-05-01', 'Ann Able', "
        "'Kentucky Lake', '250.00', '50.00', '1', '250.00', '0', 'None', '0', '0.00', '250.00', '200.00', '0', "
        "'0.00', '200.00')"));
    QSqlQuery q(env.database.connection());
    q.exec(QStringLiteral("SELECT MAX(rowid) FROM Booking"));
    const qint64 rowid = q.next() ? q.value(0).toLongLong() : 0;
    auto* invoice = env.windows.load<InvoiceWindow>();
    EXPECT_TRUE(invoice->showBooking(rowid));
    env.windows.show(QStringLiteral("frmInvoice"));
    EXPECT_TRUE(QTest::qWaitForWindowActive(invoice));
    main->hide();
    click(invoice, "cmdEdit");
    Opened o;
    o.window = invoice;
    o.box = invoice->findChild<DateBox*>(QLatin1String(box));
    o.table = QStringLiteral("Booking");
    o.rowid = rowid;
    o.field = QLatin1String(field);
    o.save = [invoice] { click(invoice, "cmdSave"); };
    o.cancel = [invoice] { click(invoice, "cmdCancel"); };
    o.savedBoxes = 1;
    return o;
}

const WindowCase kWindows[] = {
    {"BookingTripDate", [](TestEnv& env) { return openBooking(env, "DTPicker1", "Date"); }},
    {"BookingDepositReceived", [](TestEnv& env) { return openBooking(env, "DTPicker2", "Deposit Received"); }},
    {"ReminderDate", openReminder},
    {"LogDate", openLog},
    {"InvoiceServiceDate", [](TestEnv& env) { return openInvoice(env, "Text7", "Date"); }},
    {"InvoiceDepositReceived", [](TestEnv& env) { return openInvoice(env, "Text20", "Deposit Received"); }},
};

struct TypedCase
{
    const char* name;
    const char* locale;
    const char* typed;
    const char* stored; // nullptr: not a date
};

const TypedCase kTyped[] = {
    {"MonthAndDayOfTwoDigits", "en_US", "5/20/2027", "2027-05-20"},
    {"TwoDigitMonthOneDigitDay", "en_US", "12/1/2026", "2026-12-01"},
    {"OneDigitMonthAndDay", "en_US", "3/3/2025", "2025-03-03"},
    {"LeapDayBeforeItsYear", "en_US", "2/29/2024", "2024-02-29"},
    {"LeadingZeros", "en_US", "01/05/2027", "2027-01-05"},
    {"DigitsOnly", "en_US", "02292024", "2024-02-29"},
    {"NoSuchDay", "en_US", "2/30/2025", nullptr},
    {"Words", "en_US", "tomorrow", nullptr},
    {"DayFirstInBritain", "en_GB", "20/5/2027", "2027-05-20"},
    {"MonthOverTwelveInBritain", "en_GB", "5/20/2027", nullptr},
    {"GermanDots", "de_DE", "1.12.2026", "2026-12-01"},
    {"GermanLeapDay", "de_DE", "29.2.2024", "2024-02-29"},
    {"GermanNoSuchDay", "de_DE", "30.02.2025", nullptr},
};

class TypedDate : public ::testing::TestWithParam<std::tuple<WindowCase, TypedCase>>
{
};

// Tab into the box, type the text key by key, one Tab out, Save: the field holds the typed date, or the
// user is told and nothing else is stored; no other field of the row changes.
TEST_P(TypedDate, IsStoredAsTypedOrRefusedInPlainWords)
{
    const auto& [windowCase, typed] = GetParam();
    LocaleScope locale{QLocale(QLatin1String(typed.locale))};
    TestEnv env;
    Opened o = windowCase.open(env);
    ASSERT_NE(o.box, nullptr);
    ASSERT_NE(o.rowid, 0);
    const QMap<QString, QString> before = rowOf(env, o.table, o.rowid);
    ASSERT_TRUE(before.contains(o.field));

    // The focus comes into the box with one Tab from the box before it.
    QWidget* previous = o.box->previousInFocusChain();
    while (previous != o.box &&
           (!(previous->focusPolicy() & Qt::TabFocus) || !previous->isVisible() || !previous->isEnabled()))
        previous = previous->previousInFocusChain();
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), o.box);

    const QString text = QString::fromLatin1(typed.typed);
    QTest::keyClicks(o.box, text);
    EXPECT_EQ(o.box->text(), text); // the separators stay in the box
    const bool refusedOnLeave = !typed.stored;
    if (refusedOnLeave)
        env.messages.expectOk();
    QTest::keyClick(o.box, Qt::Key_Tab);
    if (refusedOnLeave) {
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_EQ(env.messages.last().text, DateBox::refusalText(text));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_EQ(QApplication::focusWidget(), o.box);
        EXPECT_EQ(o.box->date().toString(Qt::ISODate), before.value(o.field)); // the last good date
    } else {
        EXPECT_NE(QApplication::focusWidget(), o.box); // one Tab leaves
        EXPECT_EQ(env.messages.count(), 0);
    }

    const int shownBefore = env.messages.count();
    env.messages.expectOk(o.savedBoxes);
    o.save();
    processDeletes();
    ASSERT_EQ(env.messages.count(), shownBefore + o.savedBoxes);

    QMap<QString, QString> expected = before;
    if (typed.stored)
        expected[o.field] = QLatin1String(typed.stored);
    EXPECT_EQ(rowOf(env, o.table, o.rowid), expected);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<WindowCase, TypedCase>>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryDateBox, TypedDate,
                         ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::ValuesIn(kTyped)), caseName);

// The arrow keys step the part under the caret; the drop-down calendar sets the date picked on it.
TEST(DateBox, ArrowsStepThePartUnderTheCaretAndTheCalendarPicks)
{
    LocaleScope locale{QLocale(QStringLiteral("en_US"))};
    TestEnv env;
    Opened o = openBooking(env, "DTPicker1", "Date");
    DateBox* box = o.box;
    box->setDate(QDate(2027, 1, 31));
    box->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box->text(), QStringLiteral("1/31/2027"));

    box->setCursorPosition(0); // the month
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->date(), QDate(2027, 2, 28));
    box->setCursorPosition(3); // the day
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2027, 2, 27));
    box->setCursorPosition(box->text().size()); // the year
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->date(), QDate(2028, 2, 27));
    EXPECT_EQ(box->text(), QStringLiteral("2/27/2028"));

    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* calendar = box->calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2028, 2, 27));
    calendar->setSelectedDate(QDate(2028, 3, 9));
    Q_EMIT calendar->clicked(QDate(2028, 3, 9));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("3/9/2028"));

    o.save();
    processDeletes();
    EXPECT_EQ(env.fieldOf(o.table, o.rowid, o.field), QStringLiteral("2028-03-09"));
    EXPECT_EQ(env.messages.count(), 0);
}

// Save given while the focus is still in the box takes what was typed; locked, the box takes nothing.
TEST(DateBox, SaveTakesTheTypedDateAndALockedBoxTakesNoTyping)
{
    LocaleScope locale{QLocale(QStringLiteral("en_US"))};
    TestEnv env;
    Opened o = openReminder(env);
    o.box->setFocus(Qt::TabFocusReason);
    o.box->selectAll();
    QTest::keyClicks(o.box, QStringLiteral("7/4/2027"));
    env.messages.expectOk();
    o.window->findChild<QPushButton*>(QStringLiteral("cmdSave"))->animateClick();
    QTest::qWait(300);
    EXPECT_EQ(env.fieldOf(o.table, o.rowid, o.field), QStringLiteral("2027-07-04"));
    EXPECT_FALSE(o.box->isEnabled());
}

} // namespace

namespace {

// A text that is no date, left by a mouse click: the click on Save is told and goes no further; the click
// on Cancel, the way out, drops the typing without a word.
TEST(DateBox, ClickedSaveIsStoppedAndCancelLeavesWithoutAWord)
{
    LocaleScope locale{QLocale(QStringLiteral("en_US"))};
    TestEnv env;
    Opened o = openBooking(env, "DTPicker1", "Date");
    const QMap<QString, QString> before = rowOf(env, o.table, o.rowid);
    QPointer<QWidget> window = o.window;
    o.box->setFocus(Qt::TabFocusReason);
    o.box->selectAll();
    QTest::keyClicks(o.box, QStringLiteral("2/30/2025"));
    env.messages.expectOk();
    o.save();
    processDeletes();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, DateBox::refusalText(QStringLiteral("2/30/2025")));
    ASSERT_FALSE(window.isNull()); // Save did not run
    EXPECT_EQ(QApplication::focusWidget(), o.box);
    EXPECT_EQ(rowOf(env, o.table, o.rowid), before);

    QTest::keyClicks(o.box, QStringLiteral("tomorrow"));
    o.cancel();
    processDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_EQ(rowOf(env, o.table, o.rowid), before);
}

// The invoice's date boxes, given Save while the focus is still in them (its access key): a text that is no
// date, or a blank where a date stood, is refused with the box's own message, the box shows its last good
// date again, the invoice stays in its editing state and nothing is written.
TEST(DateBox, InvoiceSaveRefusesANonDateAsEveryDateBoxDoes)
{
    LocaleScope locale{QLocale(QStringLiteral("en_US"))};
    for (const char* name : {"Text7", "Text20"}) {
        for (const char* typed : {"29/02/2025", "tomorrow", ""}) {
            SCOPED_TRACE(std::string(name) + " " + typed);
            TestEnv env;
            Opened o = openInvoice(env, name, name == std::string("Text7") ? "Date" : "Deposit Received");
            const QMap<QString, QString> before = rowOf(env, o.table, o.rowid);
            const QDate lastGood = o.box->date();
            ASSERT_TRUE(lastGood.isValid());
            o.box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(o.box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(o.box, Qt::Key_Backspace);
            QTest::keyClicks(o.box, QLatin1String(typed));
            env.messages.expectOk();
            o.window->findChild<QPushButton*>(QStringLiteral("cmdSave"))->animateClick();
            QTest::qWait(300);
            ASSERT_EQ(env.messages.count(), 1);
            EXPECT_EQ(env.messages.last().text, DateBox::refusalText(QLatin1String(typed)));
            EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
            EXPECT_EQ(o.box->date(), lastGood);
            EXPECT_EQ(o.box->text(), QLocale().toString(lastGood, shortDateFormat()));
            EXPECT_EQ(QApplication::focusWidget(), o.box);
            EXPECT_TRUE(o.window->findChild<QPushButton*>(QStringLiteral("cmdSave"))->isEnabled()); // still editing
            EXPECT_EQ(rowOf(env, o.table, o.rowid), before);
            o.cancel();
            EXPECT_EQ(rowOf(env, o.table, o.rowid), before);
        }
    }
}

// The money boxes offer the reference lists' amounts as they show amounts: with the locale's sign.
TEST(DateBox, MoneyListsShowTheLocaleSign)
{
    LocaleScope locale{QLocale(QStringLiteral("de_DE"))};
    TestEnv env;
    Opened o = openBooking(env, "DTPicker1", "Date");
    auto* total = o.window->findChild<QComboBox*>(QStringLiteral("DBCombo3"));
    ASSERT_GT(total->count(), 0);
    EXPECT_EQ(total->itemText(0), QStringLiteral("150,00"));
    EXPECT_EQ(total->currentText(), QStringLiteral("250,00"));
    o.cancel();
    processDeletes();
}

} // namespace
