#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace quorvik {

struct Services;
class DataList;
class FlexGrid;
class HelpDialog;
class KeyedToolbar;
class ReportComponent;

// The window the program starts on: the Schedule, Bookings and Contacts views over DatBookings and
// DatContacts, the menus and the toolbar that open every other window, and the backup question at close.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kMain;

    enum class View { Schedule, Bookings, Contacts };

    explicit MainWindow(Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    View view() const;

    // What runs each time the window becomes active: today's date, the three counts and the widths of the
    // schedule grid's first five columns.
    void runActivation();

    // A toolbar button by its position, 1 to 15, separators counted.
    QAction* toolbarButton(int position) const;

    // What an editor's Save asks of this window: Refresh on DatBookings; Refresh on DatContacts and the
    // contact count written anew.
    void refreshBookings();
    void refreshContacts();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout
    // DatBookings on Booking, DatContacts on Phone.
    void createDataSources(Services& services);
    void buildMenus();
    void buildToolbar();
    // The schedule with the two panes over it, and the footer.
    void createCentralArea();
    // The help dialog and the report component, handed to the services.
    void installHelpAndReports(Services& services);
    // Opens the two data sources, warning when one cannot, and sets the grid and lists on them.
    void openSources(Services& services);
    // The Schedule view: both panes hidden, its toolbar button down.
    void showSchedule();
    QWidget* buildSchedule();
    QWidget* buildBookingsPane();
    QWidget* buildContactsPane();
    QWidget* buildFooter();
    QWidget* buildTripTab();
    QWidget* buildCustomerTab();
    QLabel* boundLabel(DataSource* source, const QString& field, const QString& name);

    // Menus and toolbar
    void onToolbarClick(const QString& key);
    void chooseViewFromMenu(View view);
    void showView(View view);
    void showOtherWindow(const QString& name);
    void showAndHideMain(const QString& name);
    void showHelp();

    // Commands of the views
    void addContact();
    void editContact();
    void deleteContact();
    void emailContact();
    void addBooking();
    void editBooking();
    void addTripResults();
    void deleteBooking();
    void viewPictures();
    void showInvoice();
    void emailCustomer();
    // The sorts run off the window's thread; sortDone() hears how each ended.
    void sortByDate();
    void sortByLake();
    void sortDone(bool dateSort, int result, bool superseded);
    void printReport(const QString& templateName, Bookmark selectedRow = 0);

    void sendEmail(const QString& address, const QString& name);
    template <typename Editor> Editor* openEditor();
    template <typename Window> Window* loadPositioned();
    void warnFailure(const QString& what, const DataSource* source);
    void dropWindow(QWidget* window, const QString& what, const DataSource* source);
    // Makes a list's row current; when that fails, says why and puts the highlight back on the current row.
    void makeCurrent(DataSource* source, DataList* list, Bookmark bookmark, const QString& what);
    // Writes what was typed into the boxes of a data source now; a failure is told.
    void storeTypedText(DataSource* source);
    void writeContactCount();
    void writeBookingCounts();

    Services& m_services;
    DataSource* m_bookings = nullptr;
    DataSource* m_contacts = nullptr;
    ReportComponent* m_report = nullptr;
    HelpDialog* m_help = nullptr;

    KeyedToolbar* m_toolbar = nullptr;

    QWidget* m_schedule = nullptr;
    QWidget* m_bookingsPane = nullptr;
    QWidget* m_contactsPane = nullptr;
    FlexGrid* m_grid = nullptr;
    DataList* m_dateList = nullptr;
    DataList* m_nameList = nullptr;

    QLabel* m_todayLabel = nullptr;    // Label7
    QLabel* m_contactsCount = nullptr; // Label28
    QLabel* m_tripsCount = nullptr;    // Label29
    QLabel* m_bookingsCount = nullptr; // Label30
    QLabel* m_contactName = nullptr;   // Label9
    QLabel* m_contactEmail = nullptr;  // Label25
    QLabel* m_bookingDate = nullptr;   // Label32
    QLabel* m_customerName = nullptr;  // Label75
    QLabel* m_customerEmail = nullptr; // Label92

    bool m_closing = false;
};

} // namespace quorvik
