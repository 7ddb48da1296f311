// Money typed in a user's session: the test process starts in the locale that LANG names, as the program
// does, so the C library's locale is the user's too (ctest runs this program under en_US, de_DE and fr_FR).
#include "app/windowfactories.h"
#include "data/database.h"
#include "data/datasource.h"
#include "data/shippedfiles.h"
#include "loadedmain.h"
#include "main/bookings/bookingeditor.h"
#include "main/invoice/invoicewindow.h"
#include "platform/helpfile.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <vector>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Strips the encoding from LANG, so "de_DE.UTF-8" gives "de_DE". This is the form that
// QLocale::name() and the locale keys of MoneyCase::elsewhere are compared with. A LANG without a
// period is returned whole.
QString localeName()
{
    return qEnvironmentVariable("LANG").section(QLatin1Char('.'), 0, 0);
}

QString decimalSign()
{
    // Reads Qt's default locale, not the C library's, so it follows QLocale::setDefault; while the
    // invoice test sets the default to en_US, this returns ".".
    return QLocale().decimalPoint();
}

// A typed text: "{.}" stands for the locale's decimal sign, "{,}" for its group separator.
QString typedText(const char* text)
{
    // Under de_DE, "1{,}234{.}50" becomes "1.234,50", and under en_US it becomes "1,234.50". Under
    // fr_FR the group separator is a narrow no-break space, which typeKeys sends as a non-ASCII
    // key.
    return QString::fromUtf8(text)
        .replace(QLatin1String("{.}"), decimalSign())
        .replace(QLatin1String("{,}"), QLocale().groupSeparator());
}

// An amount in the file's form as a box shows it.
QString shown(const QString& file)
{
    // Only the period is swapped, and no group separator is added, so "1234567890123.45" is shown
    // as "1234567890123,45" under de_DE and ".07" as ",07". This fits the expected amounts, none
    // of which hold a comma.
    return QString(file).replace(QLatin1Char('.'), decimalSign());
}

// Waits until the preview has laid out its pages or written its file.
bool waitIdle(ReportPreview* preview)
{
    // Twenty seconds at most. Each pass lets queued work run for up to 20 ms and then sleeps 5 ms,
    // so the loop does not spin while the preview works.
    QDeadlineTimer deadline(20000);
    while (preview->isBusy() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // A last pass delivers whatever the preview posted as it finished; false means it was still
    // busy when the deadline passed.
    QCoreApplication::processEvents();
    return !preview->isBusy();
}

void processDeletes()
{
    // Delivers every pending DeferredDelete at once, so objects a closed window scheduled for
    // deletion are gone before the next step looks at the database or opens a window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QMap<QString, QString> rowOf(TestEnv& env, qint64 rowid)
{
    // Every column of the row as a string keyed by its name, so two maps compare the whole row
    // byte for byte. A failed query or a missing row gives an empty map, which then differs from
    // any expected row.
    QMap<QString, QString> fields;
    QSqlQuery q(env.database.connection());
    q.prepare(QStringLiteral("SELECT * FROM Booking WHERE rowid = ?"));
    q.addBindValue(rowid);
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            fields.insert(q.record().fieldName(i), q.value(i).toString());
    return fields;
}

qint64 lastBooking(TestEnv& env)
{
    QSqlQuery q(env.database.connection());
    // The aggregate always yields one row; on an empty table MAX is NULL and toLongLong gives 0,
    // so 0 also stands for "no booking".
    q.exec(QStringLiteral("SELECT MAX(rowid) FROM Booking"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

// A booking stored by a session whose decimal sign is the period.
qint64 addUsBooking(TestEnv& env, const char* total, const char* deposit, const char* balance)
{
    // The amounts go in as text with periods, the form the tests treat as the file form, whatever
    // the session's locale is.
    env.exec(QStringLiteral("INSERT INTO Booking (Date, \"Deposit Received\", Name, Lake, \"Total Charge\", "
                            "\"Deposit Amount\", \"Balance Due\", \"Paid By\") VALUES ('2026-06-01', '2026-05-01', "
                            "'Ann Able', 'Kentucky Lake', '%1', '%2', '%3', 'Check')")
                 .arg(QLatin1String(total), QLatin1String(deposit), QLatin1String(balance)));
    // The newest rowid is taken as the row just inserted; each TestEnv starts its own database, so
    // no other writer can add one in between.
    return lastBooking(env);
}

void typeKeys(const QString& text)
{
    // Typing goes to whatever has focus, as a user's keys do; a null focus stops the test rather
    // than sending keys nowhere.
    QWidget* box = QApplication::focusWidget();
    ASSERT_NE(box, nullptr);
    // Ctrl+A selects the whole text so the typed keys replace it instead of being appended.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); // over the whole text
    for (const QChar c : text) {
        // The focus widget is looked up again for each key, because a refused key can bring up a
        // message box or move focus. QTest::keyClicks maps characters to key codes and is meant
        // for ASCII, so any other character is sent as event text with Key_unknown.
        if (c.unicode() < 0x80)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        else // a key that types a character beyond ASCII, such as the narrow no-break space of fr_FR
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void tab()
{
    // Tab leaves the box the way a user does, so whatever the box does when it loses focus runs
    // before the next step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

// The booking editor as the main window opens it.
struct Editor
{
    explicit Editor(TestEnv& env)
    {
        // The editor is opened as the main window opens it, so the main window is loaded first
        // unless an earlier Editor or Invoice in the same test already loaded it.
        if (!env.windows.find(QStringLiteral("frmMain")))
            quorvik::test::loadMainWindow(env);
        env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
        // Shown through the window registry, not constructed directly; window stays null if the
        // registry returns no BookingEditor.
        window = qobject_cast<BookingEditor*>(env.windows.show(QStringLiteral("frmBooking")));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // The object names are those the editor's form uses; Total Charge and Deposit Amount are
        // combo boxes, while Balance Due is a plain line edit.
        total = window->findChild<QComboBox*>(QStringLiteral("DBCombo3"));
        deposit = window->findChild<QComboBox*>(QStringLiteral("DBCombo5"));
        balance = window->findChild<QLineEdit*>(QStringLiteral("Text12"));
    }
    // Into Total Charge with one Tab from the box before it, as a user gets there.
    void tabIntoTotal() const
    {
        // Focus is put on the box before Total Charge with a Tab reason, and a real Tab then moves
        // it on. The money box is thus entered exactly as a user tabbing through the form enters
        // it.
        window->findChild<QWidget*>(QStringLiteral("DBCombo2"))->setFocus(Qt::TabFocusReason);
        tab();
    }
    bool has(QWidget* box) const
    {
        // Focus can rest on the box itself or on a child of it, such as a combo box's line edit,
        // so both count as the box having focus.
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == box || box->isAncestorOf(focus));
    }
    void save() const
    {
        // Save is clicked with the mouse, so the OK button's own handling decides what is written;
        // the deleted editor is then cleared away before the row is read.
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
        processDeletes();
    }

    BookingEditor* window = nullptr;
    QComboBox* total = nullptr;
    QComboBox* deposit = nullptr;
    QLineEdit* balance = nullptr;
};

// The invoice window as the main window opens it, on one booking.
struct Invoice
{
    Invoice(TestEnv& env, qint64 rowid)
    {
        // Same start as Editor: the main window exists before the invoice window is loaded.
        if (!env.windows.find(QStringLiteral("frmMain")))
            quorvik::test::loadMainWindow(env);
        env.windows.registerFactory(QStringLiteral("frmInvoice"), makeInvoice);
        // The window is loaded and given its booking before it is shown, so it opens on that
        // booking; a false from showBooking is reported but the test goes on.
        window = env.windows.load<InvoiceWindow>();
        EXPECT_TRUE(window->showBooking(rowid));
        env.windows.show(QStringLiteral("frmInvoice"));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void click(const char* name) const
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    QLineEdit* edit(const char* name) const
    {
        // For a combo box this is its line edit, which is null unless the combo is editable; for
        // any other widget that is not a QLineEdit it is null. Callers use the result without
        // checking.
        QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    }
    void type(const char* name, const QString& text) const
    {
        // Focus comes with a Tab reason, as when the user tabs in; typeKeys then replaces the
        // whole text.
        edit(name)->setFocus(Qt::TabFocusReason);
        typeKeys(text);
    }
    void close() const
    {
        // Leaves by the window's Exit button; processing the deletes lets a second Invoice in the
        // same test start on a new window.
        click("cmdExit");
        processDeletes();
    }

    InvoiceWindow* window = nullptr;
};

// The twelve invoice columns that hold quantities, rates or money; names, dates and other text
// columns are left out of the comparison.
const QStringList kInvoiceAmounts{QStringLiteral("Total Charge"), QStringLiteral("GS Qty"),
                                  QStringLiteral("GS Total"),     QStringLiteral("Goods Qty"),
                                  QStringLiteral("Goods Cost"),   QStringLiteral("Goods Total"),
                                  QStringLiteral("Sub Total"),    QStringLiteral("Deposit Amount"),
                                  QStringLiteral("Less Deposit"), QStringLiteral("Tax Rate"),
                                  QStringLiteral("Tax"),          QStringLiteral("Charge Total")};

QMap<QString, QString> invoiceAmounts(const QMap<QString, QString>& row)
{
    // A field missing from the row maps to an empty string, so it still shows up as a difference.
    QMap<QString, QString> amounts;
    for (const QString& field : kInvoiceAmounts)
        amounts.insert(field, row.value(field));
    return amounts;
}

// ---------------------------------------------------------------------------------------------------------

// The start-up sets both the C library's locale and Qt's from LANG, as the program's start does.
TEST(Session, StartsInTheLocaleThatLangNames)
{
    // Only these three sessions are expected; any other LANG stops the test, since the cases'
    // outcomes are written for them.
    const QString lang = qEnvironmentVariable("LANG");
    ASSERT_TRUE(
        QStringList({QStringLiteral("en_US.UTF-8"), QStringLiteral("de_DE.UTF-8"), QStringLiteral("fr_FR.UTF-8")})
            .contains(lang))
        << "LANG=" << lang.toStdString();
    // With LC_ALL set, LANG would not govern the C library's locale, and the test would not match
    // the program's start.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("LC_ALL"));
    EXPECT_NE(QLocale().language(), QLocale::C);
    EXPECT_EQ(QLocale().name(), localeName());
    // Asking setlocale with a null locale only queries the name; it must be LANG in full, encoding
    // included.
    EXPECT_EQ(QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)), lang);
    EXPECT_EQ(QString::fromLatin1(std::localeconv()->decimal_point), decimalSign());
    char printed[16];
    // Under de_DE or fr_FR the C library prints 2.5 as "2,50", so any C formatting or parsing in
    // the program sees the user's decimal sign.
    std::snprintf(printed, sizeof printed, "%.2f", 2.5);
    EXPECT_EQ(QString::fromLatin1(printed), QStringLiteral("2") + decimalSign() + QStringLiteral("50"));
}

struct Outcome
{
    // Each amount as the file should hold it, in digits with a period.
    const char* total;
    const char* deposit;
    const char* balance;
    // The texts of the message boxes the user should see, in order; their count is also how many
    // OK answers are queued.
    QStringList messages;
};

struct MoneyCase
{
    const char* name;
    // "{.}" and "{,}" are replaced by the locale's signs before typing.
    const char* total; // typed key by key
    const char* deposit;
    Outcome outcome;
    // Keyed by the name localeName returns; the first match replaces outcome.
    std::vector<std::pair<const char*, Outcome>> elsewhere; // a locale where the outcome differs
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const MoneyCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString kTotalRefused = QStringLiteral("Please enter the Total Charge in a Dollar Amount.");
const QString kDepositRefused = QStringLiteral("Please enter the Deposit Received in a Dollar Amount.");

// After a refused key the box starts again at 0, and the later keys are typed into it. So
// "1{,}234{.}50" under en_US or fr_FR refuses the separator, then takes "234.50", and Balance Due
// is 234.50 - 34.50 = 200.00. "12a" refuses the letter last and leaves 0.00, so the balance is 0 -
// 5 = -5.00. "249.5" passes with a period even under de_DE.
const MoneyCase kMoneyCases[] = {
    {"Plain", "250", "50", {"250.00", "50.00", "200.00", {}}, {}},
    {"Cents", "249{.}50", "50", {"249.50", "50.00", "199.50", {}}, {}},
    {"CentsWithThePeriod", "249.5", ".5", {"249.50", "0.50", "249.00", {}}, {}},
    // The group separator passes only where it is the period; elsewhere it is refused and the box starts
    // again at 0.
    {"ThousandsSeparator",
     "1{,}234{.}50",
     "34{.}5",
     {"234.50", "34.50", "200.00", {kTotalRefused}},
     {{"de_DE", {"1234.50", "34.50", "1200.00", {}}}}},
    {"FifteenDigits", "123456789012345", "0", {"123456789012345.00", "0.00", "123456789012345.00", {}}, {}},
    {"FifteenDigitsWithCents",
     "1234567890123{.}45",
     "0{.}45",
     {"1234567890123.45", "0.45", "1234567890123.00", {}},
     {}},
    {"Negative", "-50", "0", {"50.00", "0.00", "50.00", {kTotalRefused}}, {}},
    {"LetterInTheCharge", "12a", "5", {"0.00", "5.00", "-5.00", {kTotalRefused}}, {}},
    {"LetterInTheDeposit", "75{.}25", "x", {"75.25", "0.00", "75.25", {kDepositRefused}}, {}},
};

class TypedMoney : public ::testing::TestWithParam<MoneyCase>
{
protected:
    Outcome expected() const
    {
        // The first entry whose locale matches the session wins; otherwise the case's common
        // outcome holds.
        for (const auto& [locale, outcome] : GetParam().elsewhere)
            if (localeName() == QLatin1String(locale))
                return outcome;
        return GetParam().outcome;
    }

    // A new environment per case, so each case starts with its own database and message log.
    TestEnv env;
};

// Typed key by key into Total Charge and Deposit Amount, one Tab out of each and into Balance Due, then
// Save: the boxes show the locale's form, the file holds digits with a period.
TEST_P(TypedMoney, IsStoredInTheFileForm)
{
    const MoneyCase& c = GetParam();
    const Outcome want = expected();
    // The row starts at 250.00, 50.00 and 200.00, so each case overwrites known values.
    const qint64 rowid = addUsBooking(env, "250.00", "50.00", "200.00");
    Editor editor(env);
    ASSERT_TRUE(editor.window->startEdit(rowid));
    // One OK answer is queued for each message the case expects.
    env.messages.expectOk(int(want.messages.size()));

    editor.tabIntoTotal();
    ASSERT_TRUE(editor.has(editor.total));
    typeKeys(typedText(c.total));
    tab();
    ASSERT_TRUE(editor.has(editor.deposit));
    // Total Charge is checked once focus has left it, since that is when its text is put in the
    // locale's form.
    EXPECT_EQ(editor.total->currentText(), shown(QLatin1String(want.total)));
    typeKeys(typedText(c.deposit));
    tab();
    // Balance Due is reached and worked out.
    ASSERT_EQ(QApplication::focusWidget(), editor.balance); // Balance Due is reached and worked out
    EXPECT_EQ(editor.deposit->currentText(), shown(QLatin1String(want.deposit)));
    EXPECT_EQ(editor.balance->text(), shown(QLatin1String(want.balance)));
    // On to Paid By.
    tab(); // on to Paid By
    EXPECT_NE(QApplication::focusWidget(), editor.balance);

    QStringList messages;
    for (const auto& box : env.messages.shown())
        messages << box.text;
    EXPECT_EQ(messages, want.messages);

    // The file is read only after saving; each amount must then be in the period form, whatever
    // the session typed.
    editor.save();
    const QMap<QString, QString> row = rowOf(env, rowid);
    EXPECT_EQ(row.value(QStringLiteral("Total Charge")), QLatin1String(want.total));
    EXPECT_EQ(row.value(QStringLiteral("Deposit Amount")), QLatin1String(want.deposit));
    EXPECT_EQ(row.value(QStringLiteral("Balance Due")), QLatin1String(want.balance));
}

INSTANTIATE_TEST_SUITE_P(BookingEditor, TypedMoney, ::testing::ValuesIn(kMoneyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry picked from the list of trip rates or deposits is stored as the list holds it.
TEST(SessionBooking, PickedEntriesAreStoredAsTheListHoldsThem)
{
    TestEnv env;
    const qint64 rowid = addUsBooking(env, "250.00", "50.00", "200.00");
    Editor editor(env);
    ASSERT_TRUE(editor.window->startEdit(rowid));
    QStringList stored;
    editor.tabIntoTotal();
    // The trip rates come first and the deposits second, in the order their boxes are tabbed
    // through.
    for (const char* list :
         {"SELECT \"Trip Rates\" FROM \"Trip Rates\" ORDER BY rowid", "SELECT Deposits FROM Deposits ORDER BY rowid"}) {
        QStringList entries;
        QSqlQuery q(env.database.connection());
        ASSERT_TRUE(q.exec(QLatin1String(list)));
        while (q.next())
            entries << q.value(0).toString();
        // Before anything is stored, the box is Total Charge; after the first pass it is Deposit
        // Amount.
        QComboBox* box = stored.isEmpty() ? editor.total : editor.deposit;
        ASSERT_TRUE(editor.has(box));
        // The box must list exactly the table's rows, in rowid order, so an index into the box is
        // an index into entries.
        ASSERT_EQ(box->count(), entries.size());
        // Key_Down moves one entry on from wherever the box stands; the index is read back
        // afterwards rather than predicted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // the next entry of the list
        const int picked = box->currentIndex();
        ASSERT_GE(picked, 0);
        // The box shows the entry in the locale's form, while the list's own text is what must be
        // stored.
        EXPECT_EQ(box->currentText(), shown(entries.at(picked)));
        stored << entries.at(picked);
        tab();
    }
    EXPECT_EQ(env.messages.count(), 0);
    editor.save();
    const QMap<QString, QString> row = rowOf(env, rowid);
    EXPECT_EQ(row.value(QStringLiteral("Total Charge")), stored.at(0));
    EXPECT_EQ(row.value(QStringLiteral("Deposit Amount")), stored.at(1));
}

// A booking stored with periods, opened here, tabbed through from Total Charge to Remarks and saved: every
// byte of the row stays as it was.
TEST(SessionBooking, AStoredRowTabbedThroughIsSavedUnchanged)
{
    TestEnv env;
    // Two rows, one with cents, in the same environment; the second Editor finds the main window
    // already loaded.
    for (const auto& amounts : {std::array{"250.00", "50.00", "200.00"}, std::array{"249.50", "50.00", "199.50"}}) {
        const qint64 rowid = addUsBooking(env, amounts[0], amounts[1], amounts[2]);
        const QMap<QString, QString> before = rowOf(env, rowid);
        Editor editor(env);
        ASSERT_TRUE(editor.window->startEdit(rowid));
        EXPECT_EQ(editor.total->currentText(), shown(QLatin1String(amounts[0])));
        EXPECT_EQ(editor.deposit->currentText(), shown(QLatin1String(amounts[1])));
        editor.tabIntoTotal();
        // Total, Deposit, Balance, Paid By, Deposit Received, Remarks: each Tab runs that box's
        // leave handling over the stored value.
        for (int i = 0; i < 6; ++i) // Total, Deposit, Balance, Paid By, Deposit Received, Remarks
            tab();
        EXPECT_EQ(editor.balance->text(), shown(QLatin1String(amounts[2])));
        EXPECT_EQ(env.messages.count(), 0);
        editor.save();
        // The whole row, not just the amounts, must be as it was before the editor opened it.
        EXPECT_EQ(rowOf(env, rowid), before);
    }
}

// The invoice typed key by key: the same totals are stored as when the same invoice is typed with the
// period by a user of en_US, and the boxes show them in the locale's form.
TEST(SessionInvoice, TypedInvoiceStoresTheSameTotalsAsEnUs)
{
    TestEnv env;
    // Types one invoice with the given decimal sign and returns the texts of six total boxes as
    // shown after saving.
    auto typeInvoice = [&env](qint64 rowid, const QString& point) {
        Invoice invoice(env, rowid);
        invoice.click("cmdEdit");
        invoice.type("Combo1", QStringLiteral("1"));
        invoice.type("Text9", QStringLiteral("300") + point + QStringLiteral("50"));
        invoice.type("Combo2", QStringLiteral("2"));
        invoice.type("Text12", QStringLiteral("12") + point + QStringLiteral("50"));
        invoice.type("Text17", QStringLiteral("100"));
        invoice.type("Combo3", point + QStringLiteral("07"));
        EXPECT_EQ(env.messages.count(), 0); // no key refused
        // One OK answer is queued for the message that Save shows.
        env.messages.expectOk();
        invoice.click("cmdSave");
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
        // Cleared so the second run's message count starts at zero.
        env.messages.clear();
        QStringList totals;
        for (const char* box : {"Text10", "Text13", "Text14", "Text18", "Text15", "Text16"})
            totals << invoice.edit(box)->text();
        invoice.close();
        return totals;
    };

    const qint64 here = addUsBooking(env, "250.00", "50.00", "200.00");
    const QStringList shownTotals = typeInvoice(here, decimalSign());
    const QMap<QString, QString> stored = invoiceAmounts(rowOf(env, here));
    // Worked out: 1 × 300.50 = 300.50 and 2 × 12.50 = 25.00, so the subtotal is 325.50. Less a
    // deposit of 100 that leaves 225.50. Tax is 0.07 × 325.50 = 22.785, which rounds to 22.79, and
    // 225.50 + 22.79 = 248.29. The deposit and rate are stored as typed ("100", ".07"), not padded
    // to cents.
    const QMap<QString, QString> expected{{QStringLiteral("Total Charge"), QStringLiteral("300.50")},
                                          {QStringLiteral("GS Qty"), QStringLiteral("1")},
                                          {QStringLiteral("GS Total"), QStringLiteral("300.50")},
                                          {QStringLiteral("Goods Qty"), QStringLiteral("2")},
                                          {QStringLiteral("Goods Cost"), QStringLiteral("12.50")},
                                          {QStringLiteral("Goods Total"), QStringLiteral("25.00")},
                                          {QStringLiteral("Sub Total"), QStringLiteral("325.50")},
                                          {QStringLiteral("Deposit Amount"), QStringLiteral("100")},
                                          {QStringLiteral("Less Deposit"), QStringLiteral("225.50")},
                                          {QStringLiteral("Tax Rate"), QStringLiteral(".07")},
                                          {QStringLiteral("Tax"), QStringLiteral("22.79")},
                                          {QStringLiteral("Charge Total"), QStringLiteral("248.29")}};
    EXPECT_EQ(stored, expected);
    QStringList expectedShown;
    // In the order the lambda reads its six boxes.
    for (const char* field : {"GS Total", "Goods Total", "Sub Total", "Less Deposit", "Tax", "Charge Total"})
        expectedShown << shown(expected.value(QLatin1String(field)));
    EXPECT_EQ(shownTotals, expectedShown);

    // The same invoice typed as a user of en_US types it (Qt's locale only; the C library keeps this one).
    const QLocale session;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const qint64 there = addUsBooking(env, "250.00", "50.00", "200.00");
    typeInvoice(there, QStringLiteral("."));
    // Restored before anything else reads decimalSign or shown.
    QLocale::setDefault(session);
    // Both runs must store the same twelve values byte for byte.
    EXPECT_EQ(invoiceAmounts(rowOf(env, there)), stored);
}

// An invoice stored with periods, opened here and saved as it is: its amounts stay byte for byte.
TEST(SessionInvoice, AStoredInvoiceSavedHereIsUnchanged)
{
    TestEnv env;
    // The stored amounts agree with each other: 250 + 25 = 275, 275 - 100 = 175, 0.07 × 275 =
    // 19.25, and 175 + 19.25 = 194.25.
    env.exec(QStringLiteral(
        "INSERT INTO Booking (Date, \"Deposit Received\", Name, Lake, \"Total Charge\", \"Deposit Amount\", "
        "\"GS Qty\", \"GS Total\", \"Goods Qty\", Goods, \"Goods Cost\", \"Goods Total\", \"Sub Total\", "
        "\"Less Deposit\", \"Tax Rate\", Tax, \"Charge Total\") VALUES ('2026-06-01', '2026-05-01', 'Ann Able', "
        "'Kentucky Lake', '250.00', '100.00', '1', '250.00', '2', 'Flies', '12.50', '25.00', '275.00', "
        "'175.00', '.07', '19.25', '194.25')"));
    const qint64 rowid = lastBooking(env);
    const QMap<QString, QString> before = rowOf(env, rowid);
    Invoice invoice(env, rowid);
    // On opening, the boxes show the stored amounts in the locale's form.
    EXPECT_EQ(invoice.edit("Text9")->text(), shown(QStringLiteral("250.00")));
    EXPECT_EQ(invoice.edit("Combo3")->text(), shown(QStringLiteral(".07")));
    invoice.click("cmdEdit");
    env.messages.expectOk();
    invoice.click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    invoice.close();
    // Saving without typing must write back every column unchanged.
    EXPECT_EQ(rowOf(env, rowid), before);
}

// The whole way: a booking typed with "249{.}50" and "50", its invoice saved and printed to a PDF, whose
// text shows the amounts as the windows show them, the "$" kept.
TEST(SessionInvoice, BookingToPrintedInvoice)
{
    TestEnv env;
    QString error;
    // The shipped files are installed into the test folder first; on failure the installer's error
    // text is printed.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    {
        Editor editor(env);
        ASSERT_TRUE(editor.window->startNew(QDate(2026, 7, 4)));
        // The name goes into Text2 and is read back from the row's Name column below.
        QTest::keyClicks(editor.window->findChild<QLineEdit*>(QStringLiteral("Text2")), QStringLiteral("Erika Muster"));
        editor.tabIntoTotal();
        typeKeys(typedText("249{.}50"));
        tab();
        // Deposit Amount takes "50"; from there one Tab leaves it.
        typeKeys(QStringLiteral("50"));
        tab();
        EXPECT_EQ(env.messages.count(), 0);
        editor.save();
    }
    const qint64 rowid = lastBooking(env);
    QMap<QString, QString> row = rowOf(env, rowid);
    EXPECT_EQ(row.value(QStringLiteral("Name")), QStringLiteral("Erika Muster"));
    EXPECT_EQ(row.value(QStringLiteral("Total Charge")), QStringLiteral("249.50"));
    EXPECT_EQ(row.value(QStringLiteral("Deposit Amount")), QStringLiteral("50.00"));
    EXPECT_EQ(row.value(QStringLiteral("Balance Due")), QStringLiteral("199.50"));

    Invoice invoice(env, rowid);
    invoice.click("cmdEdit");
    env.messages.expectOk();
    invoice.click("cmdSave");
    // Only the save message is expected.
    ASSERT_EQ(env.messages.count(), 1);
    row = rowOf(env, rowid);
    // No goods were typed, so GS Total and Sub Total equal the charge, and Less Deposit is 249.50
    // - 50.00 = 199.50; Charge Total equals it here.
    EXPECT_EQ(row.value(QStringLiteral("GS Total")), QStringLiteral("249.50"));
    EXPECT_EQ(row.value(QStringLiteral("Sub Total")), QStringLiteral("249.50"));
    EXPECT_EQ(row.value(QStringLiteral("Less Deposit")), QStringLiteral("199.50"));
    EXPECT_EQ(row.value(QStringLiteral("Charge Total")), QStringLiteral("199.50"));

    invoice.click("cmdPrint");
    // Print is expected to open exactly one preview through the report service.
    ASSERT_NE(env.services.report, nullptr);
    ASSERT_EQ(env.services.report->previews().size(), 1);
    ReportPreview* preview = env.services.report->previews().constFirst();
    ASSERT_TRUE(waitIdle(preview));
    const QString pdf = env.folder() + QStringLiteral("/invoice.pdf");
    // The PDF's path is given to env.files before the action that writes the file is triggered.
    env.files.expect(pdf);
    preview->findChild<QAction*>(QStringLiteral("actionSavePdf"))->trigger();
    // Waits a second time for the file to be written before the preview is deleted and the PDF
    // read.
    ASSERT_TRUE(waitIdle(preview));
    delete preview;

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is not installed";
    QProcess process;
    // "-layout" keeps the page's columns in the text, and "-" sends the text to standard output.
    process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Erika Muster"))) << text.toStdString();
    EXPECT_TRUE(text.contains(shown(QStringLiteral("249.50")))) << text.toStdString();
    // Escaping keeps a period in the shown amount from matching any character; "\s*" lets the
    // dollar sign be set apart from the amount.
    const QRegularExpression dollars(QStringLiteral("\\$\\s*") +
                                     QRegularExpression::escape(shown(QStringLiteral("199.50"))));
    EXPECT_TRUE(dollars.match(text).hasMatch()) << text.toStdString();
    // Where the decimal sign is not a period, the period form must not appear at all, so the page
    // cannot hold the file form.
    if (decimalSign() != QLatin1String("."))
        EXPECT_FALSE(text.contains(QStringLiteral("249.50"))) << text.toStdString();
    invoice.close();
}

// The booking editor's help topic says what the money boxes take with this locale's decimal sign.
TEST(SessionHelp, TopicOfTheBookingEditorNamesTheDecimalSign)
{
    TestEnv env;
    QString error;
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    // The help file is read from the installed shipped files.
    const auto help = HelpFile::load(env.services.file(QStringLiteral("trelby.hlp")), &error);
    ASSERT_TRUE(help) << error.toStdString();
    // The topic's HTML is flattened to text and its whitespace collapsed, so phrases broken across
    // lines or tags still match.
    const QString page =
        QTextDocumentFragment::fromHtml(help->topicPage(QStringLiteral("400"))).toPlainText().simplified();
    // The period session has its own wording; other sessions must name their sign and must not
    // keep the period examples.
    if (decimalSign() == QLatin1String(".")) {
        EXPECT_TRUE(page.contains(QStringLiteral("type one with digits and a period. A letter, a blank, a comma or a "
                                                 "dollar sign shows")))
            << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("(150 becomes 150.00)"))) << page.toStdString();
    } else {
        EXPECT_TRUE(page.contains(QStringLiteral("your decimal sign \"") + decimalSign() +
                                  QStringLiteral("\" before the cents")))
            << page.toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("(150 becomes 150") + decimalSign() + QStringLiteral("00)")))
            << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("a comma or a dollar sign"))) << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("150.00"))) << page.toStdString();
    }
    // Both branches share this sentence about leaving the box empty.
    EXPECT_TRUE(page.contains(QStringLiteral("Leaving it empty shows \"Please enter the cost for the Trip\"")))
        << page.toStdString();
}

} // namespace
