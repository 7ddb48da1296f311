#pragma once

#include "app/windownames.h"
#include "data/amounttext.h"
#include "data/datasource.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvik {

struct Services;
class DateBox;
class RecordSet;

// frmInvoice: the invoice of one booking, with the service details as its letterhead. Edit, Save and Cancel
// only; Save checks the amounts, works out every total and writes the row. The main window stays hidden
// while it is open and is shown again when it closes.
class InvoiceWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kInvoice;

    explicit InvoiceWindow(Services& services, QWidget* parent = nullptr);
    ~InvoiceWindow() override;

    // AddThemUp and AddThemUp2: the sum of two currency amounts; nothing when it lies outside the range.
    static std::optional<Currency> addThemUp(Currency a, Currency b);
    static std::optional<Currency> addThemUp2(Currency a, Currency b);

    RecordSet* records() const { return m_records; }
    DataSource* data() const { return m_data2; }
    // The main window's opener: a window with no row pending moves to that booking. False when it could
    // not, with data() saying why.
    bool showBooking(Bookmark booking);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Data1 on Guide Info, Data2 on Booking.
    void createDataSources(Services& services);
    // The letterhead over the Bill To frame, the invoice lines and the buttons.
    void createLayout();
    // The Bill To boxes, the invoice lines, the payment boxes, then the buttons.
    void applyTabOrder();
    QWidget* buildLetterhead();
    DateBox* dateBox(QWidget* parent);
    QWidget* buildBillTo();
    QWidget* buildInvoiceLines();
    QWidget* buildButtons();
    void bindFields();
    void setUpRecords();
    // The boxes that take numbers only warn at any other key.
    void filterNumberKeys();
    // Calculator, Print and Help.
    void connectCommands();
    // Each activation runs the window's activation steps.
    void watchActivation(Services& services);

    void runActivation();
    void refuseKey(QWidget* box, const QString& warning);
    bool checkAndCompute();
    bool computeTotals();
    void showSavedRow();
    void warnCannotSave();
    void print();
    void showHelp();
    void startCalc();
    void showMainWindow();

    Services& m_services;
    DataSource* m_data1 = nullptr; // Guide Info
    DataSource* m_data2 = nullptr; // Booking
    RecordSet* m_records = nullptr;
    Bookmark m_savedRow = 0;

    QList<QWidget*> m_boxes; // every text box and drop-down, in tab order
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QComboBox* m_combo3 = nullptr;
    QLineEdit* m_text[21] = {}; // Text1..Text20 (Text11 is the multi-line goods box)
    QPlainTextEdit* m_goods = nullptr;
    QLabel* m_notice = nullptr; // Label34

    QPushButton* m_calculator = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_exit = nullptr;
};

} // namespace quorvik
