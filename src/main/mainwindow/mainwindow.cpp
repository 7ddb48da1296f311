/*
 * Builds the program's main window: a menu bar and a keyed toolbar that switch between three views
 * stacked in one grid cell (the schedule grid, the Bookings pane and the Contacts pane), with a
 * footer showing today's date. Two data sources, on the Booking and Phone tables, feed the grid,
 * the two lists and the many labels bound to fields. The constructor creates the sources before
 * any widget that binds to them, then publishes help and reports through Services, opens the
 * sources and starts on the schedule. Each activation rewrites the date, the record counts and the
 * grid's column widths. Closing asks about a backup first, closes the other windows, help and
 * previews, and unloads the data sources before the database utility may open.
 */
#include "main/mainwindow/mainwindow.h"

#include "app/services.h"
#include "app/startup.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/keyedtoolbar.h"
#include "controls/windowparts.h"
#include "data/database.h"
#include "data/datalist.h"
#include "data/flexgrid.h"
#include "platform/datetext.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/messages.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"
#include "platform/textfit.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvik {

namespace {

// These sizes go through controls::px before use; the client width is only a floor, which the
// constructor raises when the toolbar needs more room.
constexpr int kClientWidth = 9885;
constexpr int kClientHeight = 6780;
constexpr int kToolbarHeight = 810;

// Fixed colours: navy for bound values, red for Balance Due, green for a contact's email, and the
// backgrounds of the Bookings and Contacts title bands.
const QColor kNavy(0, 0, 128);
const QColor kBalanceRed(192, 0, 0);
const QColor kEmailGreen(0, 128, 0);
const QColor kBookingsBand(64, 64, 64);
const QColor kContactsBand(192, 192, 192);

// Icon names carry their size suffix, so "help-browser-16" loads ":/icons/help-browser-16.png"
// from the Qt resources.
QIcon icon(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/%1.png").arg(name));
}

// Works on a copy of the widget's palette and sets it back whole, so only the one role changes and
// every other role keeps its value.
void setColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The parent may be null; the layout that later takes the label reparents it to the layout's
// widget.
QLabel* makeLabel(const QString& name, const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A 12-point bold heading for a title band, coloured to stand out on that band's background.
QLabel* headingLabel(const QString& name, const QString& text, const QColor& color)
{
    QLabel* label = makeLabel(name, text);
    QFont font = label->font();
    font.setPointSize(12);
    font.setBold(true);
    label->setFont(font);
    setColor(label, QPalette::WindowText, color);
    return label;
}

QLabel* sectionLabel(const QString& name, const QString& text)
{
    QLabel* label = makeLabel(name, text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Draws the icon at 32 by 32; the names passed here end in -32 to match.
QLabel* pictureLabel(const QString& name, const QString& iconName)
{
    QLabel* label = makeLabel(name, QString());
    label->setPixmap(icon(iconName).pixmap(32, 32));
    return label;
}

// An empty tooltip leaves the button without one rather than setting a blank tip.
QPushButton* makeButton(const QString& name, const QString& text, const QString& toolTip = {})
{
    QPushButton* button = controls::commandButton(name, text, nullptr);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    return button;
}

// A title band: a coloured strip with a heading, a picture and a count at its right end.
QFrame* titleBand(const QString& name, const QColor& background, QLabel* heading, QLabel* picture, QLabel* count)
{
    // The stretch after the heading pushes the picture and the count to the band's right end.
    auto* band = new QFrame;
    band->setObjectName(name);
    band->setAutoFillBackground(true);
    setColor(band, QPalette::Window, background);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(heading);
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addSpacing(12);
    layout->addWidget(count);
    return band;
}

// Tab moves focus on instead of inserting a tab character, so these boxes keep to the window's tab
// order.
QPlainTextEdit* multiLineBox(const QString& name)
{
    auto* box = new QPlainTextEdit;
    box->setObjectName(name);
    box->setTabChangesFocus(true);
    box->setMinimumHeight(40);
    return box;
}

} // namespace

// The order of steps matters: createCentralArea binds labels to m_bookings and m_contacts, so the
// sources must exist first; openSources and showSchedule use the grid, lists, panes and toolbar
// built before them.
MainWindow::MainWindow(Services& services, QWidget* parent) : QMainWindow(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(kWindowName), QStringLiteral("Quorvik"));
    // Turns off the menu QMainWindow would otherwise show on a right click for hiding the toolbar.
    setContextMenuPolicy(Qt::NoContextMenu);

    createDataSources(services);
    buildMenus();
    buildToolbar();
    createCentralArea();
    // Load: the help file, then the data sources on their first rows, then the Schedule view.
    installHelpAndReports(services);
    openSources(services);
    showSchedule();

    // The client size, or wider when the toolbar's captions need it.
    const int width = std::max(controls::px(kClientWidth), m_toolbar->sizeHint().width() + 16);
    // The menu bar's own height is added so that the area below it gets the full client height.
    resize(width, menuBar()->sizeHint().height() + controls::px(kClientHeight));
    controls::centreOnScreen(this);
}

void MainWindow::createDataSources(Services& services)
{
    // Both sources are children of this window and are deleted with it.
    m_bookings = new DataSource(services.database, QStringLiteral("Booking"), this);
    m_bookings->setObjectName(QStringLiteral("DatBookings"));
    m_contacts = new DataSource(services.database, QStringLiteral("Phone"), this);
    m_contacts->setObjectName(QStringLiteral("DatContacts"));
}

void MainWindow::createCentralArea()
{
    // The view area takes all spare height (stretch 1); the footer keeps its natural height.
    auto* central = new QWidget;
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    // The two panes lie over the schedule; with both hidden the schedule shows.
    auto* area = new QWidget;
    auto* areaLayout = new QGridLayout(area);
    // Margins on three sides only, so the footer sits directly under the view area.
    areaLayout->setContentsMargins(controls::px(30), controls::px(30), controls::px(30), 0);
    m_schedule = buildSchedule();
    // The schedule and both panes share cell (0,0); the panes, added later, are drawn over it, and
    // view() tells which one shows by which pane is visible.
    areaLayout->addWidget(m_schedule, 0, 0);
    m_bookingsPane = buildBookingsPane();
    m_contactsPane = buildContactsPane();
    areaLayout->addWidget(m_bookingsPane, 0, 0);
    areaLayout->addWidget(m_contactsPane, 0, 0);
    centralLayout->addWidget(area, 1);
    centralLayout->addWidget(buildFooter());
    setCentralWidget(central);
}

void MainWindow::installHelpAndReports(Services& services)
{
    m_help = new HelpDialog(services.messages, this);
    m_help->setObjectName(QStringLiteral("dlgHelp"));
    m_help->setHelpFile(services.file(QString::fromLatin1(kHelpFileName)));
    // The report component gets the database path and the shared file dialogs.
    m_report = new ReportComponent(services.messages, services.database.path(), this);
    m_report->setParent(this);
    m_report->setObjectName(QStringLiteral("CrystalReport1"));
    m_report->setFileDialogs(&services.files);
    installF1Help(m_help);
    // Published through Services so other windows reach the same help and report objects; the
    // destructor withdraws them.
    services.help = m_help;
    services.report = m_report;
}

void MainWindow::openSources(Services& services)
{
    // A table that fails to open gives a warning with its name and the source's last error, but
    // startup goes on and the widgets are still attached to the source.
    for (DataSource* source : {m_bookings, m_contacts}) {
        if (!source->open())
            services.messages.warning(
                nullptr, messageLines({QStringLiteral("The table \"%1\" could not be opened.").arg(source->table()),
                                       source->lastError()}));
    }
    // The date list shows the Booking table's Date field and the name list the Phone table's Name
    // field.
    m_grid->setDataSource(m_bookings);
    m_dateList->setDataSource(m_bookings, QStringLiteral("Date"));
    m_nameList->setDataSource(m_contacts, QStringLiteral("Name"));
}

void MainWindow::showSchedule()
{
    // The schedule's starting state: both panes hidden and the Schedule toolbar button (position
    // 3, as in chooseViewFromMenu) checked.
    m_bookingsPane->hide();
    m_contactsPane->hide();
    m_toolbar->button(3)->setChecked(true);
    m_grid->setFocus(Qt::OtherFocusReason);
}

// The help dialog and report component are children of this window and die with it, so Services is
// cleared here; a pointer that another window has since replaced is left alone.
MainWindow::~MainWindow()
{
    if (m_services.report == m_report)
        m_services.report = nullptr;
    if (m_services.help == m_help)
        m_services.help = nullptr;
}

void MainWindow::buildMenus()
{
    // One menu entry: its caption with its access key, the object name the handlers below look it
    // up by, and its icon.
    struct Item
    {
        const char* text;
        const char* name;
        const char* icon;
    };
    struct Menu
    {
        const char* title;
        const char* name;
        QList<Item> items; // an item without a name is a separator
    };
    // Each name here must match one passed to the on() calls below, which find the actions by
    // object name.
    const QList<Menu> menus = {
        {"&File",
         "mnuFile",
         {{"&Schedule", "mnuSchedule", "x-office-spreadsheet-16"},
          {"&Bookings", "mnuBookings", "appointment-new-16"},
          {"&Contacts", "mnuContacts", "x-office-address-book-16"},
          {nullptr, nullptr, nullptr},
          {"E&xit", "mnuExit", "system-log-out-16"}}},
        {"&Utilities",
         "mnuUtilities",
         {{"&Reminders", "mnuReminders", "emblem-important-16"},
          {"&Calendar", "mnuCalendar", "office-calendar-16"},
          {"Fishing &Gear", "mnuGear", "preferences-system-16"},
          {"Fishing &Patterns", "mnuPatterns", "weather-few-clouds-16"},
          {"Fishing &Log", "mnuLog", "accessories-text-editor-16"}}},
        {"&Options",
         "mnuOptions",
         {{"&Database Options", "mnuDBOptions", "emblem-system-16"}, {"&Search", "mnuSearch", "system-search-16"}}},
        {"&Help",
         "mnuHelp",
         {{"Show &Help", "mnuShowhelp", "help-browser-16"},
          {"Check for &Updates", "mnuUpdate", "system-software-update-16"},
          {nullptr, nullptr, nullptr},
          {"&About", "mnuAbout", "dialog-information-16"}}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        // The menu's own action gets the same name as the menu.
        menu->menuAction()->setObjectName(QString::fromLatin1(m.name));
        for (const Item& item : m.items) {
            if (!item.name) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(icon(QString::fromLatin1(item.icon)), QString::fromLatin1(item.text));
            action->setObjectName(QString::fromLatin1(item.name));
            // Shows the icon even where the application would hide icons in menus.
            action->setIconVisibleInMenu(true);
        }
    }

    // findChild searches recursively, so it reaches actions owned by the menus under the menu bar.
    const auto on = [this](const char* name, auto handler) {
        QAction* action = findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    // Menu choices go through chooseViewFromMenu so the toolbar's check marks follow the menu.
    on("mnuSchedule", [this] { chooseViewFromMenu(View::Schedule); });
    on("mnuBookings", [this] { chooseViewFromMenu(View::Bookings); });
    on("mnuContacts", [this] { chooseViewFromMenu(View::Contacts); });
    on("mnuExit", [this] { close(); });
    on("mnuReminders", [this] { showOtherWindow(QLatin1String(windownames::kReminderList)); });
    on("mnuCalendar", [this] { showOtherWindow(QLatin1String(windownames::kCalendar)); });
    // Gear and Patterns hide the main window while they are open; the other windows leave it
    // shown.
    on("mnuGear", [this] { showAndHideMain(QLatin1String(windownames::kGear)); });
    on("mnuPatterns", [this] { showAndHideMain(QLatin1String(windownames::kPatterns)); });
    on("mnuLog", [this] { showOtherWindow(QLatin1String(windownames::kLog)); });
    on("mnuDBOptions", [this] { showOtherWindow(QLatin1String(windownames::kSetup)); });
    on("mnuSearch", [this] { showOtherWindow(QLatin1String(windownames::kSearch)); });
    on("mnuShowhelp", [this] { showHelp(); });
    on("mnuUpdate", [this] { showOtherWindow(QLatin1String(windownames::kUpdate)); });
    on("mnuAbout", [this] { showOtherWindow(QLatin1String(windownames::kAbout)); });
}

void MainWindow::buildToolbar()
{
    KeyedToolbar::Options options;
    options.iconSize = 32;
    options.tabFocus = false;
    // The key that onToolbarClick compares against comes from each action's data; the empty
    // entries also take positions, so Schedule, Bookings and Contacts sit at the positions 3, 4
    // and 5 used by toolbarButton callers.
    m_toolbar =
        new KeyedToolbar(QStringLiteral("Toolbar1"),
                         {{},
                          {},
                          {"Schedule", "Schedule", "Scheduled Trips", "x-office-spreadsheet", true, 0, true},
                          {"Bookings", "Bookings", "Booking Information", "appointment-new", true, 0, true},
                          {"Contacts", "Contacts", "Contact Information", "x-office-address-book", true, 0, true},
                          {},
                          {"Reminders", "Reminders", "Show Reminders", "emblem-important"},
                          {"Calendar", "Calendar", "View the Calendar", "office-calendar"},
                          {},
                          {"Gear", "Gear", "Equipment Log", "preferences-system"},
                          {"Patterns", "Patterns", "Fishing Patterns", "weather-few-clouds"},
                          {"Log", "Log", "Fishing Log", "accessories-text-editor"},
                          {},
                          {"Search", "Search", "Search Bookings", "system-search"},
                          {"Exit", "Exit", "Close Program", "system-log-out"}},
                         options, this);
    m_toolbar->setMinimumHeight(controls::px(kToolbarHeight));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // Every toolbar click is routed by key; a key that matches nothing in onToolbarClick does
    // nothing.
    connect(m_toolbar, &QToolBar::actionTriggered, this,
            [this](QAction* action) { onToolbarClick(action->data().toString()); });
}

QWidget* MainWindow::buildSchedule()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Schedule"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);

    // The schedule's band takes its colours from the window palette, highlighted text on the
    // highlight colour, so it follows the system theme, unlike the fixed colours of the two panes.
    QLabel* heading = headingLabel(QStringLiteral("Label3"), QStringLiteral("Scheduled Trips"),
                                   palette().color(QPalette::HighlightedText));
    m_tripsCount = makeLabel(QStringLiteral("Label29"), QStringLiteral("Trips"));
    setColor(m_tripsCount, QPalette::WindowText, palette().color(QPalette::HighlightedText));
    QFrame* band =
        titleBand(QStringLiteral("Shape1"), palette().color(QPalette::Active, QPalette::Highlight), heading,
                  pictureLabel(QStringLiteral("Image1"), QStringLiteral("x-office-calendar-32")), m_tripsCount);
    // A fixed height keeps the band from taking any of the spare height meant for the grid.
    band->setFixedHeight(controls::px(1500 - 840) - 4);
    layout->addWidget(band);

    m_grid = new FlexGrid;
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    connect(m_grid, &FlexGrid::sortDone, this, &MainWindow::sortDone);
    m_grid->setMinimumSize(controls::px(9765) - 20, controls::px(3315));
    // Stretch 1 gives the grid all the page's spare height.
    layout->addWidget(m_grid, 1);

    auto* bottom = new QHBoxLayout;
    auto* sortBox = new QFrame;
    sortBox->setObjectName(QStringLiteral("Shape4"));
    sortBox->setFrameShape(QFrame::StyledPanel);
    auto* sortLayout = new QHBoxLayout(sortBox);
    sortLayout->setContentsMargins(8, 4, 8, 4);
    sortLayout->addWidget(makeLabel(QStringLiteral("Label4"), QStringLiteral("Sort By:")));
    QPushButton* byDate = makeButton(QStringLiteral("cmdDate"), QStringLiteral("&Date"));
    QPushButton* byLake = makeButton(QStringLiteral("cmdLake"), QStringLiteral("&Lake"));
    sortLayout->addWidget(byDate);
    sortLayout->addWidget(byLake);
    bottom->addWidget(sortBox, 0, Qt::AlignTop);
    bottom->addStretch(1);

    auto* commands = new QVBoxLayout;
    QPushButton* newBooking = makeButton(QStringLiteral("cmdAddbooking"), QStringLiteral("&New Booking"));
    QPushButton* printSchedule = makeButton(QStringLiteral("cmdPrintsched"), QStringLiteral("&Print Schedule"));
    newBooking->setMinimumWidth(130);
    printSchedule->setMinimumWidth(130);
    commands->addWidget(newBooking);
    commands->addWidget(printSchedule);
    bottom->addLayout(commands);
    bottom->addStretch(2);
    layout->addLayout(bottom);

    connect(byDate, &QPushButton::clicked, this, [this] { sortByDate(); });
    connect(byLake, &QPushButton::clicked, this, [this] { sortByLake(); });
    connect(newBooking, &QPushButton::clicked, this, [this] { addBooking(); });
    // The schedule report runs with no booking given, unlike the trip report in the Bookings pane.
    connect(printSchedule, &QPushButton::clicked, this, [this] { printReport(QStringLiteral("schedule.rpt")); });
    return page;
}

QLabel* MainWindow::boundLabel(DataSource* source, const QString& field, const QString& name)
{
    // Ignored horizontal policy lets a long field value be cut off instead of widening the layout;
    // the 40-pixel minimum keeps an empty value from collapsing.
    QLabel* label = makeLabel(name, QString());
    setColor(label, QPalette::WindowText, kNavy);
    label->setMinimumWidth(40);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Binding after the label is set up; the source then fills its text from the named field.
    source->bind(label, field);
    return label;
}

namespace {

// Adds "Caption:" and its value label to a row of a grid of caption and value columns.
void addPair(QGridLayout* grid, int row, int column, QLabel* caption, QLabel* value)
{
    // The value goes in the column right after its caption, so one grid holds two pairs per row:
    // columns 0 and 1, then 2 and 3.
    grid->addWidget(caption, row, column);
    grid->addWidget(value, row, column + 1);
}

QGridLayout* pairGrid(QWidget* page)
{
    // Only the value columns 1 and 3 stretch; the caption columns keep their natural width.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 0);
    return grid;
}

} // namespace

QWidget* MainWindow::buildTripTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabTrip"));
    QGridLayout* grid = pairGrid(page);
    // Every caption and value label is named "Label" plus its number, so the numbers below fix
    // each label's name.
    const auto caption = [](int number, const char* text) {
        return makeLabel(QStringLiteral("Label%1").arg(number), QString::fromLatin1(text));
    };
    const auto value = [this](int number, const char* field) {
        return boundLabel(m_bookings, QString::fromLatin1(field), QStringLiteral("Label%1").arg(number));
    };

    m_bookingDate = value(32, "Date");
    addPair(grid, 0, 0, caption(31, "Trip Date:"), m_bookingDate);
    addPair(grid, 0, 2, caption(33, "Lake:"), value(34, "Lake"));
    addPair(grid, 1, 0, caption(35, "Trip Type:"), value(36, "Type"));
    addPair(grid, 1, 2, caption(39, "Client:"), value(40, "Name"));
    grid->addWidget(sectionLabel(QStringLiteral("Label37"), QStringLiteral("Trip Results")), 2, 0, 1, 4);

    struct Result
    {
        const char* caption;
        const char* field;
    };
    const Result results[] = {
        {"Weather:", "Weather"},         {"Air Temp:", "Air Temp"},     {"Wind Speed:", "Wind Speed"},
        {"Wind Dir:", "Wind Direction"}, {"Water Temp:", "Water Temp"}, {"Water Color:", "Water Color"},
        {"Lake Area:", "Lake Area"},     {"Depth Fished:", "Depth"},    {"Structure:", "Structure"},
        {"Species:", "Species"},         {"Big Fish:", "Big Fish"},     {"Weight:", "Weight"},
        {"Length:", "Length"},           {"Total Fish:", "Total Fish"}, {"Lure Used:", "Lure"},
        {"Lure Color:", "Lure Color"},
    };
    // Sixteen results fill two columns of eight: i 0 to 7 go to rows 3 to 10 on the left, i 8 to
    // 15 to rows 3 to 10 on the right. Names step by two, e.g. i 0 gives Label41 and Label42
    // (Weather), i 8 gives Label57 and Label58 (Species) at row 3, column 2, and i 15 ends at
    // Label71 and Label72; the loop bound must match the table's length.
    int number = 41;
    for (int i = 0; i < 16; ++i) {
        const int row = 3 + i % 8;
        const int column = i < 8 ? 0 : 2;
        addPair(grid, row, column, caption(number, results[i].caption), value(number + 1, results[i].field));
        number += 2;
    }
    // Remarks runs the full width below both columns, and its row takes the tab's spare height.
    grid->addWidget(caption(73, "Remarks:"), 11, 0, 1, 4);
    QPlainTextEdit* remarks = multiLineBox(QStringLiteral("Text2"));
    remarks->setFrameShape(QFrame::NoFrame);
    remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_bookings->bind(remarks, QStringLiteral("Remarks"));
    grid->addWidget(remarks, 12, 0, 1, 4);
    grid->setRowStretch(12, 1);
    return page;
}

QWidget* MainWindow::buildCustomerTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCustomer"));
    QGridLayout* grid = pairGrid(page);
    const auto caption = [](int number, const char* text) {
        return makeLabel(QStringLiteral("Label%1").arg(number), QString::fromLatin1(text));
    };
    const auto value = [this](int number, const char* field) {
        return boundLabel(m_bookings, QString::fromLatin1(field), QStringLiteral("Label%1").arg(number));
    };

    // Left: the customer.
    m_customerName = value(75, "Name");
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(m_customerName, 1);
    QPushButton* email =
        makeButton(QStringLiteral("cmdEmailcust"), QStringLiteral("E&mail"), QStringLiteral("Send Email to Customer"));
    nameRow->addWidget(email);
    grid->addWidget(caption(76, "Customer:"), 0, 0);
    grid->addLayout(nameRow, 0, 1);

    // A caption number and text, then the value label's number and its Booking field.
    struct Field
    {
        int caption;
        const char* text;
        int value;
        const char* field;
    };
    // Rows follow this table's order, not the label numbers: Cell Phone (93, 94) comes before
    // Email Address (91, 92).
    const Field left[] = {
        {77, "Address:", 78, "Address"},
        {79, "Address:", 80, "Address2"},
        {81, "City:", 82, "City"},
        {83, "State:", 84, "State"},
        {85, "Zip Code:", 86, "ZipCode"},
        {87, "Telephone:", 88, "Telephone"},
        {89, "Work Phone:", 90, "Work Phone"},
        {93, "Cell Phone:", 94, "Cell Phone"},
        {91, "Email Address:", 92, "Email"},
        {95, "Lodging:", 96, "Lodging"},
        {97, "Meet at:", 98, "Meet At"},
    };
    int row = 1;
    for (const Field& f : left) {
        QLabel* shown = value(f.value, f.field);
        // The Email label is picked out by its value number, 92, and kept in m_customerEmail.
        if (f.value == 92)
            m_customerEmail = shown;
        addPair(grid, row++, 0, caption(f.caption, f.text), shown);
    }
    // With eleven fields, row ends at 12; stretching that empty row keeps the pairs packed at the
    // top.
    grid->setRowStretch(row, 1);

    // Right: the notes and the payment.
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(caption(99, "Notes:"));
    QPlainTextEdit* notes = multiLineBox(QStringLiteral("Text3"));
    m_bookings->bind(notes, QStringLiteral("Notes"));
    right->addWidget(notes, 1);
    right->addSpacing(4);
    right->addWidget(sectionLabel(QStringLiteral("Label100"), QStringLiteral("Payment Details")));
    auto* payment = new QGridLayout;
    payment->setHorizontalSpacing(6);
    payment->setVerticalSpacing(2);
    payment->setColumnStretch(1, 1);
    const Field pay[] = {
        {101, "Deposit Received:", 102, "Deposit Received"},
        {103, "Balance Due:", 104, "Balance Due"},
        {105, "Deposit Amount:", 106, "Deposit Amount"},
        {107, "Paid By:", 108, "Paid By"},
    };
    int payRow = 0;
    for (const Field& f : pay) {
        QLabel* shown = value(f.value, f.field);
        // Balance Due (104) is shown in red; it and Deposit Amount (106) are fitted by fitLabel to
        // the widest amount text.
        if (f.value == 104)
            setColor(shown, QPalette::WindowText, kBalanceRed);
        if (f.value == 104 || f.value == 106)
            fitLabel(shown, widestAmount());
        addPair(payment, payRow++, 0, caption(f.caption, f.text), shown);
    }
    right->addLayout(payment);
    right->addSpacing(4);
    right->addWidget(caption(109, "Billing Notes:"));
    QPlainTextEdit* billing = multiLineBox(QStringLiteral("Text4"));
    m_bookings->bind(billing, QStringLiteral("Billing Notes"));
    right->addWidget(billing, 1);
    // The right block spans rows 0 to row (13 rows when row is 12) in columns 2 and 3, alongside
    // every pair and the stretch row.
    grid->addLayout(right, 0, 2, row + 1, 2);
    // These replace pairGrid's column stretches: value column 1 takes three shares and column 2
    // two, while column 3 keeps its share of one.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);

    connect(email, &QPushButton::clicked, this, [this] { emailCustomer(); });
    return page;
}

QWidget* MainWindow::buildBookingsPane()
{
    auto* pane = new QFrame;
    pane->setObjectName(QStringLiteral("PicBookings"));
    // The pane paints its own background, so nothing beneath it in the shared cell shows through.
    pane->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);

    m_bookingsCount = makeLabel(QStringLiteral("Label30"), QString());
    setColor(m_bookingsCount, QPalette::WindowText, Qt::yellow);
    layout->addWidget(titleBand(QStringLiteral("Shape2"), kBookingsBand,
                                headingLabel(QStringLiteral("Label1"), QStringLiteral("Bookings"), Qt::yellow),
                                pictureLabel(QStringLiteral("Image2"), QStringLiteral("appointment-new-32")),
                                m_bookingsCount));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 0, 4, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    m_dateList = new DataList;
    m_dateList->setObjectName(QStringLiteral("DBList2"));
    m_dateList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    left->addWidget(m_dateList, 1);
    QLabel* select = makeLabel(QStringLiteral("Label74"), QStringLiteral("Select a Date"));
    select->setAlignment(Qt::AlignHCenter);
    left->addWidget(select);
    struct Command
    {
        const char* name;
        const char* text;
        const char* toolTip;
        void (MainWindow::*run)();
    };
    // A command with no member function prints the trip report instead, for whichever booking is
    // current at the moment of the click.
    const Command commands[] = {
        {"cmdEditbooking", "&Edit this Booking", nullptr, &MainWindow::editBooking},
        {"cmdAddtrip", "&Add Trip Results", nullptr, &MainWindow::addTripResults},
        {"cmdDeletebooking", "&Delete this Booking", nullptr, &MainWindow::deleteBooking},
        {"cmdPrintbooking", "&Print Booking", nullptr, nullptr},
        {"cmdPictures", "&View Pictures", "View Picture from trip", &MainWindow::viewPictures},
        {"cmdInvoice", "&Show Invoice", nullptr, &MainWindow::showInvoice},
    };
    for (const Command& c : commands) {
        QPushButton* button = makeButton(QString::fromLatin1(c.name), QString::fromLatin1(c.text),
                                         c.toolTip ? QString::fromLatin1(c.toolTip) : QString());
        left->addWidget(button);
        if (c.run)
            connect(button, &QPushButton::clicked, this, c.run);
        else
            connect(button, &QPushButton::clicked, this,
                    [this] { printReport(QStringLiteral("trip.rpt"), m_bookings->bookmark()); });
    }
    body->addLayout(left);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("SSTab1"));
    tabs->addTab(buildTripTab(), QStringLiteral("&Trip Information"));
    tabs->addTab(buildCustomerTab(), QStringLiteral("&Customer Information"));
    body->addWidget(tabs, 1);
    layout->addLayout(body, 1);

    // Clicking a date makes that booking the current row of m_bookings, with the given text if it
    // cannot be shown.
    connect(m_dateList, &DataList::bookmarkClicked, this, [this](Bookmark bookmark) {
        makeCurrent(m_bookings, m_dateList, bookmark, QStringLiteral("This Booking could not be shown."));
    });
    return pane;
}

QWidget* MainWindow::buildContactsPane()
{
    auto* pane = new QFrame;
    pane->setObjectName(QStringLiteral("PicContacts"));
    // Painted opaque for the same reason as the Bookings pane.
    pane->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(4);

    m_contactsCount = makeLabel(QStringLiteral("Label28"), QStringLiteral("Contacts"));
    setColor(m_contactsCount, QPalette::WindowText, Qt::black);
    layout->addWidget(titleBand(QStringLiteral("Shape3"), kContactsBand,
                                headingLabel(QStringLiteral("Label2"), QStringLiteral("Contacts"), Qt::black),
                                pictureLabel(QStringLiteral("Image3"), QStringLiteral("x-office-address-book-32")),
                                m_contactsCount));

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 0, 4, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    m_nameList = new DataList;
    m_nameList->setObjectName(QStringLiteral("DBList1"));
    m_nameList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    left->addWidget(m_nameList, 1);
    QLabel* select = makeLabel(QStringLiteral("Label27"), QStringLiteral("Select a Name"));
    select->setAlignment(Qt::AlignHCenter);
    left->addWidget(select);
    struct Command
    {
        const char* name;
        const char* text;
        void (MainWindow::*run)();
    };
    const Command commands[] = {
        {"cmdContadd", "&Add new Contact", &MainWindow::addContact},
        {"cmdContedit", "&Edit this Contact", &MainWindow::editContact},
        {"cmdContdelete", "&Delete this Contact", &MainWindow::deleteContact},
        {"cmdContemail", "E&mail this Contact", &MainWindow::emailContact},
        {"cmdContprint", "&Print Contact List", nullptr},
    };
    for (const Command& c : commands) {
        QPushButton* button = makeButton(QString::fromLatin1(c.name), QString::fromLatin1(c.text));
        left->addWidget(button);
        if (c.run)
            connect(button, &QPushButton::clicked, this, c.run);
        else
            connect(button, &QPushButton::clicked, this, [this] { printReport(QStringLiteral("contacts.rpt")); });
    }
    body->addLayout(left);

    auto* contact = new QFrame;
    contact->setObjectName(QStringLiteral("ContactDetails"));
    contact->setFrameShape(QFrame::StyledPanel);
    QGridLayout* grid = pairGrid(contact);
    grid->setVerticalSpacing(6);
    const auto caption = [](int number, const char* text) {
        return makeLabel(QStringLiteral("Label%1").arg(number), QString::fromLatin1(text));
    };
    const auto value = [this](int number, const char* field) {
        return boundLabel(m_contacts, QString::fromLatin1(field), QStringLiteral("Label%1").arg(number));
    };
    m_contactName = value(9, "Name");
    addPair(grid, 0, 0, caption(8, "Name:"), m_contactName);
    struct Field
    {
        const char* text;
        const char* field;
    };
    const Field fields[] = {
        {"Address:", "Address"},
        {"City:", "City"},
        {"State:", "State"},
        {"Zip Code:", "Zip Code"},
        {"Home Phone:", "Home Telephone Number"},
        {"Work Phone:", "Work Telephone Number"},
        {"Cell Phone:", "Mobile Phone Number"},
    };
    // Names run in pairs from Label10 and Label11 (Address) to Label22 and Label23 (Cell Phone);
    // the Email pair then continues the sequence at 24 and 25, and Remarks takes 26.
    int number = 10;
    int row = 1;
    for (const Field& f : fields) {
        addPair(grid, row++, 0, caption(number, f.text), value(number + 1, f.field));
        number += 2;
    }
    m_contactEmail = value(25, "Email");
    // The contact's email is shown in green.
    setColor(m_contactEmail, QPalette::WindowText, kEmailGreen);
    addPair(grid, row++, 0, caption(24, "Email:"), m_contactEmail);
    grid->addWidget(caption(26, "Remarks:"), row++, 0, 1, 2);
    QPlainTextEdit* remarks = multiLineBox(QStringLiteral("Text1"));
    remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_contacts->bind(remarks, QStringLiteral("Remarks"));
    grid->addWidget(remarks, row, 0, 1, 2);
    grid->setRowStretch(row, 1);
    // Undoes pairGrid's stretch on column 3, which this two-column frame never uses.
    grid->setColumnStretch(3, 0);
    body->addWidget(contact, 1);
    layout->addLayout(body, 1);

    connect(m_nameList, &DataList::bookmarkClicked, this, [this](Bookmark bookmark) {
        makeCurrent(m_contacts, m_nameList, bookmark, QStringLiteral("This Contact could not be shown."));
    });
    return pane;
}

QWidget* MainWindow::buildFooter()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("Footer"));
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(makeLabel(QStringLiteral("Label5"), QStringLiteral("Press F1 for Help")));
    layout->addStretch(1);
    layout->addWidget(makeLabel(QStringLiteral("Label6"), QStringLiteral("Today's Date:")));
    // The placeholder text is replaced with today's date on each activation.
    m_todayLabel = makeLabel(QStringLiteral("Label7"), QStringLiteral("Date"));
    layout->addWidget(m_todayLabel);
    return footer;
}

MainWindow::View MainWindow::view() const
{
    // isHidden reads each pane's own hidden flag, not the window's, so the answer holds while the
    // main window itself is hidden; the Bookings pane is checked first.
    if (!m_bookingsPane->isHidden())
        return View::Bookings;
    if (!m_contactsPane->isHidden())
        return View::Contacts;
    return View::Schedule;
}

QAction* MainWindow::toolbarButton(int position) const
{
    return m_toolbar->button(position);
}

bool MainWindow::event(QEvent* event)
{
    // Runs on every activation, so counts and the date catch up with changes made in other
    // windows; the event then goes on to the base class.
    if (event->type() == QEvent::WindowActivate)
        runActivation();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Showing makes the window active; the platform reports that later, or not at all without a screen.
    runActivation();
}

void MainWindow::runActivation()
{
    m_todayLabel->setText(displayDate(storeDate(QDate::currentDate())));
    writeContactCount();
    writeBookingCounts();
    // Widths for the first five columns only, capped by the grid's column count; a grid with three
    // columns gets 300, 1200 and 3000.
    const int widths[] = {300, 1200, 3000, 2000, 3000};
    for (int col = 0; col < 5 && col < m_grid->cols(); ++col)
        m_grid->setColWidth(col, widths[col]);
}

// Only the source is reloaded; the booking counts wait for the next activation.
void MainWindow::refreshBookings()
{
    m_bookings->refresh();
}

void MainWindow::refreshContacts()
{
    // The contact count is rewritten right away after the reload.
    m_contacts->refresh();
    writeContactCount();
}

// A count that cannot be read now (the file locked by another program) leaves the label as it stands.
void MainWindow::writeContactCount()
{
    const int count = m_contacts->recordCount();
    if (count >= 0)
        m_contactsCount->setText(QString::number(count) + QStringLiteral(" Contacts are Saved"));
}

void MainWindow::writeBookingCounts()
{
    // One count feeds two labels: 42 rows give "42 Bookings are Saved" and "42 Trips are
    // Scheduled".
    const int rows = m_bookings->recordCount();
    if (rows < 0)
        return;
    const QString count = QString::number(rows);
    m_bookingsCount->setText(count + QStringLiteral(" Bookings are Saved"));
    m_tripsCount->setText(count + QStringLiteral(" Trips are Scheduled"));
}

void MainWindow::onToolbarClick(const QString& key)
{
    // Keys are compared exactly; any other key falls through every branch and does nothing.
    if (key == QLatin1String("Bookings"))
        showView(View::Bookings);
    else if (key == QLatin1String("Schedule"))
        showView(View::Schedule);
    else if (key == QLatin1String("Contacts"))
        showView(View::Contacts);
    else if (key == QLatin1String("Reminders"))
        showOtherWindow(QLatin1String(windownames::kReminderList));
    else if (key == QLatin1String("Calendar"))
        showOtherWindow(QLatin1String(windownames::kCalendar));
    else if (key == QLatin1String("Gear"))
        showAndHideMain(QLatin1String(windownames::kGear));
    else if (key == QLatin1String("Patterns"))
        showAndHideMain(QLatin1String(windownames::kPatterns));
    else if (key == QLatin1String("Log"))
        showOtherWindow(QLatin1String(windownames::kLog));
    else if (key == QLatin1String("Exit"))
        close();
    else if (key == QLatin1String("Search"))
        showOtherWindow(QLatin1String(windownames::kSearch));
}

void MainWindow::chooseViewFromMenu(View view)
{
    showView(view);
    // A menu choice does not pass through the toolbar, so the three view buttons are set here,
    // leaving exactly the chosen view's button checked.
    QAction* schedule = toolbarButton(3);
    QAction* bookings = toolbarButton(4);
    QAction* contacts = toolbarButton(5);
    switch (view) {
    case View::Schedule:
        schedule->setChecked(true);
        bookings->setChecked(false);
        contacts->setChecked(false);
        break;
    case View::Bookings:
        bookings->setChecked(true);
        contacts->setChecked(false);
        schedule->setChecked(false);
        break;
    case View::Contacts:
        contacts->setChecked(true);
        bookings->setChecked(false);
        schedule->setChecked(false);
        break;
    }
}

void MainWindow::showView(View view)
{
    // The schedule under a pane is hidden too, so that its controls take neither the focus nor access keys.
    m_schedule->setVisible(view == View::Schedule);
    switch (view) {
    case View::Schedule:
        m_bookingsPane->hide();
        m_contactsPane->hide();
        break;
    case View::Bookings:
        m_contactsPane->hide();
        m_bookingsPane->show();
        break;
    case View::Contacts:
        m_contactsPane->show();
        m_bookingsPane->hide();
        break;
    }
    // The keys go to the view's first list, not to a control that the view hid.
    QWidget* list = view == View::Schedule   ? static_cast<QWidget*>(m_grid)
                    : view == View::Bookings ? static_cast<QWidget*>(m_dateList)
                                             : static_cast<QWidget*>(m_nameList);
    list->setFocus(Qt::OtherFocusReason);
}

void MainWindow::showOtherWindow(const QString& name)
{
    // The window registry opens the named window; its result is not used here.
    m_services.windows.show(name);
}

void MainWindow::showAndHideMain(const QString& name)
{
    // Hidden only when the other window is there to show this one again.
    if (m_services.windows.show(name))
        hide();
}

void MainWindow::showHelp()
{
    controls::showHelp(m_services, 10, this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close that arrives while this one runs, such as one from closeAll or a second click on
    // Exit, is accepted at once without asking again.
    if (m_closing) {
        event->accept();
        return;
    }
    // Set before the question so that a close raised while it is showing takes the branch above.
    m_closing = true;
    // The answer is only stored now; the database utility opens last, after everything else has
    // closed.
    const bool backup = m_services.messages.askYesNo(this, QStringLiteral("Do you want to backup the Database ?"),
                                                     QStringLiteral("Close Program"));
    // Every other window runs its own closing handlers; one that refuses is passed over.
    m_services.windows.closeAll(this);
    event->accept();
    // The help window and the report previews close with this window.
    if (m_help->window())
        m_help->window()->close();
    const auto previews = m_report->previews();
    for (QWidget* preview : previews)
        preview->close();
    // This window's data sources close now, so that nothing of them is open for the database utility.
    unloadDataSources(this);
    // Runs only after the data sources were unloaded, so the database is not held open while the
    // utility works on it.
    if (backup)
        showDatabaseUtility(m_services);
}

// The window has no parent; whoever calls this owns it.
QWidget* makeMainWindow(Services& services)
{
    return new MainWindow(services);
}

} // namespace quorvik
