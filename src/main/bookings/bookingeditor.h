#pragma once

#include "app/windownames.h"
#include "main/bookings/roweditor.h"

#include <QDate>

#include <array>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvik {

struct Services;
class DataCombo;
class DateBox;
class PressSwallower;

// frmBooking: adds a row to Booking or changes one. It opens already adding or editing, as its opener
// hands over; Save writes the row and closes, Cancel drops it and closes.
class BookingEditor final : public RowEditor
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kBooking;

    explicit BookingEditor(Services& services, QWidget* parent = nullptr);
    ~BookingEditor() override;

    // The openers' steps. Both do nothing and return false while a row is already pending, so nothing typed
    // is lost when an opener is used again.
    // AddNew, then both date pickers set to the day.
    bool startNew(const QDate& day);
    // startEdit: caption "Editing this Booking", the row made current by its bookmark, then Edit.
    using RowEditor::startEdit;
    // The caption alone, which the main window gives before it stores what was typed there.
    void markEditing() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frames, boxes and buttons that more than one step below reaches.
    struct Parts
    {
        QGroupBox* client = nullptr;
        QGroupBox* trip = nullptr;
        QGroupBox* payment = nullptr;
        QLineEdit* address = nullptr;        // Text3
        QLineEdit* address2 = nullptr;       // Text4
        QLineEdit* city = nullptr;           // Text5
        QLineEdit* zip = nullptr;            // Text6
        QLineEdit* home = nullptr;           // Text7
        QLineEdit* work = nullptr;           // Text13
        QLineEdit* mobile = nullptr;         // Text14
        QLineEdit* email = nullptr;          // Text8
        QLineEdit* lodging = nullptr;        // Text9
        QPlainTextEdit* notes = nullptr;     // Text1
        DataCombo* type = nullptr;           // DBCombo4
        DataCombo* lake = nullptr;           // DBCombo1
        DataCombo* meetAt = nullptr;         // DBCombo2
        QComboBox* paidBy = nullptr;         // Combo2
        QPlainTextEdit* remarks = nullptr;   // Text11
        QPushButton* help = nullptr;         // cmdHelp
        QPushButton* cancelButton = nullptr; // cmdCancel
        QPushButton* ok = nullptr;           // cmdOK
    };

    // The Client Information frame: name, address, state, phones, email, lodging and trip notes.
    void createClientFrame(Parts& p);
    // The Trip Information frame: trip date, type, lake and meeting place.
    void createTripFrame(Services& services, Parts& p);
    // The Payment Information frame: the money boxes, Balance Due, Paid By, the deposit date and Remarks.
    void createPaymentFrame(Services& services, Parts& p);
    // Help, Cancel (the date boxes' way out) and Save.
    void createButtons(Parts& p);
    // The client frame beside the trip and payment frames over the buttons.
    void createLayout(const Parts& p);
    // Tab runs through the boxes of the three frames, Help, Cancel and Save in that order.
    void applyTabOrder(const Parts& p);
    // The state codes, then Data1 and the five reference tables; returns the reference tables.
    std::array<DataSource*, 5> makeDataSources(Services& services);
    // The reference tables opened and given to their drop-down boxes.
    void openRowSources(const Parts& p, DataSource* data2, DataSource* data3, DataSource* data4, DataSource* data5,
                        DataSource* data6);
    // Every box bound to its field of Booking.
    void bindFields(const Parts& p);
    // The lists and the money boxes sized to what they show.
    void fitBoxes(const Parts& p);
    // The money boxes and Balance Due watched for focus changes and refused keys.
    void watchMoneyBoxes();
    // Save, Cancel and Help.
    void connectCommands(const Parts& p);

    // Save first finishes the money box being typed into, takes the typed dates and wants a client name.
    bool checkBeforeSave() override;
    void showHelp();

    void refuseKey(QComboBox* box);
    void leaveMoneyBox(QComboBox* box, Qt::FocusReason reason);
    void computeBalance(Qt::FocusReason reason);
    void paintMoneyBox(QComboBox* box, const QColor& colour);
    void swallowNextPress();
    QComboBox* moneyBoxOf(QObject* watched) const;
    bool leavesBox(QComboBox* box) const;
    bool finishFocusedBox();

    QLineEdit* m_name = nullptr;        // Text2
    QLineEdit* m_balance = nullptr;     // Text12
    QComboBox* m_state = nullptr;       // cmbState
    DataCombo* m_totalCharge = nullptr; // DBCombo3
    DataCombo* m_deposit = nullptr;     // DBCombo5
    DateBox* m_tripDate = nullptr;      // DTPicker1
    DateBox* m_depositDate = nullptr;   // DTPicker2
    QPushButton* m_cancel = nullptr;    // cmdCancel

    // Set while a handler of the money boxes or of Balance Due runs: the focus changes it makes itself
    // (and those of its message box) start no second handler.
    bool m_busy = false;
    // Keeps the mouse press whose focus change showed a message from reaching the clicked control.
    PressSwallower* m_swallower = nullptr;
};

} // namespace quorvik
