/*
 * Tests the invoice window, opened on one of three bookings in the same order the main window
 * uses: load, make the booking current, show, then hide the main window. The InvoiceTest fixture
 * seeds the Booking table and types into the boxes the way a user would. It also reads every
 * Booking row back by rowid, so a test can check that a failed Save wrote nothing. Parameterised
 * suites cover the worked totals, the empty-box warnings in form order and the key filter on the
 * numeric boxes. Other tests cover overflow, a failed database write, Cancel, closing, activation
 * defaults, Print, Help, the calculator, the main window's Invoice command and stored values that
 * are very large.
 */
#include "app/startup.h"
#include "app/windowfactories.h"
#include "data/amounttext.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "data/shippedfiles.h"
#include "loadedmain.h"
#include "main/invoice/invoicewindow.h"
#include "platform/helpdialog.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

const QString kInvoice = QStringLiteral("frmInvoice");
// Save shows this warning for a number it cannot read, for a sum outside the currency range and
// for a failed write; an empty box gets its own message instead.
const QString kSaveFailure = QStringLiteral("No Text Box can be Blank.\nPlease enter a Zero or a Dollar Amount.");

// Every field of every Booking row, by rowid.
QMap<qint64, QStringList> bookingRows(TestEnv& env)
{
    QMap<qint64, QStringList> rows;
    QSqlQuery q(env.database.connection());
    // Columns come back as rowid first, then every column of the row.
    q.exec(QStringLiteral("SELECT rowid, * FROM \"Booking\" ORDER BY rowid"));
    while (q.next()) {
        QStringList values;
        // The loop starts at 1 to skip the rowid, which becomes the map key; comparing two maps
        // whole shows whether any field of any row changed.
        for (int i = 1; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows.insert(q.value(0).toLongLong(), values);
    }
    return rows;
}

void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The invoice window opened as the main window opens it, on one of three bookings.
class InvoiceTest : public ::testing::Test
{
protected:
    InvoiceTest()
    {
        // The main window is loaded before the Booking table is cleared, and the three bookings
        // are added after, so rows holds their rowids in insertion order.
        main = loadMainWindow(env);
        env.windows.registerFactory(kInvoice, makeInvoice);
        env.clearTable(QStringLiteral("Booking"));
        for (const char* name : {"Ann Able", "Bob Baker", "Cy Carter"})
            rows << insert({{QStringLiteral("Date"), QStringLiteral("2025-06-01")},
                            {QStringLiteral("Lake"), QStringLiteral("Kentucky Lake")},
                            {QStringLiteral("Name"), QString::fromLatin1(name)},
                            {QStringLiteral("Total Charge"), QStringLiteral("250.00")},
                            {QStringLiteral("Deposit Amount"), QStringLiteral("50.00")}});
    }

    qint64 insert(const QMap<QString, QString>& fields)
    {
        // Column names and ? marks are built in key order, and the bind loop walks the QMap's
        // values in that same order, so each value lands in its own column.
        QStringList names, marks;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            names << Database::quoted(it.key());
            marks << QStringLiteral("?");
        }
        QSqlQuery q(env.database.connection());
        q.prepare(QStringLiteral("INSERT INTO \"Booking\" (%1) VALUES (%2)")
                      .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QString& value : fields)
            q.addBindValue(value);
        EXPECT_TRUE(q.exec());
        // The new row's rowid serves as the bookmark that open and stored take.
        return q.lastInsertId().toLongLong();
    }

    // Loads the window, makes the booking current by its bookmark, shows it, then hides the main window.
    InvoiceWindow* open(qint64 row)
    {
        window = env.windows.load<InvoiceWindow>(kInvoice);
        EXPECT_NE(window, nullptr);
        // The booking must be made current before the window is shown, and the main window is
        // hidden only after the invoice is active.
        EXPECT_TRUE(window->showBooking(row));
        env.windows.show(kInvoice);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        main->hide();
        return window;
    }

    template <typename T = QLineEdit> T* box(const char* name) const
    {
        T* found = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPushButton* button(const char* name) const { return box<QPushButton>(name); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Types a text over the whole text of a box, as the user does.
    void typeInto(const char* name, const QString& text) const
    {
        QWidget* target = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(target, nullptr) << name;
        // Keys for an editable combo box go to its line edit, so the selection and the Backspace
        // have to be applied there.
        if (auto* combo = qobject_cast<QComboBox*>(target))
            target = combo->lineEdit();
        if (auto* line = qobject_cast<QLineEdit*>(target)) {
            line->selectAll();
            // keyClicks with an empty string sends no keys, so a single Backspace clears the
            // selected text instead.
            if (text.isEmpty())
                QTest::keyClick(line, Qt::Key_Backspace);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) {
            plain->selectAll();
            if (text.isEmpty())
                QTest::keyClick(plain, Qt::Key_Backspace);
        }
        QTest::keyClicks(target, text);
    }
    QString text(const char* name) const { return boxText(window->findChild<QWidget*>(QLatin1String(name))); }
    QString stored(qint64 row, const char* field)
    {
        return env.fieldOf(QStringLiteral("Booking"), row, QLatin1String(field));
    }
    bool hasFocus(const char* name) const
    {
        QWidget* target = window->findChild<QWidget*>(QLatin1String(name));
        QWidget* focus = QApplication::focusWidget();
        // Focus inside the target, such as a combo's line edit, counts as the target having focus.
        return target && focus && (focus == target || target->isAncestorOf(focus));
    }
    bool editing() const { return window->records()->isEditing(); }

    // The invoice of the worked example typed in.
    void fillExample(const QString& gsQty, const QString& cost, const QString& goodsQty, const QString& goodsCost,
                     const QString& deposit, const QString& taxRate)
    {
        // Boxes are filled in form order: guide service quantity and cost, goods quantity and
        // cost, deposit, tax rate.
        typeInto("Combo1", gsQty);
        typeInto("Text9", cost);
        typeInto("Combo2", goodsQty);
        typeInto("Text12", goodsCost);
        typeInto("Text17", deposit);
        typeInto("Combo3", taxRate);
    }

    TestEnv env;
    QWidget* main = nullptr;
    QList<qint64> rows;
    InvoiceWindow* window = nullptr;
};

// ---- the worked examples ----

struct ExampleCase
{
    const char* name;
    const char* gsQty;
    const char* cost;
    const char* goodsQty;
    const char* goodsCost;
    const char* deposit;
    const char* taxRate;
    // GS Total, Goods Total, Sub Total, Less Deposit, Tax, Charge Total
    std::array<const char*, 6> totals;
};

void PrintTo(const ExampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvoiceExamples : public InvoiceTest, public ::testing::WithParamInterface<ExampleCase>
{
};

TEST_P(InvoiceExamples, SaveWorksOutEveryTotalToTheCent)
{
    const ExampleCase& c = GetParam();
    // Every worked example is typed into the second booking.
    open(rows[1]);
    click("cmdEdit");
    ASSERT_TRUE(editing());
    fillExample(QLatin1String(c.gsQty), QLatin1String(c.cost), QLatin1String(c.goodsQty), QLatin1String(c.goodsCost),
                QLatin1String(c.deposit), QLatin1String(c.taxRate));
    env.messages.expectOk();
    click("cmdSave");

    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(env.messages.last().title, programTitle());
    EXPECT_FALSE(editing());

    // The two arrays run in parallel with totals: for each index i, the box shows total i and the
    // field stores it.
    const char* boxes[] = {"Text10", "Text13", "Text14", "Text18", "Text15", "Text16"};
    const char* fields[] = {"GS Total", "Goods Total", "Sub Total", "Less Deposit", "Tax", "Charge Total"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text(boxes[i]), QLatin1String(c.totals[i])) << boxes[i];
        EXPECT_EQ(stored(rows[1], fields[i]), QLatin1String(c.totals[i])) << fields[i];
    }
    // The inputs are stored as typed, not rewritten.
    EXPECT_EQ(stored(rows[1], "Total Charge"), QLatin1String(c.cost));
    EXPECT_EQ(stored(rows[1], "Tax Rate"), QLatin1String(c.taxRate));
    EXPECT_EQ(stored(rows[1], "GS Qty"), QLatin1String(c.gsQty));
    // The window shows the same booking again, read back from the file.
    EXPECT_EQ(window->data()->bookmark(), rows[1]);
    EXPECT_EQ(text("Text1"), QStringLiteral("Bob Baker"));
}

// First case: 1 × 250 = 250.00; 2 × 12.50 = 25.00; sub total 275.00; 275 − 100 = 175.00; tax is on
// the sub total, 275 × .07 = 19.25; charge total 175 + 19.25 = 194.25. Half cent: 10.50 × .05 =
// 0.525, which rounds to 0.53, for 11.03. A deposit of 300 gives 275 − 300 = −25.00, then −25 +
// 19.25 = −5.75. The cent cases show no binary rounding: 0.30 + 0.20 − 0.30 = 0.20.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, InvoiceExamples,
    ::testing::Values(
        ExampleCase{"GuideServiceLunchesDepositTax",
                    "1",
                    "250",
                    "2",
                    "12.50",
                    "100",
                    ".07",
                    {"250.00", "25.00", "275.00", "175.00", "19.25", "194.25"}},
        ExampleCase{"TaxHalfCentRoundsAway",
                    "1",
                    "10.50",
                    "0",
                    "0",
                    "0",
                    ".05",
                    {"10.50", "0.00", "10.50", "10.50", "0.53", "11.03"}},
        ExampleCase{
            "NoGoods", "2", "100", "0", "0", "50", "0", {"200.00", "0.00", "200.00", "150.00", "0.00", "150.00"}},
        ExampleCase{"DepositLargerThanSubTotal",
                    "1",
                    "250",
                    "2",
                    "12.50",
                    "300",
                    ".07",
                    {"250.00", "25.00", "275.00", "-25.00", "19.25", "-5.75"}},
        ExampleCase{"LargeAmountsStayExact",
                    "1",
                    "123456789012.34",
                    "1",
                    "0.01",
                    "0",
                    "0",
                    {"123456789012.34", "0.01", "123456789012.35", "123456789012.35", "0.00", "123456789012.35"}},
        ExampleCase{"CentsAddUpExactly",
                    "3",
                    "0.10",
                    "1",
                    "0.20",
                    "0.30",
                    "0",
                    {"0.30", "0.20", "0.50", "0.20", "0.00", "0.20"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- failures of Save ----

TEST_F(InvoiceTest, ATaxRateOfOneHalfFailsAfterFourRewrittenBoxes)
{
    open(rows[0]);
    click("cmdEdit");
    const auto before = bookingRows(env); // Edit has written the defaults shown
    // "1/2" gets through the key filter but is not a number, so Save gets only as far as the tax
    // step.
    fillExample(QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("2"), QStringLiteral("12.50"),
                QStringLiteral("100"), QStringLiteral("1/2"));
    EXPECT_EQ(env.messages.count(), 0); // the slash passes the key filter
    env.messages.expectOk();
    click("cmdSave");

    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, kSaveFailure);
    // The first four totals are worked out and shown before the tax step fails; tax and charge
    // total stay empty, the edit stays pending and no row changes.
    EXPECT_EQ(text("Text10"), QStringLiteral("250.00"));
    EXPECT_EQ(text("Text13"), QStringLiteral("25.00"));
    EXPECT_EQ(text("Text14"), QStringLiteral("275.00"));
    EXPECT_EQ(text("Text18"), QStringLiteral("175.00"));
    EXPECT_EQ(text("Text15"), QString());
    EXPECT_EQ(text("Text16"), QString());
    EXPECT_TRUE(editing());
    EXPECT_TRUE(window->data()->isPending());
    EXPECT_TRUE(button("cmdSave")->isEnabled());
    EXPECT_EQ(bookingRows(env), before);

    // Corrected, the same edit saves.
    typeInto("Combo3", QStringLiteral(".07"));
    env.messages.expectOk();
    click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(stored(rows[0], "Charge Total"), QStringLiteral("194.25"));
}

TEST_F(InvoiceTest, ASumBeyondTheCurrencyRangeIsRefusedAndNothingIsWritten)
{
    open(rows[0]);
    click("cmdEdit");
    const auto before = bookingRows(env); // Edit has written the defaults shown
    // Each total fits the currency range; their sum does not.
    fillExample(QStringLiteral("1"), QStringLiteral("500000000000000"), QStringLiteral("1"),
                QStringLiteral("500000000000000"), QStringLiteral("0"), QStringLiteral("0"));
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, kSaveFailure);
    // The guide service total alone is shown; the sub total stays empty because the sum of the two
    // totals is refused.
    EXPECT_EQ(text("Text10"), QStringLiteral("500000000000000.00"));
    EXPECT_EQ(text("Text14"), QString());
    EXPECT_TRUE(editing());
    EXPECT_EQ(bookingRows(env), before);

    // A total that is no currency amount at all stops at the sub total too.
    typeInto("Text9", QStringLiteral("1000000000000000"));
    typeInto("Text12", QStringLiteral("0"));
    env.messages.expectOk();
    click("cmdSave");
    EXPECT_EQ(env.messages.last().text, kSaveFailure);
    EXPECT_EQ(text("Text14"), QString());
    EXPECT_EQ(bookingRows(env), before);
}

// emptied lists the boxes to clear, in the order they are cleared; focus is the box expected to
// get focus; warning is the expected message.
struct EmptyCase
{
    const char* name;
    std::vector<const char*> emptied;
    const char* focus;
    const char* warning;
};

void PrintTo(const EmptyCase& c, std::ostream* os)
{
    *os << c.name;
}

class InvoiceEmptyBoxes : public InvoiceTest, public ::testing::WithParamInterface<EmptyCase>
{
};

TEST_P(InvoiceEmptyBoxes, TheFirstEmptyBoxIsNamedAndNothingIsWorkedOut)
{
    const EmptyCase& c = GetParam();
    open(rows[0]);
    click("cmdEdit");
    const auto before = bookingRows(env); // Edit has written the defaults shown
    fillExample(QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("2"), QStringLiteral("12.50"),
                QStringLiteral("100"), QStringLiteral(".07"));
    // Several cases clear boxes in reverse form order, so the box that is named is the first in
    // form order, not the one cleared first or last.
    for (const char* name : c.emptied)
        typeInto(name, QString());
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, programTitle());
    EXPECT_EQ(env.messages.last().text, QString::fromUtf8(c.warning));
    EXPECT_TRUE(hasFocus(c.focus)) << (QApplication::focusWidget()
                                           ? QApplication::focusWidget()->objectName().toStdString()
                                           : "none");
    EXPECT_EQ(text("Text10"), QString()); // nothing worked out
    EXPECT_TRUE(editing());
    EXPECT_EQ(bookingRows(env), before);
}

// The form order checked is Combo1, Text9, Combo2, Text12, Text17, Combo3; for example,
// CostAndDeposit names Text9 ahead of Text17.
INSTANTIATE_TEST_SUITE_P(
    SaveTests, InvoiceEmptyBoxes,
    ::testing::Values(
        EmptyCase{"QuantityAndTaxRate", {"Combo3", "Combo1"}, "Combo1", "Please enter a Quantity for Guide Service."},
        EmptyCase{"All",
                  {"Combo3", "Text17", "Text12", "Combo2", "Text9", "Combo1"},
                  "Combo1",
                  "Please enter a Quantity for Guide Service."},
        EmptyCase{"CostAndDeposit", {"Text17", "Text9"}, "Text9", "Please enter a Zero or a Dollar Amount."},
        EmptyCase{
            "GoodsQuantity", {"Combo2", "Combo3"}, "Combo2", "Please enter a Zero or a Quantity for Goods or Service."},
        EmptyCase{"GoodsCost", {"Text12"}, "Text12", "Please enter a Zero or a Dollar Amount for Goods or Service."},
        EmptyCase{"Deposit", {"Text17"}, "Text17", "Please enter a Zero or a Deposit Amount."},
        EmptyCase{
            "TaxRate", {"Combo3"}, "Combo3", "The Tax Rate can not be Blank.\nPlease enter a Zero or a Percentage."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InvoiceTest, ABlankIsNoEmptyBoxButFailsAsANumber)
{
    open(rows[0]);
    click("cmdEdit");
    box("Text17")->setText(QStringLiteral(" ")); // the key filter refuses a typed blank
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    // A blank is not an empty box, so no box is named; it fails as a number and shows the general
    // Save warning.
    EXPECT_EQ(env.messages.last().text, kSaveFailure);
    EXPECT_EQ(text("Text14"), QStringLiteral("250.00")); // up to the deposit step
    EXPECT_TRUE(editing());
}

TEST_F(InvoiceTest, AFailedWriteWarnsAndKeepsTheRowPending)
{
    open(rows[0]);
    click("cmdEdit");
    fillExample(QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("2"), QStringLiteral("12.50"),
                QStringLiteral("100"), QStringLiteral(".07"));
    // Text19 holds the payment method, which is checked after the retry.
    typeInto("Text19", QStringLiteral("Check"));
    // A trigger that aborts every UPDATE on Booking makes the write fail after all the totals are
    // worked out.
    env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Booking\" "
                            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END"));
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, kSaveFailure);
    EXPECT_TRUE(editing());
    EXPECT_TRUE(window->data()->isPending());
    EXPECT_EQ(text("Text19"), QStringLiteral("Check"));
    // The worked totals stay on screen while the stored charge total stays empty.
    EXPECT_EQ(text("Text16"), QStringLiteral("194.25"));
    EXPECT_EQ(stored(rows[0], "Charge Total"), QString());

    // Once the trigger is dropped, the same pending edit saves, including the typed payment
    // method.
    env.exec(QStringLiteral("DROP TRIGGER refuse"));
    env.messages.expectOk();
    click("cmdSave");
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(stored(rows[0], "Charge Total"), QStringLiteral("194.25"));
    EXPECT_EQ(stored(rows[0], "Paid By"), QStringLiteral("Check"));
}

// ---- states, cancel and closing ----

TEST_F(InvoiceTest, OpensBrowsingAndEditUnlocksEveryBox)
{
    open(rows[2]);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Invoice"));
    EXPECT_EQ(text("Text1"), QStringLiteral("Cy Carter"));
    EXPECT_EQ(box<QLabel>("Label1")->text(), QStringLiteral("Your Guide Service"));
    EXPECT_TRUE(box<QLabel>("Label34")->isHidden());
    const QList<QWidget*> boxes = window->records()->setup().boundBoxes;
    // All 23 bound boxes start locked while browsing.
    EXPECT_EQ(boxes.size(), 23);
    for (QWidget* b : boxes)
        EXPECT_TRUE(isBoxLocked(b)) << b->objectName().toStdString();
    // Each pair is a button and whether it is enabled while browsing.
    const std::vector<std::pair<const char*, bool>> browse{
        {"cmdCalculator", true}, {"cmdEdit", true}, {"cmdCancel", false}, {"cmdSave", false},
        {"cmdPrint", true},      {"cmdHelp", true}, {"cmdExit", true}};
    for (const auto& [name, enabled] : browse)
        EXPECT_EQ(button(name)->isEnabled(), enabled) << name;

    click("cmdEdit");
    for (QWidget* b : boxes)
        EXPECT_FALSE(isBoxLocked(b)) << b->objectName().toStdString();
    for (const auto& [name, enabled] : browse) {
        // Calculator and Help stay enabled in both states; every other button flips when Edit is
        // clicked.
        const bool always =
            QLatin1String(name) == QLatin1String("cmdCalculator") || QLatin1String(name) == QLatin1String("cmdHelp");
        EXPECT_EQ(button(name)->isEnabled(), always || !enabled) << name;
    }
    EXPECT_FALSE(box<QLabel>("Label34")->isHidden());
    EXPECT_EQ(box<QLabel>("Label34")->text(), QStringLiteral("Before you can exit or print the Invoice - you must "
                                                             "click  either the \"Save\" or \"Cancel\" button."));
}

TEST_F(InvoiceTest, CancelDropsTheChangesWithoutAMessage)
{
    open(rows[0]);
    click("cmdEdit");
    const auto before = bookingRows(env); // Edit has written the defaults shown
    typeInto("Text9", QStringLiteral("999"));
    typeInto("Text1", QStringLiteral("Somebody Else"));
    click("cmdCancel");
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(editing());
    // Cancel puts back the stored values and locks the boxes again.
    EXPECT_EQ(text("Text9"), QStringLiteral("250.00"));
    EXPECT_EQ(text("Text1"), QStringLiteral("Ann Able"));
    EXPECT_TRUE(isBoxLocked(box("Text9")));
    EXPECT_TRUE(box<QLabel>("Label34")->isHidden());
    // Closing and running deferred deletes unloads the window, and only after that is the table
    // read.
    window->close();
    processDeletes();
    // Only the defaults the window gave its booking are written.
    auto after = bookingRows(env);
    EXPECT_EQ(after[rows[1]], before[rows[1]]);
    EXPECT_EQ(after[rows[2]], before[rows[2]]);
    EXPECT_EQ(stored(rows[0], "Total Charge"), QStringLiteral("250.00"));
    EXPECT_EQ(stored(rows[0], "Name"), QStringLiteral("Ann Able"));
}

TEST_F(InvoiceTest, TheCloseBoxIsRefusedWhileEditing)
{
    open(rows[0]);
    EXPECT_FALSE(main->isVisible());
    click("cmdEdit");
    env.messages.expectOk();
    // While editing, the close box is refused with a warning, and the main window stays hidden.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please click the Save or Cancel button before exiting."));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(editing());
    EXPECT_TRUE(window->data()->isPending());
    EXPECT_FALSE(main->isVisible());

    click("cmdCancel");
    // The QPointer shows whether the window is destroyed after the close.
    QPointer<QWidget> guard(window);
    EXPECT_TRUE(window->close());
    processDeletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(env.windows.isLoaded(kInvoice));
    EXPECT_TRUE(main->isVisible());
    // A close after Cancel adds no message; the count stays at the earlier one.
    EXPECT_EQ(env.messages.count(), 1);
}

TEST_F(InvoiceTest, CloseButtonUnloadsAndShowsTheMainWindow)
{
    open(rows[0]);
    click("cmdExit");
    processDeletes();
    EXPECT_FALSE(env.windows.isLoaded(kInvoice));
    EXPECT_TRUE(main->isVisible());
}

// ---- activation ----

TEST_F(InvoiceTest, ActivationDefaultsAreWrittenIntoTheInvoicedBookingOnly)
{
    // A fourth booking with goods already stored tests that stored values are kept at the second
    // open.
    const qint64 stocked = insert({{QStringLiteral("Name"), QStringLiteral("Dee Dunn")},
                                   {QStringLiteral("Goods Qty"), QStringLiteral("2")},
                                   {QStringLiteral("Goods"), QStringLiteral("Lunch")}});
    const auto before = bookingRows(env);
    open(rows[1]);
    // Empty boxes show defaults when the window is activated, and focus goes to the guide service
    // quantity.
    EXPECT_EQ(text("Text12"), QStringLiteral("0"));
    EXPECT_EQ(text("Text11"), QStringLiteral("None"));
    EXPECT_EQ(text("Combo1"), QStringLiteral("1"));
    EXPECT_EQ(text("Combo2"), QStringLiteral("0"));
    EXPECT_EQ(text("Combo3"), QStringLiteral("0"));
    EXPECT_TRUE(hasFocus("Combo1"));
    EXPECT_EQ(bookingRows(env), before); // written when the window unloads

    // Unloading the window writes the defaults, and only into the invoiced row.
    window->close();
    processDeletes();
    auto after = bookingRows(env);
    for (qint64 row : {rows[0], rows[2], stocked})
        EXPECT_EQ(after[row], before[row]) << row;
    EXPECT_EQ(stored(rows[1], "Goods Cost"), QStringLiteral("0"));
    EXPECT_EQ(stored(rows[1], "Goods"), QStringLiteral("None"));
    EXPECT_EQ(stored(rows[1], "GS Qty"), QStringLiteral("1"));
    EXPECT_EQ(stored(rows[1], "Goods Qty"), QStringLiteral("0"));
    EXPECT_EQ(stored(rows[1], "Tax Rate"), QStringLiteral("0"));

    // A stored value is kept; only the empty boxes get their default.
    main->show();
    open(stocked);
    EXPECT_EQ(text("Combo2"), QStringLiteral("2"));
    EXPECT_EQ(text("Text11"), QStringLiteral("Lunch"));
    EXPECT_EQ(text("Combo1"), QStringLiteral("1"));
}

TEST_F(InvoiceTest, OnlyComingFromAnotherWindowOfTheProgramIsAnActivation)
{
    open(rows[0]);
    // Focus is put on a box other than Combo1, so a later activation is seen by focus moving to
    // Combo1.
    box("Text9")->setFocus();
    typeInto("Combo1", QString()); // the key box typed empty while browsing changes nothing
    // A window that is none of the program's forms (a message box, the preview) coming back.
    QWidget stranger;
    stranger.show();
    stranger.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stranger));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Coming back from a widget that is not one of the program's windows leaves focus where it
    // was, so the activation did not run.
    EXPECT_TRUE(hasFocus("Text9"));

    // Another window of the program: the activation runs again.
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Coming back from the main window runs the activation, which moves focus to Combo1.
    EXPECT_TRUE(hasFocus("Combo1"));
}

// ---- key filter ----

struct KeyCase
{
    const char* box;
    const char* warning;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.box;
}

class InvoiceKeys : public InvoiceTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(InvoiceKeys, OnlyDigitsPeriodSlashAndBackspacePass)
{
    const KeyCase& c = GetParam();
    open(rows[0]);
    QWidget* target = window->findChild<QWidget*>(QLatin1String(c.box));
    ASSERT_NE(target, nullptr);
    const QString shown = boxText(target);
    // Locked: the filter still runs.
    env.messages.expectOk();
    // The filter runs on a locked box too: 'A' shows that box's warning and leaves the text as it
    // was.
    QTest::keyClick(target, Qt::Key_A);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, programTitle());
    EXPECT_EQ(env.messages.last().text, QLatin1String(c.warning));
    EXPECT_EQ(boxText(target), shown);

    click("cmdEdit");
    typeInto(c.box, QStringLiteral("12.5/3"));
    EXPECT_EQ(env.messages.count(), 1);
    EXPECT_EQ(boxText(target), QStringLiteral("12.5/3"));
    // Space, minus and comma each show the warning once, which makes messages two to four.
    for (const auto& [key, character] :
         std::vector<std::pair<Qt::Key, char>>{{Qt::Key_Space, ' '}, {Qt::Key_Minus, '-'}, {Qt::Key_Comma, ','}}) {
        env.messages.expectOk();
        QTest::keyClick(target, key);
        EXPECT_EQ(env.messages.last().text, QLatin1String(c.warning)) << character;
    }
    env.messages.expectOk();
    QTest::keyClick(target, Qt::Key_Return);
    // Return adds a fifth message; the text and the focus stay as they were.
    EXPECT_EQ(env.messages.count(), 5);
    EXPECT_EQ(boxText(target), QStringLiteral("12.5/3"));
    EXPECT_TRUE(hasFocus(c.box));
    // While editing, Backspace passes the filter and removes the last character.
    QTest::keyClick(target, Qt::Key_Backspace);
    EXPECT_EQ(boxText(target), QStringLiteral("12.5/"));
}

INSTANTIATE_TEST_SUITE_P(Boxes, InvoiceKeys,
                         ::testing::Values(KeyCase{"Combo1", "Please enter a number only."},
                                           KeyCase{"Combo2", "Please enter a number only."},
                                           KeyCase{"Combo3", "Please enter a number only."},
                                           KeyCase{"Text17", "Please enter a number only."},
                                           KeyCase{"Text9", "Please enter the cost of your Guide Service."},
                                           KeyCase{"Text12", "Please enter the cost of the Goods or Service."}),
                         [](const auto& info) { return std::string(info.param.box); });

TEST_F(InvoiceTest, OtherBoxesTakeAnyText)
{
    open(rows[0]);
    click("cmdEdit");
    // Boxes outside the filter take commas, spaces and letters without any message.
    typeInto("Text8", QStringLiteral("Dale Hollow, east"));
    typeInto("Text13", QStringLiteral("n/a"));
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(text("Text8"), QStringLiteral("Dale Hollow, east"));
}

// ---- print, help, calculator ----

TEST_F(InvoiceTest, PrintShowsExactlyTheInvoicedBooking)
{
    QString error;
    // The shipped files include invoice.rpt, which Print runs through the report component
    // installed in the services.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    ReportComponent report(env.messages, env.databasePath(), main);
    report.setFileDialogs(&env.files);
    env.services.report = &report;
    open(rows[1]);

    click("cmdEdit");
    // Print stays disabled until the edit is saved or cancelled.
    EXPECT_FALSE(button("cmdPrint")->isEnabled());
    fillExample(QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("2"), QStringLiteral("12.50"),
                QStringLiteral("100"), QStringLiteral(".07"));
    env.messages.expectOk();
    click("cmdSave");

    click("cmdPrint");
    EXPECT_EQ(report.reportFileName(), env.services.file(QStringLiteral("invoice.rpt")));
    EXPECT_EQ(report.selectedRow(), 0); // used by the run
    ASSERT_EQ(report.previews().size(), 1);
    const QString printed = report.previews().first()->document().toPlainText();
    EXPECT_TRUE(printed.contains(QStringLiteral("Bob Baker")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Ann Able")));
    EXPECT_FALSE(printed.contains(QStringLiteral("Cy Carter")));
    // The amounts come from the first worked example; the last two strings are the letterhead
    // heading and the goods default.
    for (const char* amount : {"275.00", "19.25", "194.25", "Your Guide Service", "None"})
        EXPECT_TRUE(printed.contains(QLatin1String(amount))) << amount;
    EXPECT_EQ(env.messages.count(), 1);
    for (ReportPreview* preview : report.previews())
        delete preview;
    // The pointer is cleared before report goes out of scope at the end of the test.
    env.services.report = nullptr;
}

TEST_F(InvoiceTest, HelpAndCalculatorWorkInBothStates)
{
    open(rows[0]);
    HelpDialog help(env.messages);
    // The help file is missing, so each Help click shows one message while the help context and
    // command are still set.
    help.setHelpFile(env.folder() + QStringLiteral("/missing.hlp"));
    env.services.help = &help;
    // With a calculator program available, each click starts one more program: one after the
    // browsing pass and two after the editing pass.
    env.shell.availablePrograms = {QStringLiteral("galculator")};
    for (bool editingNow : {false, true}) {
        if (editingNow)
            click("cmdEdit");
        env.messages.expectOk(); // the help file is missing here
        click("cmdHelp");
        EXPECT_EQ(help.helpContext(), 3300);
        EXPECT_EQ(help.helpCommand(), 1);
        click("cmdCalculator");
        EXPECT_EQ(env.shell.started.size(), editingNow ? 2 : 1);
    }
    env.services.help = nullptr;

    env.shell.availablePrograms.clear();
    env.messages.expectOk();
    // With no program available, the click shows a warning, and the edit in progress is left as it
    // was.
    click("cmdCalculator");
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Can not find the Calculator."));
    EXPECT_TRUE(editing());
}

TEST(InvoiceSums, AddThemUpIsExactAndRefusesOverflow)
{
    // Sums are exact integer adds; max + 1 and min − 1 give nullopt instead of wrapping around.
    EXPECT_EQ(InvoiceWindow::addThemUp(2'750'000, 1'925'000), 4'675'000);
    // The second variant also handles negatives: −250,000 + 192,500 = −57,500.
    EXPECT_EQ(InvoiceWindow::addThemUp2(-250'000, 192'500), -57'500);
    EXPECT_EQ(InvoiceWindow::addThemUp(std::numeric_limits<Currency>::max(), 1), std::nullopt);
    EXPECT_EQ(InvoiceWindow::addThemUp2(std::numeric_limits<Currency>::min(), -1), std::nullopt);
}

// ---- from the main window ----

TEST(InvoiceFromMainWindow, ShowInvoiceOpensTheCurrentBookingAndHidesTheMainWindow)
{
    TestEnv env;
    env.exec(QStringLiteral("INSERT INTO \"Booking\" (\"Date\", \"Name\", \"Total Charge\", \"Deposit Amount\") "
                            "VALUES ('2025-06-02', 'Second', '300.00', '0'), ('2025-06-03', 'Third', '200.00', '0')"));
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* bookings = main->findChild<DataSource*>(QStringLiteral("DatBookings"));
    // Two moves from the first row reach the row named Third, whose bookmark is 3 in the later
    // checks.
    ASSERT_TRUE(bookings->moveNext());
    ASSERT_TRUE(bookings->moveNext());
    main->findChild<QPushButton*>(QStringLiteral("cmdInvoice"))->click();

    auto* invoice = env.windows.find<InvoiceWindow>(kInvoice);
    ASSERT_NE(invoice, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(invoice));
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(invoice->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("Third"));
    EXPECT_EQ(boxText(invoice->findChild<QComboBox*>(QStringLiteral("Combo1"))), QStringLiteral("1"));
    // Moving the main window's row afterwards leaves the invoice on its booking.
    bookings->moveFirst();
    EXPECT_EQ(invoice->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(), QStringLiteral("Third"));

    // Save refreshes the invoice's own data source only.
    ASSERT_TRUE(bookings->moveLast());
    invoice->findChild<QPushButton*>(QStringLiteral("cmdEdit"))->click();
    env.messages.expectOk();
    invoice->findChild<QPushButton*>(QStringLiteral("cmdSave"))->click();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    // With the main window also on row 3, both data sources end on the same bookmark after Save.
    EXPECT_EQ(bookings->bookmark(), 3);
    EXPECT_EQ(invoice->data()->bookmark(), 3);

    invoice->findChild<QPushButton*>(QStringLiteral("cmdExit"))->click();
    processDeletes();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(env.windows.isLoaded(kInvoice));
    // Only the invoiced booking received the quantity default of 1; rows 1 and 2 keep an empty GS
    // Qty.
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), 3, QStringLiteral("GS Qty")), QStringLiteral("1"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), 1, QStringLiteral("GS Qty")), QString());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), 2, QStringLiteral("GS Qty")), QString());
}

} // namespace

// ---- huge stored values ----

// A 100,000-character value in the letterhead and the Bill To boxes: the window grows no larger than for an
// ordinary booking and stays on the screen, and Save writes the long values back exactly as stored, since the
// user did not change them.
TEST_F(InvoiceTest, AHugeStoredValueKeepsTheWindowOnTheScreenAndIsStoredUnchanged)
{
    open(rows[0]);
    // The ordinary booking's size and left edge are the limits the huge booking must stay within.
    const QSize ordinary = window->size();
    const int ordinaryLeft = window->geometry().left();
    click("cmdExit");
    processDeletes();

    const QString huge(100'000, QLatin1Char('w'));
    // The goods value mixes a CRLF and an LF line break around the long word, and it must be
    // stored back exactly.
    const QString lines = QStringLiteral("first line\r\n") + huge + QStringLiteral("\nlast line");
    // The Guide Info address feeds the letterhead label that is checked below.
    env.exec(QStringLiteral("UPDATE \"Guide Info\" SET \"Address\" = '%1'").arg(huge));
    const qint64 row = insert({{QStringLiteral("Date"), QStringLiteral("2025-06-01")},
                               {QStringLiteral("Name"), huge},
                               {QStringLiteral("Address"), huge},
                               {QStringLiteral("Lake"), huge},
                               {QStringLiteral("Goods"), lines},
                               {QStringLiteral("Total Charge"), QStringLiteral("250.00")},
                               {QStringLiteral("Deposit Amount"), QStringLiteral("50.00")}});
    open(row);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), qMax(ordinary.width(), screen.width()));
    EXPECT_LE(window->height(), qMax(ordinary.height(), screen.height()));
    EXPECT_GE(window->geometry().left(), qMin(ordinaryLeft, screen.left()));
    // The letterhead shows the address cut short; the multi-line box breaks the long word anywhere.
    const QString address = box<QLabel>("Label2")->text();
    // The letterhead keeps at most 200 characters of the address plus an ellipsis.
    EXPECT_LE(address.size(), 201);
    EXPECT_TRUE(address.startsWith(QStringLiteral("wwww")));
    EXPECT_TRUE(address.endsWith(QChar(0x2026)));
    EXPECT_EQ(box<QPlainTextEdit>("Text11")->wordWrapMode(), QTextOption::WrapAnywhere);
    // A one-line box shows the start of the value and stays read-only after Edit: nothing typed over a part
    // of the value can be stored.
    EXPECT_EQ(text("Text1").size(), 1001);
    EXPECT_TRUE(text("Text1").endsWith(QChar(0x2026)));

    click("cmdEdit");
    EXPECT_TRUE(box("Text1")->isReadOnly());
    EXPECT_FALSE(box("Text4")->isReadOnly());
    // Typing into the read-only box changes nothing, so the shortened text cannot be saved over
    // the stored value.
    typeInto("Text1", QStringLiteral("Typed"));
    EXPECT_EQ(text("Text1").size(), 1001);
    env.messages.expectOk();
    click("cmdSave");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_LE(window->width(), qMax(ordinary.width(), screen.width()));
    click("cmdExit");
    processDeletes();
    for (const char* field : {"Name", "Address", "Lake"})
        EXPECT_TRUE(stored(row, field) == huge) << field << " holds " << stored(row, field).size() << " characters";
    EXPECT_TRUE(stored(row, "Goods") == lines);
    EXPECT_EQ(stored(row, "Sub Total"), QStringLiteral("250.00"));
    EXPECT_TRUE(env.fieldOf(QStringLiteral("Guide Info"), 1, QStringLiteral("Address")) == huge);
}
