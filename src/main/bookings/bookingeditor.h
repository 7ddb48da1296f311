#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QDate>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvik {

struct Services;
class DataCombo;
class DateBox;
class PressSwallower;

// frmBooking: adds a row to Booking or changes one. It opens already adding or editing, as its opener
// hands over; Save writes the row and closes, Cancel drops it and closes.
class BookingEditor final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kBooking;

    explicit BookingEditor(Services& services, QWidget* parent = nullptr);
    ~BookingEditor() override;

    DataSource* data() const { return m_data1; }

    // The openers' steps. Both do nothing and return false while a row is already pending, so nothing typed
    // is lost when an opener is used again.
    // AddNew, then both date pickers set to the day.
    bool startNew(const QDate& day);
    // Caption "Editing this Booking", the row made current by its bookmark, then Edit.
    bool startEdit(Bookmark bookmark);
    // The caption alone, which the main window gives before it stores what was typed there.
    void markEditing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();
    void cancel();
    void showHelp();

    void refuseKey(QComboBox* box);
    void leaveMoneyBox(QComboBox* box, Qt::FocusReason reason);
    void computeBalance(Qt::FocusReason reason);
    void paintMoneyBox(QComboBox* box, const QColor& colour);
    void swallowNextPress();
    QComboBox* moneyBoxOf(QObject* watched) const;
    bool leavesBox(QComboBox* box) const;
    bool finishFocusedBox();

    Services& m_services;
    DataSource* m_data1 = nullptr;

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
