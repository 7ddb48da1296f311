/*
 * Builds and runs the booking editor: a row editor on the Booking table, with client, trip and
 * payment controls bound to its fields and drop-downs fed by five reference tables. The
 * constructor's order matters: the controls are made, laid out and put in tab order, then the
 * sources are made and opened, the fields are bound and the booking source is opened, and only
 * after that are the boxes sized to their loaded entries and the money boxes watched. An event
 * filter then checks each money box when the focus leaves it and computes Balance Due when the
 * focus enters that box. While a check runs, an m_busy flag keeps the focus moves of its messages
 * from starting the checks again. checkBeforeSave runs the money, date and name checks again
 * before a save.
 */
#include "main/bookings/bookingeditor.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "data/amounttext.h"
#include "data/datacombo.h"
#include "data/datebox.h"
#include "data/keyfilter.h"
#include "data/statecodes.h"
#include "main/mainwindow/mainwindow.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace quorvik {

namespace {

// Yellow marks a money box that was refused or left empty; white restores it once it holds text.
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* textBox(const char* name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPlainTextEdit* notesBox(const char* name, QWidget* parent)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    // Tab moves on to the next control instead of typing a tab, so the tab order set later also
    // runs through the notes boxes.
    box->setTabChangesFocus(true);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return box;
}

DataCombo* tableCombo(const char* name, QWidget* parent)
{
    auto* combo = new DataCombo(parent);
    combo->setObjectName(QLatin1String(name));
    controls::makeTypeable(combo);
    return combo;
}

// A reference table that feeds a drop-down.
DataSource* rowSource(Services& services, const char* name, const QString& table, QObject* parent)
{
    // Parented to the given object, so the source is deleted along with the window.
    auto* source = new DataSource(services.database, table, parent);
    source->setObjectName(QLatin1String(name));
    return source;
}

} // namespace

// Eats the next mouse press of the program once armed; disarms itself when none follows at once.
class PressSwallower final : public QObject
{
public:
    using QObject::QObject;
    // A second arm while already armed does nothing. The filter watches the whole application, and
    // the zero-time timer disarms it on the next pass of the event loop, so only a press
    // dispatched before then (such as the one whose focus change led here) is eaten.
    void arm()
    {
        if (m_armed)
            return;
        m_armed = true;
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { disarm(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning true keeps the press from its widget; the filter removes itself at once so
        // later presses pass.
        if (m_armed && event->type() == QEvent::MouseButtonPress) {
            disarm();
            return true;
        }
        return false;
    }

private:
    void disarm()
    {
        // Guarded, so the timer that fires after a press has already disarmed the filter does
        // nothing.
        if (!m_armed)
            return;
        m_armed = false;
        qApp->removeEventFilter(this);
    }
    bool m_armed = false;
};

BookingEditor::BookingEditor(Services& services, QWidget* parent)
    : RowEditor(services, QStringLiteral("The booking"), &MainWindow::refreshBookings, parent)
{
    controls::nameWindow(this, QLatin1String(kWindowName), QStringLiteral("Add a new Booking"));

    Parts p;
    createClientFrame(p);
    createTripFrame(services, p);
    createPaymentFrame(services, p);
    createButtons(p);
    createLayout(p);
    applyTabOrder(p);
    const auto [data2, data3, data4, data5, data6] = makeDataSources(services);
    openRowSources(p, data2, data3, data4, data5, data6);
    bindFields(p);
    m_data1->open();
    fitBoxes(p);
    watchMoneyBoxes();
    connectCommands(p);

    controls::placeCentred(this, 8160, 6255);
}

void BookingEditor::createClientFrame(Parts& p)
{
    // Client Information
    p.client = new QGroupBox(QStringLiteral("Client Information"), this);
    p.client->setObjectName(QStringLiteral("Frame1"));
    auto* clientGrid = new QGridLayout(p.client);
    clientGrid->setVerticalSpacing(3);
    clientGrid->setContentsMargins(6, 4, 6, 4);
    m_name = textBox("Text2", p.client);
    p.address = textBox("Text3", p.client);
    p.address2 = textBox("Text4", p.client);
    p.city = textBox("Text5", p.client);
    m_state = new QComboBox(p.client);
    m_state->setObjectName(QStringLiteral("cmbState"));
    controls::makeTypeable(m_state);
    m_state->setMaxVisibleItems(15);
    p.zip = textBox("Text6", p.client);
    p.home = textBox("Text7", p.client);
    p.work = textBox("Text13", p.client);
    p.mobile = textBox("Text14", p.client);
    p.email = textBox("Text8", p.client);
    p.lodging = textBox("Text9", p.client);
    p.notes = notesBox("Text1", p.client);
    const QList<QPair<QString, QWidget*>> clientRows{
        {QStringLiteral("Full Name:"), m_name},   {QStringLiteral("Address:"), p.address},
        {QStringLiteral("Address:"), p.address2}, {QStringLiteral("City:"), p.city},
        {QStringLiteral("State:"), m_state},      {QStringLiteral("Zip Code:"), p.zip},
        {QStringLiteral("Home #:"), p.home},      {QStringLiteral("Work #:"), p.work},
        {QStringLiteral("Mobile #:"), p.mobile},  {QStringLiteral("Email:"), p.email},
        {QStringLiteral("Lodging:"), p.lodging},  {QStringLiteral("Trip Notes:"), p.notes}};
    for (int row = 0; row < clientRows.size(); ++row) {
        auto* label = fieldLabel(clientRows[row].first, p.client);
        label->setBuddy(clientRows[row].second);
        // The last row, Trip Notes, holds the tall notes box, so its label sits at the box's top;
        // that row alone takes the spare height.
        if (row == clientRows.size() - 1)
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        clientGrid->addWidget(label, row, 0);
        clientGrid->addWidget(clientRows[row].second, row, 1);
    }
    // The width fits the widest of the codes and WW, and the left alignment keeps the box from
    // stretching across its column.
    m_state->setFixedWidth(comboWidth(m_state, QStringList(stateCodes()) << QStringLiteral("WW")));
    clientGrid->setAlignment(m_state, Qt::AlignLeft);
    clientGrid->setRowStretch(clientRows.size() - 1, 1);
}

void BookingEditor::createTripFrame(Services& services, Parts& p)
{
    // Trip Information
    p.trip = new QGroupBox(QStringLiteral("Trip Information"), this);
    p.trip->setObjectName(QStringLiteral("Frame2"));
    auto* tripGrid = new QGridLayout(p.trip);
    tripGrid->setVerticalSpacing(3);
    tripGrid->setContentsMargins(6, 4, 6, 4);
    m_tripDate = controls::dateBox(services.messages, QStringLiteral("DTPicker1"), p.trip);
    p.type = tableCombo("DBCombo4", p.trip);
    p.lake = tableCombo("DBCombo1", p.trip);
    p.meetAt = tableCombo("DBCombo2", p.trip);
    const QList<QPair<QString, QWidget*>> tripRows{{QStringLiteral("Trip Date:"), m_tripDate},
                                                   {QStringLiteral("Type:"), p.type},
                                                   {QStringLiteral("Fishing at:"), p.lake},
                                                   {QStringLiteral("Meet at:"), p.meetAt}};
    for (int row = 0; row < tripRows.size(); ++row) {
        tripGrid->addWidget(fieldLabel(tripRows[row].first, p.trip), row, 0);
        tripGrid->addWidget(tripRows[row].second, row, 1);
    }
    // Column 1 takes the spare width, so the date box and the lists widen with the frame.
    tripGrid->setColumnStretch(1, 1);
}

void BookingEditor::createPaymentFrame(Services& services, Parts& p)
{
    // Payment Information
    p.payment = new QGroupBox(QStringLiteral("Payment Information"), this);
    p.payment->setObjectName(QStringLiteral("Frame3"));
    auto* payGrid = new QGridLayout(p.payment);
    payGrid->setVerticalSpacing(3);
    payGrid->setContentsMargins(6, 4, 6, 4);
    payGrid->setHorizontalSpacing(4);
    m_totalCharge = tableCombo("DBCombo3", p.payment);
    m_deposit = tableCombo("DBCombo5", p.payment);
    m_balance = textBox("Text12", p.payment);
    p.paidBy = new QComboBox(p.payment);
    p.paidBy->setObjectName(QStringLiteral("Combo2"));
    controls::makeTypeable(p.paidBy);
    p.paidBy->addItems({QStringLiteral("Cash"), QStringLiteral("Check"), QStringLiteral("Money Order"),
                        QStringLiteral("Credit Card")});
    m_depositDate = controls::dateBox(services.messages, QStringLiteral("DTPicker2"), p.payment);
    p.remarks = notesBox("Text11", p.payment);
    // dollar puts a $ label in column 1; rows without it leave that column empty, and every box
    // sits in column 2 so that all the boxes line up.
    struct PayRow
    {
        QString label;
        QWidget* box;
        bool dollar;
    };
    const QList<PayRow> payRows{{QStringLiteral("Total Charge:"), m_totalCharge, true},
                                {QStringLiteral("Deposit Amount:"), m_deposit, true},
                                {QStringLiteral("Balance Due:"), m_balance, true},
                                {QStringLiteral("Paid By:"), p.paidBy, false},
                                {QStringLiteral("Deposit Received:"), m_depositDate, false},
                                {QStringLiteral("Remarks:"), p.remarks, false}};
    for (int row = 0; row < payRows.size(); ++row) {
        auto* label = fieldLabel(payRows[row].label, p.payment);
        if (payRows[row].box == p.remarks)
            label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        payGrid->addWidget(label, row, 0);
        if (payRows[row].dollar)
            payGrid->addWidget(new QLabel(QStringLiteral("$"), p.payment), row, 1);
        payGrid->addWidget(payRows[row].box, row, 2);
    }
    payGrid->setColumnStretch(2, 1);
    // Remarks, the last row, takes the spare height.
    payGrid->setRowStretch(payRows.size() - 1, 1);
}

void BookingEditor::createButtons(Parts& p)
{
    p.help = controls::commandButton(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this, true);
    p.cancelButton = controls::commandButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this, true);
    // Kept because leavesBox does not count a move to Cancel as leaving a money box; both date
    // boxes are also given it through setWayOut.
    m_cancel = p.cancelButton;
    m_tripDate->setWayOut(p.cancelButton);
    m_depositDate->setWayOut(p.cancelButton);
    p.ok = controls::commandButton(QStringLiteral("cmdOK"), QStringLiteral("&Save"), this, true);
}

void BookingEditor::createLayout(const Parts& p)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(p.help);
    buttons->addWidget(p.cancelButton);
    buttons->addWidget(p.ok);
    auto* right = new QVBoxLayout;
    right->addWidget(p.trip);
    right->addWidget(p.payment, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(p.client, 1);
    layout->addLayout(right, 1);
}

void BookingEditor::applyTabOrder(const Parts& p)
{
    const QList<QWidget*> tabOrder{
        m_name,    p.address, p.address2,    p.city,     m_state, p.zip,          p.home,   p.work,        p.mobile,
        p.email,   p.lodging, p.notes,       m_tripDate, p.type,  p.lake,         p.meetAt, m_totalCharge, m_deposit,
        m_balance, p.paidBy,  m_depositDate, p.remarks,  p.help,  p.cancelButton, p.ok};
    // Help, Cancel and Save come after every field, in their order on screen.
    RowEditor::applyTabOrder(tabOrder);
}

std::array<DataSource*, 5> BookingEditor::makeDataSources(Services& services)
{
    // Load: the state codes. Then the data sources open.
    m_state->addItems(stateCodes());

    createDataSource(QStringLiteral("Booking"));
    auto* data2 = rowSource(services, "Data2", QStringLiteral("Lakes Fished"), this);
    auto* data3 = rowSource(services, "Data3", QStringLiteral("Marinas"), this);
    auto* data4 = rowSource(services, "Data4", QStringLiteral("Trip Rates"), this);
    auto* data5 = rowSource(services, "Data5", QStringLiteral("Trip Type"), this);
    auto* data6 = rowSource(services, "Data6", QStringLiteral("Deposits"), this);
    return {data2, data3, data4, data5, data6};
}

void BookingEditor::openRowSources(const Parts& p, DataSource* data2, DataSource* data3, DataSource* data4,
                                   DataSource* data5, DataSource* data6)
{
    p.lake->setInitialText(QStringLiteral("Select Lake or River"));
    p.meetAt->setInitialText(QStringLiteral("Select location"));
    for (DataSource* source : {data2, data3, data4, data5, data6})
        source->open();
    p.lake->setRowSource(data2, QStringLiteral("Lake"));
    p.meetAt->setRowSource(data3, QStringLiteral("Ramps"));
    m_totalCharge->setRowSource(data4, QStringLiteral("Trip Rates"), QStringLiteral("Trip Rates"));
    p.type->setRowSource(data5, QStringLiteral("Trip Type"));
    m_deposit->setRowSource(data6, QStringLiteral("Deposits"));
}

void BookingEditor::bindFields(const Parts& p)
{
    const QList<QPair<QWidget*, QString>> bound{{m_name, QStringLiteral("Name")},
                                                {p.address, QStringLiteral("Address")},
                                                {p.address2, QStringLiteral("Address2")},
                                                {p.city, QStringLiteral("City")},
                                                {m_state, QStringLiteral("State")},
                                                {p.zip, QStringLiteral("ZipCode")},
                                                {p.home, QStringLiteral("Telephone")},
                                                {p.work, QStringLiteral("Work Phone")},
                                                {p.mobile, QStringLiteral("Cell Phone")},
                                                {p.email, QStringLiteral("Email")},
                                                {p.lodging, QStringLiteral("Lodging")},
                                                {p.notes, QStringLiteral("Notes")},
                                                {m_tripDate, QStringLiteral("Date")},
                                                {p.type, QStringLiteral("Type")},
                                                {p.lake, QStringLiteral("Lake")},
                                                {p.meetAt, QStringLiteral("Meet At")},
                                                {m_totalCharge, QStringLiteral("Total Charge")},
                                                {m_deposit, QStringLiteral("Deposit Amount")},
                                                {m_balance, QStringLiteral("Balance Due")},
                                                {p.paidBy, QStringLiteral("Paid By")},
                                                {m_depositDate, QStringLiteral("Deposit Received")},
                                                {p.remarks, QStringLiteral("Billing Notes")}};
    for (const auto& [control, field] : bound)
        m_data1->bind(control, field);
}

void BookingEditor::fitBoxes(const Parts& p)
{
    // Every entry of the lists shows whole, and the money boxes twelve digits and cents.
    for (QComboBox* combo : {static_cast<QComboBox*>(p.type), static_cast<QComboBox*>(p.lake),
                             static_cast<QComboBox*>(p.meetAt), p.paidBy})
        fitComboToEntries(combo);
    for (QComboBox* combo : {static_cast<QComboBox*>(m_totalCharge), static_cast<QComboBox*>(m_deposit)})
        fitComboToEntries(combo, {widestAmount()});
    fitTextBox(m_balance, widestAmount());
}

void BookingEditor::watchMoneyBoxes()
{
    // The money boxes and Balance Due. Keys reach an editable combo box itself when it has the focus and
    // its line edit when sent there directly; both are watched.
    for (QComboBox* box : {static_cast<QComboBox*>(m_totalCharge), static_cast<QComboBox*>(m_deposit)}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
        // Each box gets its own callback, so a refusal shows that box's message and resets that
        // box.
        filterKeys(box, [this, box] { refuseKey(box); });
    }
    // Balance Due is watched only for the focus entering it, which is when the balance is
    // computed.
    m_balance->installEventFilter(this);
}

void BookingEditor::connectCommands(const Parts& p)
{
    RowEditor::connectCommands(p.cancelButton, p.ok);
    connect(p.help, &QPushButton::clicked, this, &BookingEditor::showHelp);
}

BookingEditor::~BookingEditor() = default;

bool BookingEditor::startNew(const QDate& day)
{
    // When the base startNew refuses, the dates are left untouched.
    if (!RowEditor::startNew())
        return false;
    m_tripDate->setDate(day);
    m_depositDate->setDate(day);
    return true;
}

void BookingEditor::markEditing()
{
    setWindowTitle(QStringLiteral("Editing this Booking"));
}

// Events come to either the combo box or its line edit, so both map to the box; any other object,
// or null, gives null.
QComboBox* BookingEditor::moneyBoxOf(QObject* watched) const
{
    if (!watched)
        return nullptr;
    for (QComboBox* box : {static_cast<QComboBox*>(m_totalCharge), static_cast<QComboBox*>(m_deposit)})
        if (watched == box || watched == box->lineEdit())
            return box;
    return nullptr;
}

bool BookingEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (QComboBox* box = moneyBoxOf(watched)) {
        // Only the combo's own FocusOut counts; its line edit's FocusOut is ignored. m_busy is
        // true while a warning or refusal is handled, so the focus moves those cause are not
        // checked again.
        if (event->type() == QEvent::FocusOut && watched == box && !m_busy) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Focus lost because the window was deactivated or a popup opened (the box's own list,
            // for one) does not leave the box.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && leavesBox(box))
                leaveMoneyBox(box, reason);
        }
        // Events on the money boxes are never eaten; they still reach the box after the checks.
        return false;
    }
    if (watched == m_balance && event->type() == QEvent::FocusIn && !m_busy) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The balance is computed when Balance Due gains the focus by tab, click or code, but not
        // when the window is only reactivated or a popup closes.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            computeBalance(reason);
    }
    return false;
}

// Whether the focus, which has just gone from a money box, went to another control of this window. Its own
// drop-down list, another window and no window at all do not leave the box; nor does Cancel, the way out.
bool BookingEditor::leavesBox(QComboBox* box) const
{
    QWidget* to = QApplication::focusWidget();
    if (!to || to->window() != this)
        return false;
    // A move into a child of the box, such as its line edit, stays inside it.
    return to != box && !box->isAncestorOf(to) && to != m_cancel;
}

// The money box that has the focus is finished as leaving it would finish it. False when it was empty:
// its warning was shown and the focus stays in it.
bool BookingEditor::finishFocusedBox()
{
    QComboBox* box = moneyBoxOf(QApplication::focusWidget());
    // With no money box focused, or a check already under way, there is nothing to finish and
    // saving may go on.
    if (!box || m_busy)
        return true;
    // Emptiness is read before leaveMoneyBox, which puts 0 into an empty box; read afterwards, the
    // box would never be empty.
    const bool empty = box->currentText().isEmpty();
    leaveMoneyBox(box, Qt::OtherFocusReason);
    return !empty;
}

void BookingEditor::paintMoneyBox(QComboBox* box, const QColor& colour)
{
    // The colour goes on the line edit, where the text is typed, and on the combo box as well.
    QPalette palette = box->lineEdit()->palette();
    palette.setColor(QPalette::Base, colour);
    box->lineEdit()->setPalette(palette);
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::Base, colour);
    box->setPalette(boxPalette);
}

// The focus change that showed a message came from a mouse press: that press is not passed on, so the
// clicked control is neither pressed nor focused behind the message.
void BookingEditor::swallowNextPress()
{
    if (!m_swallower)
        m_swallower = new PressSwallower(this);
    m_swallower->arm();
}

void BookingEditor::refuseKey(QComboBox* box)
{
    // m_busy is true for this call only and gets its old value back on return, so the focus moves
    // below do not start eventFilter's checks.
    QScopedValueRollback busy(m_busy, true);
    m_services.messages.warning(this, box == m_totalCharge
                                          ? QStringLiteral("Please enter the Total Charge in a Dollar Amount.")
                                          : QStringLiteral("Please enter the Deposit Received in a Dollar Amount."));
    // The focus returns to the box before it is painted yellow and reset to 0, so the user types
    // there next.
    box->setFocus(Qt::OtherFocusReason);
    paintMoneyBox(box, kYellow);
    box->setEditText(QStringLiteral("0"));
}

void BookingEditor::leaveMoneyBox(QComboBox* box, Qt::FocusReason reason)
{
    QScopedValueRollback busy(m_busy, true);
    const QString text = box->currentText();
    // Any text passes, numeric or not; the box turns white, and amountText's form replaces the
    // text only when the two differ.
    if (!text.isEmpty()) {
        paintMoneyBox(box, kWhite);
        // A text with a slash, such as 3/4, is left as typed.
        if (!text.contains(QLatin1Char('/'))) {
            const QString amount = amountText(text);
            if (amount != text)
                box->setEditText(amount);
        }
        return;
    }
    // An empty box warns, turns yellow, gets 0 and takes the focus back, so the focus does not
    // move on while the box is blank.
    m_services.messages.warning(this, box == m_totalCharge ? QStringLiteral("Please enter the cost for the Trip")
                                                           : QStringLiteral("Please enter a Deposit amount."));
    paintMoneyBox(box, kYellow);
    box->setEditText(QStringLiteral("0"));
    box->setFocus(Qt::OtherFocusReason);
    // Only a leave caused by the mouse has a press to swallow.
    if (reason == Qt::MouseFocusReason)
        swallowNextPress();
}

void BookingEditor::computeBalance(Qt::FocusReason reason)
{
    QScopedValueRollback busy(m_busy, true);
    const auto total = readAmount(m_totalCharge->currentText());
    const auto deposit = readAmount(m_deposit->currentText());
    // Both amounts must be read by readAmount, or the balance fails. Example: a total of 150 and a
    // deposit of 50 give 100. A result that is not finite is refused just as a blank box is.
    const double balance = total && deposit ? *total - *deposit : 0.0;
    if (total && deposit && std::isfinite(balance)) {
        m_balance->setText(plainNumber(balance));
        // The balance is written by plainNumber and then rewritten in amountText's form, which is
        // what the box shows in the end.
        m_balance->setText(amountText(m_balance->text()));
        return;
    }
    m_services.messages.stop(
        this, messageLines({QStringLiteral("Make sure that a price is entered in the Total Charge or Deposit Amount "
                                           "boxes."),
                            QStringLiteral("They cannot be blank.")}));
    // Whichever box was at fault, Total Charge is the one painted yellow and given the focus.
    paintMoneyBox(m_totalCharge, kYellow);
    m_totalCharge->setFocus(Qt::OtherFocusReason);
    if (reason == Qt::MouseFocusReason)
        swallowNextPress();
}

bool BookingEditor::checkBeforeSave()
{
    // However Save is given (click, access key, Enter), the box being typed into is finished first.
    if (!finishFocusedBox())
        return false;
    // A typed date is taken, or refused with the box back on its last good date.
    for (DateBox* date : {m_tripDate, m_depositDate})
        if (!date->commit())
            return false;
    // The name is checked last, after the money box and the dates; when it is empty, a warning
    // shows and the focus goes back to it.
    if (m_name->text().isEmpty()) {
        m_services.messages.warning(this, QStringLiteral("Please enter a client name or press Cancel to exit."));
        m_name->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

void BookingEditor::showHelp()
{
    controls::showHelp(m_services, 400, this);
}

QWidget* makeBookingEditor(Services& services)
{
    // The editor has no parent; the caller owns it.
    return new BookingEditor(services);
}

} // namespace quorvik
