/*
 * Drives the invoice window and the booking editor with real key and mouse events under four
 * locales, then reads the Booking row back with rowOf and compares it with expected strings. Each
 * test goes through the same steps: open a window on the lowest booking, click Edit, arm a message
 * reply with expectOk, click Save, and compare what is stored. Boxes on screen show the locale's
 * decimal sign, while every stored amount is checked in the period form. The fixture declares
 * locale before env, so the locale scope is built first and destroyed last.
 */
#include "app/windowfactories.h"
#include "data/database.h"
#include "data/datasource.h"
#include "main/bookings/bookingeditor.h"
#include "loadedmain.h"
#include "testenv.h"
#include "typedtesting.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;
using quorvik::test::LocaleScope;
using quorvik::test::rowOf;

namespace {

// Gives 0 when there is no booking. On an empty table MIN returns NULL, which toLongLong makes 0,
// and a failed exec returns no row at all.
qint64 firstBooking(TestEnv& env)
{
    QSqlQuery q(env.database.connection());
    q.exec(QStringLiteral("SELECT MIN(rowid) FROM Booking"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

void processDeletes()
{
    // Destroys every object already queued with deleteLater, without waiting for the event loop,
    // so a window closed by its exit button is gone before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The invoice window as the main window opens it, on one booking.
struct Invoice
{
    Invoice(TestEnv& env, qint64 rowid)
    {
        // Set-up happens only when frmMain is not yet found. A second Invoice in the same
        // environment, as the en_US part of the cents test opens, reuses the main window and the
        // factory it registered.
        if (!env.windows.find(QStringLiteral("frmMain"))) {
            loadMainWindow(env);
            env.windows.registerFactory(QStringLiteral("frmInvoice"), makeInvoice);
        }
        window = env.windows.load(QStringLiteral("frmInvoice"));
        // The bookmark is set between load and show, so the window opens on the requested booking.
        EXPECT_TRUE(window->findChild<DataSource*>(QStringLiteral("Data2"))->setBookmark(rowid));
        env.windows.show(QStringLiteral("frmInvoice"));
        // The window must be active before any clicks or key presses are sent to it.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void click(const char* name) const
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    QLineEdit* edit(const char* name) const
    {
        QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
        // A combo box is typed into through its line edit. Any other widget type makes
        // qobject_cast return nullptr.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    }
    // Types over the box's whole text, key by key.
    void type(const char* name, const QString& text) const
    {
        QLineEdit* box = edit(name);
        // Focusing the box and selecting all its text makes the first key replace the old value
        // instead of adding to it.
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        // keyClicks sends one key event for each character, so the box's key filter judges every
        // sign as it is typed.
        QTest::keyClicks(box, text);
    }
    void close()
    {
        click("cmdExit");
        processDeletes();
    }

    QWidget* window = nullptr;
};

// Two locales use a period as the decimal sign and two use a comma, so each test runs under both
// forms.
const char* const kLocales[] = {"en_US", "en_GB", "de_DE", "fr_FR"};

class AmountLocale : public ::testing::TestWithParam<const char*>
{
protected:
    // GetParam is already available in the fixture constructor, so the locale is in place before
    // env is built.
    AmountLocale() : locale(QLocale(QLatin1String(GetParam()))) {}
    // Returns the default locale's decimal sign. Under de_DE, "250" + point() + "00" gives
    // "250,00".
    QString point() const { return QLocale().decimalPoint(); }

    LocaleScope locale;
    TestEnv env;
};

// The delivered sample booking's invoice, saved as it opens: the same amounts stored in every locale.
TEST_P(AmountLocale, SampleInvoiceIsStoredIdentically)
{
    const qint64 rowid = firstBooking(env);
    // The row is taken before the window opens, so every field the save does not write must come
    // back unchanged.
    const QMap<QString, QString> before = rowOf(env, QStringLiteral("Booking"), rowid);
    Invoice invoice(env, rowid);
    // The stored period is shown as the locale's decimal sign.
    EXPECT_EQ(invoice.edit("Text9")->text(), QStringLiteral("250") + point() + QStringLiteral("00"));
    invoice.click("cmdEdit");
    // Arms one OK for the message that Save shows, whose text is checked two lines below.
    env.messages.expectOk();
    invoice.click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(invoice.edit("Text16")->text(), QStringLiteral("200") + point() + QStringLiteral("00"));

    // Each written amount is consistent: Sub Total 250.00 = GS Total 250.00 + Goods Total 0.00,
    // and Charge Total 200.00 = Less Deposit 200.00 + Tax 0.00.
    QMap<QString, QString> expected = before;
    const QList<QPair<QString, QString>> written{{QStringLiteral("GS Qty"), QStringLiteral("1")},
                                                 {QStringLiteral("GS Total"), QStringLiteral("250.00")},
                                                 {QStringLiteral("Goods Qty"), QStringLiteral("0")},
                                                 {QStringLiteral("Goods"), QStringLiteral("None")},
                                                 {QStringLiteral("Goods Cost"), QStringLiteral("0")},
                                                 {QStringLiteral("Goods Total"), QStringLiteral("0.00")},
                                                 {QStringLiteral("Sub Total"), QStringLiteral("250.00")},
                                                 {QStringLiteral("Less Deposit"), QStringLiteral("200.00")},
                                                 {QStringLiteral("Tax Rate"), QStringLiteral("0")},
                                                 {QStringLiteral("Tax"), QStringLiteral("0.00")},
                                                 {QStringLiteral("Charge Total"), QStringLiteral("200.00")}};
    for (const auto& [field, value] : written)
        expected[field] = value;
    EXPECT_EQ(rowOf(env, QStringLiteral("Booking"), rowid), expected);
    invoice.close();
}

// Cents typed with the locale's decimal sign pass the key filter and are stored with the period; the file
// then reads the same under en_US, and saving it there changes nothing.
TEST_P(AmountLocale, CentsTypedWithTheLocaleSignAreStoredInTheFileForm)
{
    const qint64 rowid = firstBooking(env);
    {
        Invoice invoice(env, rowid);
        invoice.click("cmdEdit");
        // Quantity 2, cost 12.50 and tax rate .07 feed the totals: 2 × 12.50 = 25.00 goods, and
        // 250 + 25 = 275.00 subtotal.
        invoice.type("Combo2", QStringLiteral("2"));
        invoice.type("Text12", QStringLiteral("12") + point() + QStringLiteral("50"));
        invoice.type("Combo3", point() + QStringLiteral("07"));
        EXPECT_EQ(env.messages.count(), 0); // no key refused
        env.messages.expectOk();
        invoice.click("cmdSave");
        // The tax is 275.00 × .07 = 19.25. Less Deposit becomes 225.00, which puts the same 50.00
        // gap below Sub Total as the sample's 250.00 against 200.00. Charge Total is then 225.00 +
        // 19.25 = 244.25.
        EXPECT_EQ(invoice.edit("Text15")->text(), QStringLiteral("19") + point() + QStringLiteral("25"));
        invoice.close();
    }
    const QMap<QString, QString> saved = rowOf(env, QStringLiteral("Booking"), rowid);
    const QList<QPair<QString, QString>> amounts{{QStringLiteral("Goods Cost"), QStringLiteral("12.50")},
                                                 {QStringLiteral("Goods Total"), QStringLiteral("25.00")},
                                                 {QStringLiteral("Sub Total"), QStringLiteral("275.00")},
                                                 {QStringLiteral("Less Deposit"), QStringLiteral("225.00")},
                                                 {QStringLiteral("Tax Rate"), QStringLiteral(".07")},
                                                 {QStringLiteral("Tax"), QStringLiteral("19.25")},
                                                 {QStringLiteral("Charge Total"), QStringLiteral("244.25")}};
    for (const auto& [field, value] : amounts)
        EXPECT_EQ(saved.value(field), value) << field.toStdString();

    // Read under en_US: the same amounts, and a save there writes the row unchanged.
    LocaleScope us{QLocale(QStringLiteral("en_US"))};
    // Opened again under en_US in the same environment, after the first invoice was closed and
    // deleted.
    Invoice invoice(env, rowid);
    EXPECT_EQ(invoice.edit("Text12")->text(), QStringLiteral("12.50"));
    EXPECT_EQ(invoice.edit("Combo3")->text(), QStringLiteral(".07"));
    invoice.click("cmdEdit");
    env.messages.expectOk();
    invoice.click("cmdSave");
    // Saving under en_US must leave every field exactly as the other locale stored it.
    EXPECT_EQ(rowOf(env, QStringLiteral("Booking"), rowid), saved);
    invoice.close();
}

// Stored amounts with three decimals read by the file's form: 2.675 is not 2675 where the period groups.
TEST_P(AmountLocale, StoredDecimalsReadAsTheFileWritesThem)
{
    // Having no WHERE clause, the update sets these values on every booking, including the first.
    env.exec(QStringLiteral("UPDATE Booking SET \"Total Charge\" = '2.675', \"Goods Cost\" = '1.005', "
                            "\"Goods Qty\" = '1', \"Deposit Amount\" = '0', \"Tax Rate\" = '0'"));
    const qint64 rowid = firstBooking(env);
    Invoice invoice(env, rowid);
    invoice.click("cmdEdit");
    env.messages.expectOk();
    invoice.click("cmdSave");
    const QMap<QString, QString> saved = rowOf(env, QStringLiteral("Booking"), rowid);
    // The source amount keeps its three decimals, while derived totals are rounded to two.
    EXPECT_EQ(saved.value(QStringLiteral("Total Charge")), QStringLiteral("2.675"));
    // 2.675 rounds to 2.68, and 1 × 1.005 rounds to 1.01. Their sum, 3.69, is the subtotal, and
    // with zero deposit and zero tax Charge Total is the same 3.69.
    EXPECT_EQ(saved.value(QStringLiteral("GS Total")), QStringLiteral("2.68"));
    EXPECT_EQ(saved.value(QStringLiteral("Goods Total")), QStringLiteral("1.01"));
    EXPECT_EQ(saved.value(QStringLiteral("Sub Total")), QStringLiteral("3.69"));
    EXPECT_EQ(saved.value(QStringLiteral("Charge Total")), QStringLiteral("3.69"));
    invoice.close();
}

// The booking editor's money boxes take the locale's decimal sign and store the file's form; the balance
// is the same money in every locale.
TEST_P(AmountLocale, BookingEditorStoresTheSameMoney)
{
    loadMainWindow(env);
    env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
    auto* editor = qobject_cast<BookingEditor*>(env.windows.show(QStringLiteral("frmBooking")));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    const qint64 rowid = firstBooking(env);
    ASSERT_TRUE(editor->startEdit(rowid));
    const QMap<QString, QString> before = rowOf(env, QStringLiteral("Booking"), rowid);

    auto* total = editor->findChild<QComboBox*>(QStringLiteral("DBCombo3"));
    auto* deposit = editor->findChild<QComboBox*>(QStringLiteral("DBCombo5"));
    total->setFocus(Qt::TabFocusReason);
    total->lineEdit()->selectAll();
    // Types "300" + sign + "5". Leaving the box reformats it to two decimals, which gives "300,50"
    // under de_DE.
    QTest::keyClicks(total->lineEdit(), QStringLiteral("300") + point() + QStringLiteral("5"));
    // The Tab must land in the deposit box, as the assertion after it requires, before the deposit
    // is typed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(total->currentText(), QStringLiteral("300") + point() + QStringLiteral("50"));
    ASSERT_TRUE(deposit->hasFocus());
    deposit->lineEdit()->selectAll();
    QTest::keyClicks(deposit->lineEdit(), QStringLiteral("100"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // into Balance Due: computed
    EXPECT_EQ(env.messages.count(), 0);
    // The balance is the total less the deposit: 300.50 − 100 = 200.50, shown with the locale's
    // sign.
    EXPECT_EQ(editor->findChild<QLineEdit*>(QStringLiteral("Text12"))->text(),
              QStringLiteral("200") + point() + QStringLiteral("50"));

    // cmdOK stores the row, and processDeletes removes the closed editor before the row is read.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    processDeletes();
    QMap<QString, QString> expected = before;
    expected[QStringLiteral("Total Charge")] = QStringLiteral("300.50");
    expected[QStringLiteral("Deposit Amount")] = QStringLiteral("100.00");
    expected[QStringLiteral("Balance Due")] = QStringLiteral("200.50");
    EXPECT_EQ(rowOf(env, QStringLiteral("Booking"), rowid), expected);
}

// Each of the four tests runs once for each locale in kLocales.
INSTANTIATE_TEST_SUITE_P(Locales, AmountLocale, ::testing::ValuesIn(kLocales));

// Alt, Ctrl and Meta combinations are commands: in a money box they type nothing and bring no warning.
TEST(KeyCommands, AltXInAMoneyBoxDoesNothing)
{
    LocaleScope locale{QLocale(QStringLiteral("en_US"))};
    TestEnv env;
    loadMainWindow(env);
    env.windows.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
    auto* editor = qobject_cast<BookingEditor*>(env.windows.show(QStringLiteral("frmBooking")));
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    ASSERT_TRUE(editor->startEdit(firstBooking(env)));
    for (const char* name : {"DBCombo3", "DBCombo5"}) {
        SCOPED_TRACE(name);
        auto* box = editor->findChild<QComboBox*>(QLatin1String(name));
        box->setFocus(Qt::TabFocusReason);
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QStringLiteral("150"));
        // The background colour is taken before the key combinations, so any change caused by them
        // would show up.
        const QColor colour = box->lineEdit()->palette().color(QPalette::Base);
        // Alt, Meta and Ctrl combinations with letters must each be treated as commands and never
        // as typed characters.
        QTest::keyClick(box->lineEdit(), Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(box->lineEdit(), Qt::Key_Q, Qt::MetaModifier);
        QTest::keyClick(box->lineEdit(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_EQ(box->currentText(), QStringLiteral("150"));
        EXPECT_EQ(box->lineEdit()->palette().color(QPalette::Base), colour);
        // Ctrl's editing commands still work: select all, then a digit replaces the text.
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->lineEdit(), QStringLiteral("7"));
        EXPECT_EQ(box->currentText(), QStringLiteral("7"));
    }
    // A plain letter with no modifier is refused. expectOk answers the warning, whose text is
    // checked below.
    env.messages.expectOk();
    QTest::keyClicks(editor->findChild<QComboBox*>(QStringLiteral("DBCombo5"))->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter the Deposit Received in a Dollar Amount."));
}

} // namespace
