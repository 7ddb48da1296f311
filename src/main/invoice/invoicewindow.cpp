/*
 * Shows one booking as an invoice: a letterhead bound to the "Guide Info" table sits over boxes
 * bound to the "Booking" table, with the command buttons at the bottom. The constructor builds the
 * widgets, chains the tab order, binds and opens both tables, and hands the boxes and buttons to a
 * RecordSet that runs Edit, Cancel and Save. On Save the RecordSet calls checkAndCompute, which
 * checks for blanks; computeTotals then writes every total into its box before the row is written.
 * After the write, showSavedRow reloads the booking. When the window is activated, empty boxes of
 * the booking get default values.
 */
#include "main/invoice/invoicewindow.h"

#include "app/formactivation.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datebox.h"
#include "data/keyfilter.h"
#include "data/recordwindow.h"
#include "platform/datetext.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/textfit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvik {

namespace {

const QColor kWebsiteBlue(0, 0, 192); // &H00C00000
const QColor kNoticeYellow(255, 255, 0);

// These are the quantities offered as choices in Combo1 and Combo2.
const QStringList kQuantities{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
// Rates are fractions: picking ".05" multiplies the sub-total by 0.05 in computeTotals.
const QStringList kTaxRates{QStringLiteral(".01"), QStringLiteral(".02"), QStringLiteral(".03"),
                            QStringLiteral(".04"), QStringLiteral(".05"), QStringLiteral(".06"),
                            QStringLiteral(".07"), QStringLiteral(".08"), QStringLiteral(".09")};

// The tax rates as the boxes show amounts: with the locale's decimal sign.
QStringList shownTaxRates()
{
    QStringList rates;
    for (const QString& rate : kTaxRates)
        rates << displayAmount(rate);
    return rates;
}

QLabel* caption(const QString& text, QWidget* parent, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(align);
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QComboBox* choiceBox(const char* name, const QStringList& choices, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    controls::makeTypeable(combo);
    combo->addItems(choices);
    return combo;
}

// Writes a step's result: the number's plain text, then at once the amount text.
void writeDouble(QLineEdit* box, double value)
{
    box->setText(plainNumber(value));
    box->setText(amountText(box->text()));
}

void writeCurrency(QLineEdit* box, Currency value)
{
    box->setText(plainCurrency(value));
    box->setText(formatCurrency(value));
}

// Reads both boxes as amounts and multiplies them. The result is empty when either text is not an
// amount or the product is not finite. Example: a Cost of "150.00" and a quantity of "2" give 300.
std::optional<double> product(const QWidget* a, const QWidget* b)
{
    const auto x = readAmount(boxText(a));
    const auto y = readAmount(boxText(b));
    if (!x || !y)
        return std::nullopt;
    const double result = *x * *y;
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

} // namespace

InvoiceWindow::InvoiceWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(kWindowName), QStringLiteral("Invoice"));

    // The order matters. createLayout creates m_text, the combos and the buttons; applyTabOrder
    // then lists them into m_boxes. setUpRecords hands m_boxes, the buttons and m_data2 to the
    // RecordSet, so it runs after both steps and after bindFields has opened the tables.
    createDataSources(services);
    createLayout();
    applyTabOrder();
    bindFields();
    setUpRecords();
    filterNumberKeys();
    connectCommands();
    // runActivation is handed to FormActivation as its callback.
    watchActivation(services);

    controls::placeCentred(this, 8760, 7800);
}

InvoiceWindow::~InvoiceWindow() = default;

void InvoiceWindow::createDataSources(Services& services)
{
    // Data1 holds the letterhead fields and Data2 the booking being invoiced; both are children of
    // this window.
    m_data1 = new DataSource(services.database, QStringLiteral("Guide Info"), this);
    m_data1->setObjectName(QStringLiteral("Data1"));
    m_data2 = new DataSource(services.database, QStringLiteral("Booking"), this);
    m_data2->setObjectName(QStringLiteral("Data2"));
}

void InvoiceWindow::createLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 4);
    root->setSpacing(4);
    // The letterhead goes straight into root, which has no side margins, so its white strip runs
    // the full width. The rest sits in body with 6 px side margins.
    root->addWidget(buildLetterhead());
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 0, 6, 0);
    body->setSpacing(4);
    body->addWidget(buildBillTo());
    body->addWidget(buildInvoiceLines(), 1);
    // buildButtons creates m_cancel, which the date boxes below are given, so it must run first.
    // m_text[7] and m_text[20] were made by dateBox, so their casts to DateBox hold.
    body->addWidget(buildButtons());
    root->addLayout(body, 1);
    // Cancel drops what was typed into a date box without a word.
    for (int i : {7, 20})
        static_cast<DateBox*>(m_text[i])->setWayOut(m_cancel);
}

void InvoiceWindow::applyTabOrder()
{
    // Tab order: the Bill To name and address, the invoice lines in reading order, the payment boxes, the buttons.
    m_boxes = {m_text[1],  m_text[2],  m_text[3],  m_text[4],  m_text[5],  m_text[6],  m_combo1,   m_text[7],
               m_text[8],  m_text[9],  m_text[10], m_combo2,   m_goods,    m_text[12], m_text[13], m_text[14],
               m_text[17], m_text[18], m_combo3,   m_text[15], m_text[16], m_text[20], m_text[19]};
    // m_boxes keeps only the bound boxes, which setUpRecords passes on. The buttons are appended
    // to a copy, and each widget is chained after the one before it.
    QList<QWidget*> tabOrder = m_boxes;
    tabOrder << m_calculator << m_edit << m_cancel << m_save << m_print << m_help << m_exit;
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void InvoiceWindow::filterNumberKeys()
{
    // The key filter works in both states; it watches before the lock of the drop-downs does.
    const QString numberOnly = QStringLiteral("Please enter a number only.");
    // This covers the three drop-downs, the deposit box and the two cost boxes. Each filter's
    // callback shows that box's own warning through refuseKey.
    const QList<QPair<QWidget*, QString>> filtered{
        {m_combo1, numberOnly},
        {m_combo2, numberOnly},
        {m_combo3, numberOnly},
        {m_text[17], numberOnly},
        {m_text[9], QStringLiteral("Please enter the cost of your Guide Service.")},
        {m_text[12], QStringLiteral("Please enter the cost of the Goods or Service.")}};
    for (const auto& [box, warning] : filtered)
        filterKeys(box, [this, box, warning] { refuseKey(box, warning); });
}

void InvoiceWindow::connectCommands()
{
    connect(m_calculator, &QPushButton::clicked, this, &InvoiceWindow::startCalc);
    connect(m_print, &QPushButton::clicked, this, &InvoiceWindow::print);
    connect(m_help, &QPushButton::clicked, this, &InvoiceWindow::showHelp);
}

void InvoiceWindow::watchActivation(Services& services)
{
    new FormActivation(services.windows, this, [this] { runActivation(); });
}

QWidget* InvoiceWindow::buildLetterhead()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Picture1"));
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    strip->setPalette(white);

    // bindFields finds these labels by the object names given here, so the names must match its
    // letterhead list.
    auto label = [strip](const char* name) {
        auto* l = new QLabel(strip);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    auto* name = label("Label1");
    QFont big = name->font();
    big.setBold(true);
    // The guide's name is 1.4 times the default point size; for example, a 9 pt font becomes 12.6
    // pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    name->setFont(big);
    auto* address = label("Label2");
    auto* city = label("Label3");
    auto* state = label("Label4");
    auto* zip = label("Label5");
    auto* phone = label("Label6");
    auto* email = label("Label8");
    auto* website = label("Label10");
    QPalette blue = website->palette();
    blue.setColor(QPalette::WindowText, kWebsiteBlue);
    website->setPalette(blue);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(name);
    left->addWidget(address);
    auto* cityLine = new QHBoxLayout;
    cityLine->setSpacing(4);
    for (QLabel* part : {city, state, zip})
        cityLine->addWidget(part);
    cityLine->addStretch(1);
    left->addLayout(cityLine);
    left->addWidget(phone);

    auto* right = new QGridLayout;
    right->setVerticalSpacing(0);
    right->addWidget(caption(QStringLiteral("Email:"), strip), 0, 0);
    right->addWidget(email, 0, 1);
    right->addWidget(caption(QStringLiteral("Website:"), strip), 1, 0);
    right->addWidget(website, 1, 1);

    auto* logo = new QLabel(strip);
    logo->setPixmap(
        QPixmap(QStringLiteral(":/icons/quorvik.png")).scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addLayout(left);
    // This stretch pushes the email/website grid and the logo to the right edge of the strip.
    layout->addStretch(1);
    layout->addLayout(right);
    layout->addSpacing(12);
    layout->addWidget(logo, 0, Qt::AlignVCenter);
    return strip;
}

// Text7 and Text20 take a typed date once Edit unlocks them; a text that is no date is refused as every
// date box refuses it, when the box is left or at Save.
DateBox* InvoiceWindow::dateBox(QWidget* parent)
{
    return new DateBox(m_services.messages, parent);
}

QWidget* InvoiceWindow::buildBillTo()
{
    auto* frame = new QGroupBox(QStringLiteral("Bill To:"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    // In this frame only Text20 is a DateBox; Text19 and the address boxes are plain line boxes.
    for (int i : {1, 2, 3, 4, 5, 6, 19, 20}) {
        m_text[i] = i == 20 ? dateBox(frame) : new QLineEdit(frame);
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i));
    }
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(caption(QStringLiteral("Name:"), frame), 0, 0);
    grid->addWidget(m_text[1], 0, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("Address:"), frame), 1, 0);
    grid->addWidget(m_text[2], 1, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("Address:"), frame), 2, 0);
    grid->addWidget(m_text[3], 2, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("City:"), frame), 3, 0);
    grid->addWidget(m_text[4], 3, 1);
    grid->addWidget(caption(QStringLiteral("State:"), frame), 3, 2);
    grid->addWidget(m_text[5], 3, 3);
    grid->addWidget(caption(QStringLiteral("Zip Code:"), frame), 3, 4);
    grid->addWidget(m_text[6], 3, 5);
    // These boxes are sized by sample text: City fits twelve "n", State fits "WW" and Zip fits
    // "00000-0000".
    fitTextBox(m_text[4], QString(12, QLatin1Char('n')));
    fitTextBox(m_text[5], QStringLiteral("WW"), true);
    fitTextBox(m_text[6], QStringLiteral("00000-0000"), true);
    grid->setColumnStretch(1, 1);

    // Column 6 is an empty 12 px gap between the address columns 0 to 5 and the payment columns 7
    // and 8.
    grid->setColumnMinimumWidth(6, 12);
    grid->addWidget(caption(QStringLiteral("Deposit Received:"), frame), 0, 7);
    grid->addWidget(m_text[20], 0, 8);
    grid->addWidget(caption(QStringLiteral("Paid By:"), frame), 1, 7);
    grid->addWidget(m_text[19], 1, 8);
    // Text20 is made wide enough for this sample date in the locale's short date format, so a full
    // date fits.
    fitTextBox(m_text[20], QLocale().toString(QDate(2088, 12, 28), shortDateFormat()));
    auto* note = new QLabel(QStringLiteral("To edit the \"Bill To\" information you will have to exit this form and "
                                           "click on the \"Edit this Booking\" button."),
                            frame);
    note->setWordWrap(true);
    // The note spans rows 2 and 3 of columns 7 and 8, under the payment boxes.
    grid->addWidget(note, 2, 7, 2, 2);
    grid->setColumnStretch(8, 1);
    return frame;
}

QWidget* InvoiceWindow::buildInvoiceLines()
{
    auto* frame = new QGroupBox(QStringLiteral("Invoice:"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    // Text7 is the only date box here. Text11 is left out because the goods box is a
    // QPlainTextEdit made below.
    for (int i : {7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18}) {
        m_text[i] = i == 7 ? dateBox(frame) : new QLineEdit(frame);
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i));
    }
    m_combo1 = choiceBox("Combo1", kQuantities, frame);
    m_combo2 = choiceBox("Combo2", kQuantities, frame);
    // Combo3 shows the rates with the locale's decimal sign, but its width is measured from
    // kTaxRates plus "0.000".
    m_combo3 = choiceBox("Combo3", shownTaxRates(), frame);
    m_goods = new QPlainTextEdit(frame);
    m_goods->setObjectName(QStringLiteral("Text11"));
    m_goods->setTabChangesFocus(true);
    m_goods->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_goods->setFixedHeight(44);

    // The amount boxes show twelve digits and cents in the window's font; the total's bold font is set below.
    for (int i : {9, 10, 12, 13, 14, 15, 16, 17, 18})
        m_text[i]->setAlignment(Qt::AlignRight);
    m_combo3->lineEdit()->setAlignment(Qt::AlignRight);
    m_combo3->setFixedWidth(comboWidth(m_combo3, QStringList(kTaxRates) << QStringLiteral("0.000")));
    for (QComboBox* quantity : {m_combo1, m_combo2})
        quantity->setFixedWidth(comboWidth(quantity, QStringList(kQuantities) << QStringLiteral("000")));
    // The computed totals stand on the button face.
    for (int i : {10, 13, 14, 18, 15, 16}) {
        QPalette face = m_text[i]->palette();
        face.setColor(QPalette::Base, face.color(QPalette::Button));
        m_text[i]->setPalette(face);
    }
    // The service date box keeps at least 88 px, or its own minimum hint if that is wider.
    m_text[7]->setFixedWidth(std::max(88, m_text[7]->minimumSizeHint().width()));
    fitTextBox(m_text[8], QString(24, QLatin1Char('n'))); // room for a lake's name

    // The instruction and the editing notice at the left.
    auto* instruction = new QLabel(QStringLiteral("To complete the invoice: Press the \"Edit\" button and make any "
                                                  "changes if necessary. Press the \"Save\" button and all "
                                                  "calculations will be performed automatically."),
                                   frame);
    instruction->setWordWrap(true);
    m_notice = new QLabel(QStringLiteral("Before you can exit or print the Invoice - you must click  either the "
                                         "\"Save\" or \"Cancel\" button."),
                          frame);
    m_notice->setObjectName(QStringLiteral("Label34"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setFrameShape(QFrame::Box);
    m_notice->setAutoFillBackground(true);
    m_notice->setMargin(3);
    QPalette noticeColours = m_notice->palette();
    noticeColours.setColor(QPalette::Window, kNoticeYellow);
    noticeColours.setColor(QPalette::WindowText, Qt::blue);
    m_notice->setPalette(noticeColours);
    // The editing notice starts hidden; setUpRecords hands it to the RecordSet as its
    // editingNotice.
    m_notice->hide();
    auto* left = new QVBoxLayout;
    left->addWidget(instruction);
    left->addSpacing(6);
    left->addWidget(m_notice);
    left->addStretch(1);
    auto* leftBox = new QWidget(frame);
    leftBox->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // The left column is fixed at twenty "x" widths of its font, so the instruction and the notice
    // wrap inside it.
    leftBox->setFixedWidth(leftBox->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20);

    // Four columns: Quantity, Description, Cost and Total (with the "$" before it).
    auto* grid = new QGridLayout;
    // Columns are 0 quantity, 1 description, 2 cost or caption, 3 "$" and 4 total; the rule below
    // spans all five.
    grid->setVerticalSpacing(3);
    grid->setHorizontalSpacing(4);
    grid->addWidget(heading(QStringLiteral("Quantity"), frame), 0, 0);
    grid->addWidget(heading(QStringLiteral("Description"), frame), 0, 1);
    grid->addWidget(heading(QStringLiteral("Cost"), frame), 0, 2, Qt::AlignRight);
    grid->addWidget(heading(QStringLiteral("Total"), frame), 0, 4, Qt::AlignRight);

    auto* service = new QGridLayout;
    service->setHorizontalSpacing(4);
    service->setVerticalSpacing(2);
    service->addWidget(caption(QStringLiteral("Guide Service on:"), frame, Qt::AlignLeft | Qt::AlignVCenter), 0, 0);
    service->addWidget(m_text[7], 0, 1);
    service->addWidget(caption(QStringLiteral("at"), frame), 1, 0);
    service->addWidget(m_text[8], 1, 1, 1, 2);
    service->setColumnStretch(2, 1);
    grid->addWidget(m_combo1, 1, 0, Qt::AlignTop);
    grid->addLayout(service, 1, 1);
    grid->addWidget(m_text[9], 1, 2, Qt::AlignTop);
    grid->addWidget(m_text[10], 1, 4, Qt::AlignTop);

    auto* goods = new QVBoxLayout;
    goods->setSpacing(1);
    goods->addWidget(caption(QStringLiteral("Other Goods or Services:"), frame, Qt::AlignLeft | Qt::AlignVCenter));
    goods->addWidget(m_goods);
    grid->addWidget(m_combo2, 2, 0, Qt::AlignTop);
    grid->addLayout(goods, 2, 1);
    grid->addWidget(m_text[12], 2, 2, Qt::AlignBottom);
    grid->addWidget(m_text[13], 2, 4, Qt::AlignBottom);

    auto* rule = new QFrame(frame);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    grid->addWidget(rule, 3, 0, 1, 5);

    grid->addWidget(caption(QStringLiteral("Sub Total:"), frame), 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("$"), frame), 4, 3);
    grid->addWidget(m_text[14], 4, 4);
    grid->addWidget(caption(QStringLiteral("Less Deposit:"), frame), 5, 1);
    grid->addWidget(m_text[17], 5, 2);
    grid->addWidget(m_text[18], 5, 4);
    grid->addWidget(caption(QStringLiteral("Add Tax"), frame), 6, 1);
    grid->addWidget(m_combo3, 6, 2);
    grid->addWidget(m_text[15], 6, 4);
    auto* total = caption(QStringLiteral("Total Charge ="), frame);
    QFont bold = total->font();
    bold.setBold(true);
    total->setFont(bold);
    m_text[16]->setFont(bold);
    for (int i : {9, 10, 12, 13, 14, 15, 16, 17, 18})
        fitTextBox(m_text[i], widestAmount(), true);
    grid->addWidget(total, 7, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("$"), frame), 7, 3);
    grid->addWidget(m_text[16], 7, 4);
    grid->setColumnStretch(1, 1);
    // Row 8 stays empty and takes any spare height, which keeps the invoice lines at the top.
    grid->setRowStretch(8, 1);

    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(8);
    layout->addWidget(leftBox);
    layout->addLayout(grid, 1);
    return frame;
}

QWidget* InvoiceWindow::buildButtons()
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame3"));
    m_calculator = controls::commandButton(QStringLiteral("cmdCalculator"), QStringLiteral("Calc&ulator"), frame);
    m_edit = controls::commandButton(QStringLiteral("cmdEdit"), QStringLiteral("&Edit"), frame);
    m_cancel = controls::commandButton(QStringLiteral("cmdCancel"), QStringLiteral("C&ancel"), frame);
    m_save = controls::commandButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"), frame);
    m_print = controls::commandButton(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), frame);
    m_help = controls::commandButton(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), frame);
    m_exit = controls::commandButton(QStringLiteral("cmdExit"), QStringLiteral("&Close"), frame);
    // Cancel and Save start disabled; setUpRecords hands them to the RecordSet as its cancel and
    // save commands.
    m_cancel->setEnabled(false);
    m_save->setEnabled(false);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(6, 4, 6, 4);
    for (QPushButton* button : {m_calculator, m_edit, m_cancel, m_save, m_print, m_help, m_exit})
        row->addWidget(button);
    return frame;
}

void InvoiceWindow::bindFields()
{
    const QList<QPair<const char*, const char*>> letterhead{
        {"Label1", "Guide Name"}, {"Label2", "Address"}, {"Label3", "City"},  {"Label4", "State"},
        {"Label5", "ZipCode"},    {"Label6", "Phone"},   {"Label8", "Email"}, {"Label10", "Website"}};
    for (const auto& [name, field] : letterhead)
        m_data1->bind(findChild<QLabel*>(QLatin1String(name)), QLatin1String(field));

    // Text17, "Deposit Amount", is the typed deposit. Text18, "Less Deposit", is the sub-total
    // minus that deposit, written by computeTotals.
    const QList<QPair<QWidget*, const char*>> booking{{m_text[1], "Name"},
                                                      {m_text[2], "Address"},
                                                      {m_text[3], "Address2"},
                                                      {m_text[4], "City"},
                                                      {m_text[5], "State"},
                                                      {m_text[6], "ZipCode"},
                                                      {m_text[20], "Deposit Received"},
                                                      {m_text[19], "Paid By"},
                                                      {m_combo1, "GS Qty"},
                                                      {m_text[7], "Date"},
                                                      {m_text[8], "Lake"},
                                                      {m_text[9], "Total Charge"},
                                                      {m_text[10], "GS Total"},
                                                      {m_combo2, "Goods Qty"},
                                                      {m_goods, "Goods"},
                                                      {m_text[12], "Goods Cost"},
                                                      {m_text[13], "Goods Total"},
                                                      {m_text[14], "Sub Total"},
                                                      {m_text[17], "Deposit Amount"},
                                                      {m_text[18], "Less Deposit"},
                                                      {m_combo3, "Tax Rate"},
                                                      {m_text[15], "Tax"},
                                                      {m_text[16], "Charge Total"}};
    for (const auto& [box, field] : booking)
        m_data2->bind(box, QLatin1String(field));

    // Each table is opened and reported on its own, so a failure on one does not stop the other.
    // The warning carries the table name and its last error.
    for (DataSource* source : {m_data1, m_data2})
        if (!source->open())
            m_services.messages.warning(
                nullptr,
                messageLines({QStringLiteral("The invoice could not read the table \"%1\".").arg(source->table()),
                              source->lastError()}));
}

void InvoiceWindow::setUpRecords()
{
    RecordSetup setup;
    setup.window = this;
    setup.data = m_data2;
    setup.boundBoxes = m_boxes;
    setup.editFocus = m_combo1;
    setup.editCommand = m_edit;
    setup.cancelCommand = m_cancel;
    setup.saveCommand = m_save;
    setup.closeCommand = m_exit;
    // Print is listed as browse-only; print itself also returns at once while the record set is
    // editing.
    setup.browseOnly = {m_print};
    setup.editingNotice = m_notice;
    setup.noun = QStringLiteral("Invoice");
    setup.saved = QStringLiteral("Changes have been Saved.");
    setup.saveFailure = messageLines(
        {QStringLiteral("No Text Box can be Blank."), QStringLiteral("Please enter a Zero or a Dollar Amount.")});
    setup.closeRefusal = QStringLiteral("Please click the Save or Cancel button before exiting.");
    setup.countOnActivation = false;
    setup.bookmarkLastModified = false;
    // A false return from checkAndCompute stops the save. afterWrite runs showSavedRow once the
    // row is written.
    setup.beforeSave = [this] { return checkAndCompute(); };
    setup.afterWrite = [this] { showSavedRow(); };
    m_records = new RecordSet(m_services.messages, std::move(setup), this);
}

std::optional<Currency> InvoiceWindow::addThemUp(Currency a, Currency b)
{
    // An empty result stops computeTotals at the sub-total step.
    return addCurrency(a, b);
}

std::optional<Currency> InvoiceWindow::addThemUp2(Currency a, Currency b)
{
    // An empty result stops computeTotals at its last step, the charge total.
    return addCurrency(a, b);
}

void InvoiceWindow::runActivation()
{
    // Focus goes to Combo1 first. Then only empty boxes get defaults, so values the booking
    // already has are kept. Example: a booking whose Goods Cost is "25" keeps it, while an empty
    // Goods box becomes "None".
    m_combo1->setFocus(Qt::ActiveWindowFocusReason);
    // Given to the boxes of this booking only; written with the row's other changes.
    const QList<QPair<QWidget*, QString>> defaults{{m_text[12], QStringLiteral("0")},
                                                   {m_goods, QStringLiteral("None")},
                                                   {m_combo1, QStringLiteral("1")},
                                                   {m_combo2, QStringLiteral("0")},
                                                   {m_combo3, QStringLiteral("0")}};
    for (const auto& [box, text] : defaults) {
        if (!boxText(box).isEmpty())
            continue;
        // Each kind of box takes its text through its own setter. A combo gets edit text, so the
        // "0" given to Combo3 need not be one of the listed rates.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->setText(text);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            plain->setPlainText(text);
        else if (auto* combo = qobject_cast<QComboBox*>(box))
            combo->setEditText(text);
    }
}

void InvoiceWindow::refuseKey(QWidget* box, const QString& warning)
{
    // The warning comes first and focus then goes back, so the user lands on the box whose key was
    // refused.
    m_services.messages.warning(this, warning);
    box->setFocus(Qt::OtherFocusReason);
}

bool InvoiceWindow::checkAndCompute()
{
    // A typed date is taken, or refused with the box back on its last good date and nothing written.
    for (int i : {7, 20})
        if (!static_cast<DateBox*>(m_text[i])->commit())
            return false;
    // Boxes are checked in this order and only for blankness. The first empty one gets its warning
    // and the focus, and nothing after it is checked. Whether a text is a number is left to
    // computeTotals.
    const QList<QPair<QWidget*, QString>> required{
        {m_combo1, QStringLiteral("Please enter a Quantity for Guide Service.")},
        {m_text[9], QStringLiteral("Please enter a Zero or a Dollar Amount.")},
        {m_combo2, QStringLiteral("Please enter a Zero or a Quantity for Goods or Service.")},
        {m_text[12], QStringLiteral("Please enter a Zero or a Dollar Amount for Goods or Service.")},
        {m_text[17], QStringLiteral("Please enter a Zero or a Deposit Amount.")},
        {m_combo3, messageLines({QStringLiteral("The Tax Rate can not be Blank."),
                                 QStringLiteral("Please enter a Zero or a Percentage.")})}};
    for (const auto& [box, warning] : required) {
        if (boxText(box).isEmpty()) {
            m_services.messages.warning(this, warning);
            box->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // A text that is no number, or a step whose result is not finite, ends here with the general
    // warning. Totals written before the failing step stay in their boxes.
    if (!computeTotals()) {
        warnCannotSave();
        return false;
    }
    // The bookmark is taken before the write, so showSavedRow can return to this booking after the
    // refresh.
    m_savedRow = m_data2->bookmark();
    return true;
}

// The totals in their fixed order; each step reads the boxes as the steps before left them. Stops at the
// first step that fails, with the boxes written so far kept.
bool InvoiceWindow::computeTotals()
{
    QLineEdit* gsTotal = m_text[10];
    QLineEdit* goodsTotal = m_text[13];
    QLineEdit* subTotal = m_text[14];
    QLineEdit* lessDeposit = m_text[18];
    QLineEdit* tax = m_text[15];
    QLineEdit* chargeTotal = m_text[16];

    // Worked example: Cost 150 with quantity 1 gives a guide-service total of 150. Goods cost 20
    // with quantity 2 gives 40, and the sub-total is 190. A deposit of 50 leaves 140. A rate of
    // .05 on the sub-total of 190 gives a tax of 9.5, so the charge total is 140 + 9.5 = 149.5.
    const auto gs = product(m_text[9], m_combo1);
    if (!gs)
        return false;
    writeDouble(gsTotal, *gs);

    const auto goods = product(m_text[12], m_combo2);
    if (!goods)
        return false;
    writeDouble(goodsTotal, *goods);

    // Each step reads back the text just written, so it works on the amount as the box shows it,
    // not on the unformatted double.
    const auto gsAmount = readCurrency(gsTotal->text());
    const auto goodsAmount = readCurrency(goodsTotal->text());
    const auto sub = gsAmount && goodsAmount ? addThemUp(*gsAmount, *goodsAmount) : std::nullopt;
    if (!sub)
        return false;
    writeCurrency(subTotal, *sub);

    const auto subValue = readAmount(subTotal->text());
    const auto deposit = readAmount(m_text[17]->text());
    if (!subValue || !deposit || !std::isfinite(*subValue - *deposit))
        return false;
    writeDouble(lessDeposit, *subValue - *deposit);

    // The tax is taken on the sub-total, before the deposit is subtracted.
    const auto taxed = product(subTotal, m_combo3);
    if (!taxed)
        return false;
    writeDouble(tax, *taxed);

    // The charge total is the after-deposit amount plus the tax, both read back from their boxes.
    const auto lessAmount = readCurrency(lessDeposit->text());
    const auto taxAmount = readCurrency(tax->text());
    const auto total = lessAmount && taxAmount ? addThemUp2(*lessAmount, *taxAmount) : std::nullopt;
    if (!total)
        return false;
    writeCurrency(chargeTotal, *total);
    return true;
}

void InvoiceWindow::warnCannotSave()
{
    m_services.messages.warning(this, messageLines({QStringLiteral("No Text Box can be Blank."),
                                                    QStringLiteral("Please enter a Zero or a Dollar Amount.")}));
}

// After the write: the table read afresh and the invoiced booking shown again with its stored values.
void InvoiceWindow::showSavedRow()
{
    // A failed refresh and a failed return to the saved bookmark both give the same warning as a
    // failed save.
    if (!m_data2->refresh() || !m_data2->setBookmark(m_savedRow))
        warnCannotSave();
}

void InvoiceWindow::print()
{
    if (m_records->isEditing())
        return;
    const Bookmark row = m_data2->bookmark();
    // A missing report service and a zero bookmark are refused with the same warning, before
    // anything is written.
    if (!m_services.report || row == 0) {
        m_services.messages.warning(this, QStringLiteral("The invoice could not be printed."));
        return;
    }
    // The template reads the file: the defaults shown in the boxes are printed too.
    if (!m_data2->writeChangedBoxes()) {
        m_services.messages.warning(
            this, messageLines({QStringLiteral("The invoice could not be printed."), m_data2->lastError()}));
        return;
    }
    // The report is printed for the bookmark of the row shown.
    controls::printReport(m_services, QStringLiteral("invoice.rpt"), row);
}

void InvoiceWindow::showHelp()
{
    controls::showHelp(m_services, 3300, this);
}

void InvoiceWindow::startCalc()
{
    // If startCalculator returns false, the user gets a warning and nothing else changes.
    if (!startCalculator(m_services.shell))
        m_services.messages.warning(this, QStringLiteral("Can not find the Calculator."));
}

bool InvoiceWindow::showBooking(Bookmark booking)
{
    // While Data2 holds a pending row it is not moved, and the call reports success. Otherwise the
    // result is whether the bookmark could be set. Example: with an unsaved edit,
    // showBooking(other) returns true and the invoice keeps showing the edited row.
    return m_data2->isPending() || m_data2->setBookmark(booking);
}

void InvoiceWindow::closeEvent(QCloseEvent* event)
{
    // The close box while editing is refused by the record set before it gets here.
    event->accept();
    // Every close that reaches here is accepted and then hands back to showMainWindow.
    showMainWindow();
}

void InvoiceWindow::showMainWindow()
{
    // Only a main window still loaded: nothing is opened anew while the program ends.
    m_services.windows.showMainIfLoaded();
}

QWidget* makeInvoice(Services& services)
{
    return new InvoiceWindow(services);
}

} // namespace quorvik
