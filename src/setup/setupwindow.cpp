/*
 * Builds the setup window: a left column of panel buttons, an editing notice, Help and Close,
 * beside three panels stacked in one grid cell. The Service Info panel edits the single Guide Info
 * row through Data1, and the two list panels hold the eight ReferenceList frames. The
 * constructor's order matters. createPanels() creates the lists and the state combo, and
 * openSources() needs both. openSources() opens every data source together before binding any box.
 * makeRecordSets() runs last because it needs the bound boxes and the buttons. Closing the window,
 * or destroying it unclosed, shows the main window through the window registry.
 */
#include "setup/setupwindow.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "data/statecodes.h"
#include "platform/messages.h"
#include "platform/textfit.h"
#include "setup/referencelist.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvik {

namespace {

// The topic number Help passes to controls::showHelp.
constexpr int kHelpTopic = 3400;

QToolButton* panelButton(QWidget* parent, const char* name, const QString& caption, const char* picture, QSize size)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(picture))));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFocusPolicy(Qt::StrongFocus);
    // Fixed at the requested size, grown in either direction when the caption and icon need more
    // than that.
    b->setFixedSize(size.expandedTo(b->sizeHint()));
    return b;
}

QLabel* boldTitle(QWidget* parent, const QString& text)
{
    auto* title = new QLabel(text, parent);
    QFont bold = title->font();
    bold.setBold(true);
    // A bold title 1.15 times the label's default size, for example 11.5 points from 10.
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

} // namespace

SetupWindow::SetupWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(windownames::kSetup), QStringLiteral("Database Setup"));

    const QSize panelSize = createPanelButtons();
    QWidget* right = createPanels();
    createLayout(panelSize, right);
    connectCommands();
    openSources(services);
    makeRecordSets(services);

    // Sized only after all contents exist, then centred on the screen.
    resizeForFont(this, QSize(controls::px(7065), controls::px(7155)));
    controls::centreOnScreen(this);
}

QSize SetupWindow::createPanelButtons()
{
    // Left column: the panel buttons, the editing notice, Help and Close.
    QSize panelSize(controls::px(1395), controls::px(915));
    m_info = panelButton(this, "cmdInfo", QStringLiteral("&Service Info"), "x-office-address-book-32", panelSize);
    m_rates = panelButton(this, "cmdRates", QStringLiteral("&Trip Rates"), "x-office-spreadsheet-32", panelSize);
    m_fishing = panelButton(this, "cmdFishing", QStringLiteral("&Fishing"), "weather-few-clouds-32", panelSize);
    // The three alike, as wide as the widest caption needs with a larger font.
    for (QAbstractButton* b : {m_info, m_rates, m_fishing})
        panelSize = panelSize.expandedTo(b->size());
    // All three get the largest size among them. For example, if only Service Info had grown
    // beyond the base width, Trip Rates and Fishing take that width too.
    for (QAbstractButton* b : {m_info, m_rates, m_fishing})
        b->setFixedSize(panelSize);
    m_notice = new QLabel(QStringLiteral(" You must Save or Cancel your changes before exiting. "), this);
    m_notice->setObjectName(QStringLiteral("Label13"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setFrameShape(QFrame::Box);
    m_notice->setAutoFillBackground(true);
    // The notice is exactly as wide as the panel buttons, so the left column keeps one width when
    // it appears.
    m_notice->setFixedWidth(panelSize.width());
    QPalette notice = m_notice->palette();
    notice.setColor(QPalette::Window, QColor(255, 255, 192));
    notice.setColor(QPalette::WindowText, Qt::black);
    m_notice->setPalette(notice);
    // Starts hidden. The same label is handed to every record set as its editing notice.
    m_notice->hide();
    return panelSize;
}

QWidget* SetupWindow::createPanels()
{
    // Right: the three panels in one place. The short Service Info panel leaves the instructions under it
    // free; the two list panels cover them.
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("panels"));
    auto* grid = new QGridLayout(right);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_picInfo = buildInfoPanel();
    m_picInfo->setParent(right);

    auto* shape = new QFrame(right);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setAutoFillBackground(true);
    QPalette white = shape->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(white);
    auto* shapeLayout = new QVBoxLayout(shape);
    shapeLayout->setContentsMargins(12, 10, 12, 10);
    shapeLayout->setSpacing(10);
    const std::pair<const char*, const char*> instructions[] = {
        {"Label29", "Use this form to enter your own choices that will be available in drop-down boxes when you "
                    "are adding information to your bookings."},
        {"Label30", "Begin by clicking the \"Edit\" button above to add your Guide Service information."},
        {"Label31", "Click the buttons on the left side to add other information. You can return at any time to "
                    "add or delete information as necessary."}};
    for (const auto& [name, text] : instructions) {
        auto* label = new QLabel(QString::fromUtf8(text), shape);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        shapeLayout->addWidget(label);
    }
    shapeLayout->addStretch(1);

    // Each call appends its lists to m_lists, so m_lists holds the Trip panel's three lists
    // followed by the Fishing panel's five, each group in table order.
    m_picTrip = buildListPanel("PicTrip", static_cast<int>(ReferenceListInfo::Panel::Trip));
    m_picFish = buildListPanel("PicFish", static_cast<int>(ReferenceListInfo::Panel::Fishing));
    m_picTrip->setParent(right);
    m_picFish->setParent(right);
    grid->addWidget(m_picInfo, 0, 0);
    grid->addWidget(shape, 1, 0);
    // Both list panels span both rows, so either one covers the info panel and the instructions.
    // Raising them keeps them above those two in stacking order.
    grid->addWidget(m_picTrip, 0, 0, 2, 1);
    grid->addWidget(m_picFish, 0, 0, 2, 1);
    grid->setRowStretch(1, 1);
    right->setMinimumSize(controls::px(5115), controls::px(6795));
    m_picTrip->raise();
    m_picFish->raise();
    // Both start hidden, so the window opens on Service Info with the instructions visible under
    // it.
    m_picTrip->hide();
    m_picFish->hide();
    return right;
}

void SetupWindow::createLayout(QSize panelSize, QWidget* right)
{
    // Made after the panels, so that Tab reaches them after the panel's controls.
    const QSize smallSize(panelSize.width(), controls::px(735));
    m_help = panelButton(this, "cmdHelp", QStringLiteral("&Help"), "help-browser-16", smallSize);
    m_close = panelButton(this, "cmdClose", QStringLiteral("&Close"), "system-log-out-32", smallSize);
    static_cast<QToolButton*>(m_help)->setIconSize(QSize(16, 16));
    static_cast<QToolButton*>(m_close)->setIconSize(QSize(24, 24));

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(m_info), static_cast<QWidget*>(m_rates), static_cast<QWidget*>(m_fishing)})
        left->addWidget(w);
    left->addSpacing(8);
    left->addWidget(m_notice);
    left->addStretch(1);
    left->addWidget(m_help);
    left->addWidget(m_close);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(10);
    root->addLayout(left);
    root->addWidget(right, 1);
}

void SetupWindow::connectCommands()
{
    connect(m_info, &QAbstractButton::clicked, this, [this] { showPanel(m_picInfo); });
    connect(m_rates, &QAbstractButton::clicked, this, [this] { showPanel(m_picTrip); });
    connect(m_fishing, &QAbstractButton::clicked, this, [this] { showPanel(m_picFish); });
    connect(m_help, &QAbstractButton::clicked, this, [this] { showHelp(); });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        close();
        // close() reaches closeEvent(), which sets m_mainShown, so the destructor does not show
        // the main window again.
        showMainWindow();
    });
}

void SetupWindow::openSources(Services& services)
{
    // Load: the state codes, then the data sources on their first rows.
    m_state->addItems(stateCodes());
    m_data1 = new DataSource(services.database, QStringLiteral("Guide Info"), m_picInfo);
    m_data1->setObjectName(QStringLiteral("Data1"));
    // Data1 comes first, then each list's source in m_lists order. All of them are opened in one
    // call with one failure message.
    QList<DataSource*> sources{m_data1};
    for (ReferenceList* list : std::as_const(m_lists))
        sources << list->data();
    openWindowSources(services.messages, this, sources, QStringLiteral("Database Setup could not be opened."));
    const QStringList fields{QStringLiteral("Guide Name"), QStringLiteral("Address"), QStringLiteral("City"),
                             QStringLiteral("ZipCode"),    QStringLiteral("Phone"),   QStringLiteral("Email"),
                             QStringLiteral("Website")};
    // Index i pairs each field with the box at the same position: Name, Address, City, Zip, Phone,
    // Email, Website, seven of each. The two lists must be reordered together. State is bound
    // separately because its combo is not in m_detailBoxes.
    for (int i = 0; i < fields.size(); ++i)
        m_data1->bind(m_detailBoxes.at(i), fields.at(i));
    m_data1->bind(m_state, QStringLiteral("State"));
    for (ReferenceList* list : std::as_const(m_lists))
        list->bindBox();
}

void SetupWindow::makeRecordSets(Services& services)
{
    // The record-window behaviour: while one part edits, only its own box and commands are usable.
    const QList<RecordCommand> windowCommands{m_help, m_close, m_info, m_rates, m_fishing};

    RecordSetup details;
    details.window = this;
    details.data = m_data1;
    for (QLineEdit* box : std::as_const(m_detailBoxes))
        details.boundBoxes << box;
    details.boundBoxes << m_state;
    // The Name box is the key box, checked with the emptyKey text on save.
    details.keyBox = m_detailBoxes.first();
    // These names must match those given in buildInfoPanel(). No Add, Delete or move buttons are
    // given for the details, only Edit, Cancel and Save.
    details.editCommand = m_picInfo->findChild<QAbstractButton*>(QStringLiteral("cmdEditg"));
    details.cancelCommand = m_picInfo->findChild<QAbstractButton*>(QStringLiteral("cmdCancelg"));
    details.saveCommand = m_picInfo->findChild<QAbstractButton*>(QStringLiteral("cmdSaveg"));
    details.editingNotice = m_notice;
    details.browseOnly = windowCommands;
    details.countOnActivation = false;
    details.noun = QStringLiteral("Guide Service information");
    details.emptyKey = QStringLiteral("Please enter the name of your Guide Service.");
    details.selectOnEdit = false;
    details.clearSelectionOnCancel = false;
    details.todayOnNew = false;
    details.bookmarkLastModified = false;
    m_details = new RecordSet(services.messages, std::move(details), this);

    for (ReferenceList* list : std::as_const(m_lists)) {
        // Each list also blocks the other frames on its own panel while it edits. A Fishing list
        // gets the five window commands plus its four neighbours; a Trip list gets the five plus
        // two.
        QList<RecordCommand> browseOnly = windowCommands;
        for (ReferenceList* other : std::as_const(m_lists))
            if (other != list && other->info().panel == list->info().panel)
                browseOnly << RecordCommand(static_cast<QWidget*>(other));
        list->attach(services.messages, this, m_notice, browseOnly);
    }
}

SetupWindow::~SetupWindow()
{
    // Unloaded without a close (the program's end): the main window is shown all the same.
    if (!m_mainShown)
        showMainWindow();
}

QWidget* SetupWindow::buildInfoPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PicInfo"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumSize(controls::px(4815), controls::px(3375));

    auto* title = boldTitle(panel, QStringLiteral("Guide Service Information"));
    title->setObjectName(QStringLiteral("lblGuideTitle"));

    auto box = [panel](const char* name) {
        auto* b = new QLineEdit(panel);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    auto label = [panel](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), panel);
        l->setBuddy(buddy);
        return l;
    };
    QLineEdit* name = box("Text1");
    QLineEdit* address = box("Text2");
    QLineEdit* city = box("Text3");
    m_state = new QComboBox(panel);
    m_state->setObjectName(QStringLiteral("cmbState"));
    m_state->setEditable(true);
    // The combo accepts typed text without adding it to its item list.
    m_state->setInsertPolicy(QComboBox::NoInsert);
    m_state->setMaximumWidth(80);
    QLineEdit* zip = box("Text4");
    QLineEdit* phone = box("Text5");
    QLineEdit* email = box("Text6");
    QLineEdit* website = box("Text7");
    m_detailBoxes = {name, address, city, zip, phone, email, website};

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // Grid rows 0 to 6: Name, Address, City, then State with Zip Code in one row, then Phone,
    // Email and Website. Single boxes span columns 1 to 3.
    const std::pair<const char*, QLineEdit*> rows[] = {{"Name:", name}, {"Address:", address}, {"City:", city}};
    int row = 0;
    for (const auto& [text, b] : rows) {
        grid->addWidget(label(text, b), row, 0);
        grid->addWidget(b, row, 1, 1, 3);
        ++row;
    }
    grid->addWidget(label("State:", m_state), row, 0);
    grid->addWidget(m_state, row, 1);
    auto* zipLabel = label("Zip Code:", zip);
    zipLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(zipLabel, row, 2);
    grid->addWidget(zip, row, 3);
    ++row;
    const std::pair<const char*, QLineEdit*> more[] = {{"Phone:", phone}, {"Email:", email}, {"Website:", website}};
    for (const auto& [text, b] : more) {
        grid->addWidget(label(text, b), row, 0);
        grid->addWidget(b, row, 1, 1, 3);
        ++row;
    }
    // Column 3 takes the extra width, so the Zip box and the spanning boxes stretch while the
    // State combo keeps its maximum of 80.
    grid->setColumnStretch(3, 1);

    auto* edit = controls::commandButton(QStringLiteral("cmdEditg"), QStringLiteral("&Edit"), panel);
    auto* cancel = controls::commandButton(QStringLiteral("cmdCancelg"), QStringLiteral("&Cancel"), panel);
    auto* save = controls::commandButton(QStringLiteral("cmdSaveg"), QStringLiteral("&Save"), panel);
    cancel->setEnabled(false);
    save->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(edit);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return panel;
}

QWidget* SetupWindow::buildListPanel(const char* name, int panel)
{
    auto* container = new QFrame(this);
    container->setObjectName(QLatin1String(name));
    container->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const ReferenceListInfo& info : referenceLists()) {
        // panel is the ReferenceListInfo::Panel value cast to int by the caller. Rows of other
        // panels are skipped.
        if (static_cast<int>(info.panel) != panel)
            continue;
        auto* list = new ReferenceList(info, m_services.database, container);
        layout->addWidget(list);
        m_lists << list;
    }
    layout->addStretch(1);
    return container;
}

void SetupWindow::showPanel(QWidget* panel)
{
    // The other two panels are hidden before the chosen one is shown. Showing the already visible
    // panel changes nothing.
    for (QWidget* p : {m_picFish, m_picTrip, m_picInfo})
        if (p != panel)
            p->hide();
    panel->show();
}

void SetupWindow::showHelp()
{
    controls::showHelp(m_services, kHelpTopic, this);
}

void SetupWindow::showMainWindow()
{
    m_services.windows.showMainIfLoaded();
}

void SetupWindow::closeEvent(QCloseEvent* event)
{
    // Closing is never refused; a pending row is dropped when the data sources unload.
    event->accept();
    // Set before showing the main window, so the later destructor skips its own call.
    m_mainShown = true;
    showMainWindow();
}

QWidget* makeSetupWindow(Services& services)
{
    // Returned without a parent, as a top-level window owned by the caller.
    return new SetupWindow(services);
}

} // namespace quorvik
