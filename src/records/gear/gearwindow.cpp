/*
 * Builds the fishing gear window: three tabs, each with its own data source on a table, bound
 * boxes, a keyed toolbar and a Select frame of move buttons, all driven by a RecordSet. The tabs
 * differ only through one row of kTabValues, picked by tab position. The pages must exist before
 * makeRecordSets, because setUpRecords looks up their boxes and move buttons by object name and
 * reads each page's toolbar actions. All tabs share one count label above them; its colour changes
 * when the user chooses a tab.
 */
#include "records/gear/gearwindow.h"

#include "app/formactivation.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "controls/keyedtoolbar.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quorvik {

namespace {

using controls::px;

// A bound box of a tab: its name, its caption, its field, and whether it takes several lines.
struct BoxRow
{
    // setUpRecords finds the box again by this object name anywhere in the window, so no two rows
    // may share a name.
    const char* name;
    const char* caption;
    // The column of the tab's table that the box is bound to.
    const char* field;
    // Set for a note box (QPlainTextEdit), clear for a one-line QLineEdit.
    bool multiLine;
};

// buildRodsPage puts the first three rows in the left column and the fourth on the right as
// remarks, so each of these lists needs exactly four rows with the multi-line row last.
const BoxRow kReelBoxes[] = {{"Text1", "Make:", "Reel Make", false},
                             {"Text2", "Model:", "Reel Model", false},
                             {"Text3", "Type:", "Reel Type", false},
                             {"Text4", "Remarks:", "Reel Note", true}};
const BoxRow kRodBoxes[] = {{"Text5", "Make:", "Rod Make", false},
                            {"Text6", "Model:", "Rod Model", false},
                            {"Text7", "Length:", "Rod Length", false},
                            {"Text8", "Remarks:", "Rod Note", true}};
// buildBoatPage lays out the first three rows of each of these lists.
const BoxRow kBoatBoxes[] = {{"Text9", "Make & Model:", "Boat", false},
                             {"Text10", "Serial No:", "Serial", false},
                             {"Text11", "Notes:", "Maint", true}};
const BoxRow kMotorBoxes[] = {{"Text12", "Make & Model:", "Motor", false},
                              {"Text13", "Serial No:", "SerialM", false},
                              {"Text14", "Notes:", "MaintM", true}};
// Combo1 "Item:" comes first on this tab.
const BoxRow kEquipmentBoxes[] = {{"Text15", "Make:", "Make", false},
                                  {"Text16", "Model:", "Model", false},
                                  {"Text17", "Serial No:", "Serial No", false},
                                  {"Text18", "Price:", "Price", false},
                                  {"Text19", "Remarks:", "Remarks", true}};

// These fill the Item drop-down. The drop-down is made typeable, so the entries are offered
// choices only.
const char* const kItems[] = {"Depth Finder",    "Trolling Motor", "Global Positioning System",
                              "Spare Prop",      "Life Jacket",    "Tackle Box",
                              "Battery Charger", "Downrigger",     "Rain Suit"};

// What differs from tab to tab.
struct TabValues
{
    const char* title;
    // The data source's object name; table names the table it reads.
    const char* source;
    const char* table;
    const char* toolbar;
    const char* frame;
    // This is appended to cmdFirst, cmdBack, cmdNext and cmdLast, keeping each tab's move buttons
    // apart when they are found by name.
    const char* moveSuffix; // cmdFirst, cmdFirstB, cmdFirstE...
    const char* newTip;
    const char* editTip;
    const char* deleteTip;
    // Handed to the RecordSet as the text of the count label.
    const char* countText;
    int red, green, blue; // the count's colour when the tab is chosen
    const char* noun;
    const char* firstNotice;
    const char* lastNotice;
    // The first two texts of the delete guard; the third is the same for every tab.
    const char* guard[2];
    const char* question;
    // The report file passed to printReport, and the topic passed to showHelp.
    const char* report;
    int helpTopic;
};

// Row 0 is the rods page, row 1 the boat page and row 2 the equipment page. createTabs adds the
// pages in this order, and every builder and setUpRecords index this table by that position.
const TabValues kTabValues[GearWindow::kTabs] = {
    {"Rods and Reels",
     "Data1",
     "Rods",
     "Toolbar1",
     "Frame5",
     "",
     "Add a new Rod or Reel",
     "Edit this Rod or Reel",
     "Delete this Rod and Reel",
     " Rods and Reels are saved.",
     0,
     128,
     0,
     "Rod and Reel",
     "This is the first Rod and Reel.",
     "This is the last Rod and Reel.",
     {"This Rod and Reel can not be deleted.", "You can edit this Rod and Reel."},
     "Are you sure you want to delete this Rod and Reel?",
     "rods.rpt",
     2600},
    {"Boat and Motor",
     "Data2",
     "Boat",
     "Toolbar2",
     "Frame8",
     "B",
     "Add a new Boat and Motor",
     "Edit this Boat and Motor",
     "Delete this Boat and Motor",
     " Boats and Motors are saved.",
     128,
     0,
     0,
     "Boat and Motor",
     "This is the first boat record.",
     "This is the last boat record.",
     {"This Boat and Motor can not be deleted.", "You can edit this Boat and Motor."},
     "Are you sure you want to delete this Boat and Motor?",
     "boat.rpt",
     2700},
    {"Other Equipment",
     "Data3",
     "Equipment",
     "Toolbar3",
     "Frame7",
     "E",
     "Add new Equipment",
     "Edit this item",
     "Delete this item",
     " Equipment Items are saved.",
     0,
     0,
     192,
     "item",
     "This is the first item.",
     "This is the last item.",
     {"This item can not be deleted.", "You can edit this item."},
     "Are you sure you want to delete this item?",
     "equipment.rpt",
     2800},
};

// The box gets the row's object name, which the data binding finds it by later.
QWidget* makeBox(const BoxRow& row, QWidget* parent)
{
    QWidget* box = nullptr;
    if (row.multiLine) {
        auto* text = new QPlainTextEdit(parent);
        controls::makeNoteBox(text);
        box = text;
    } else {
        box = new QLineEdit(parent);
    }
    box->setObjectName(QLatin1String(row.name));
    return box;
}

QLabel* caption(const char* text, QWidget* parent, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setAlignment(alignment);
    return label;
}

QGroupBox* group(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    QFont font = box->font();
    // Qt passes this font on to children that set none of their own, so the captions and boxes in
    // the group take 9.75 points too.
    font.setPointSizeF(9.75);
    box->setFont(font);
    return box;
}

} // namespace

GearWindow::GearWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(windownames::kGear), QStringLiteral("Fishing Gear Log"));

    // The data sources come first because openSources and setUpRecords both use them.
    createDataSources(services);
    createCount();
    // The pages and their named widgets must exist before makeRecordSets, which looks them up.
    createTabs();
    createLayout();
    openSources(services);
    makeRecordSets();
    watchActivation(services);

    controls::placeCentred(this, 8940, 6795);
}

void GearWindow::createDataSources(Services& services)
{
    for (int tab = 0; tab < kTabs; ++tab) {
        const TabValues& v = kTabValues[tab];
        // Each source is parented to the window and reads the table of its tab's row.
        m_pages[tab].data = new DataSource(services.database, QString::fromLatin1(v.table), this);
        m_pages[tab].data->setObjectName(QString::fromLatin1(v.source));
    }
}

void GearWindow::createCount()
{
    m_count = new QLabel(QStringLiteral("Rods and Reels"), this);
    m_count->setObjectName(QStringLiteral("Label22"));
    m_count->setAlignment(Qt::AlignCenter);
    QFont countFont = m_count->font();
    countFont.setBold(true);
    // Bold, one point larger than the font the label inherits.
    countFont.setPointSizeF(countFont.pointSizeF() + 1);
    m_count->setFont(countFont);
}

void GearWindow::createTabs()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->addTab(buildRodsPage(), QString::fromLatin1(kTabValues[0].title));
    m_tabs->addTab(buildBoatPage(), QString::fromLatin1(kTabValues[1].title));
    m_tabs->addTab(buildEquipmentPage(), QString::fromLatin1(kTabValues[2].title));
    // Nothing reaches tabChosen here, because that connection is made later in watchActivation.
    m_tabs->setCurrentIndex(0);
}

void GearWindow::createLayout()
{
    // Left: a picture strip; right: the count over the tabs.
    QWidget* strip = controls::picturePanel(
        this, QStringLiteral("Image5"),
        {QStringLiteral("quorvik"), QStringLiteral("preferences-system-32"), QStringLiteral("weather-few-clouds-32")});
    // The picture strip keeps its width; the count and the tabs take what is left.
    strip->setFixedWidth(px(1185));
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("Image4"));
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 4, 0, 4);
    // The count is centred in its band, with a stretch factor of 1.
    bandLayout->addWidget(m_count, 1, Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(band);
    // The tabs take all the height the band leaves.
    right->addWidget(m_tabs, 1);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 3, 6, 6);
    root->setSpacing(6);
    root->addWidget(strip);
    root->addLayout(right, 1);
}

void GearWindow::openSources(Services& services)
{
    QList<DataSource*> sources;
    for (int tab = 0; tab < kTabs; ++tab)
        sources << m_pages[tab].data;
    // The three sources are opened together, with one message given if they fail.
    openWindowSources(services.messages, this, sources, QStringLiteral("The fishing gear could not be opened."));
}

void GearWindow::makeRecordSets()
{
    for (int tab = 0; tab < kTabs; ++tab)
        setUpRecords(tab);
}

void GearWindow::watchActivation(Services& services)
{
    // Only a tab the user chooses colours the count.
    connect(m_tabs, &QTabWidget::currentChanged, this, &GearWindow::tabChosen);
    // The activation counts the rods, whichever tab is current, in the colour standing.
    new FormActivation(services.windows, this, [this] { m_pages[0].records->rewriteCount(); });
}

GearWindow::~GearWindow() = default;

QWidget* GearWindow::pageFrame(int tab, QWidget* page, QLayout* body)
{
    const TabValues& v = kTabValues[tab];
    Page& p = m_pages[tab];
    // setUpRecords looks these actions up by their first strings ("New", "Edit", "Undo", "Save",
    // "Delete", "Print", "Help", "Exit"), so those keys must stay as they are.
    p.toolbar = new KeyedToolbar(QString::fromLatin1(v.toolbar),
                                 {{"New", "New ", v.newTip, "document-new"},
                                  {"Edit", "Edit ", v.editTip, "accessories-text-editor"},
                                  {"Undo", "Undo ", "Undo changes", "edit-undo", false},
                                  {"Save", "Save ", "Save changes", "document-save", false},
                                  {"Delete", "Delete ", v.deleteTip, "edit-delete"},
                                  {nullptr, nullptr, nullptr, nullptr, true, px(615)},
                                  {"Print", "Print", "Print Preview", "document-print-preview"},
                                  {"Help", "Help", "Show Help", "help-browser"},
                                  {"Exit", "Exit", "Exit", "system-log-out"}},
                                 page);

    p.frame = new QGroupBox(QStringLiteral("Select"), page);
    p.frame->setObjectName(QString::fromLatin1(v.frame));
    auto* moves = new QHBoxLayout(p.frame);
    moves->setContentsMargins(8, 2, 8, 6);
    const char* const moveNames[] = {"cmdFirst", "cmdBack", "cmdNext", "cmdLast"};
    const char* const moveCaptions[] = {"<< First", "< Back", "Next >", "Last >>"};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(moveCaptions[i]), p.frame);
        // Tab 1 gets cmdFirstB, cmdBackB and so on. Tab 0 has an empty suffix and gets the bare
        // names.
        button->setObjectName(QLatin1String(moveNames[i]) + QLatin1String(v.moveSuffix));
        button->setMinimumWidth(px(765));
        moves->addWidget(button);
    }

    // Top to bottom: the toolbar, the body taking the spare height, then the Select frame centred.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->setSpacing(6);
    layout->addWidget(p.toolbar);
    layout->addLayout(body, 1);
    layout->addWidget(p.frame, 0, Qt::AlignHCenter);
    return page;
}

QWidget* GearWindow::buildRodsPage()
{
    // The page has no parent until pageFrame returns it and createTabs adds it as a tab.
    auto* page = new QWidget;
    Page& p = m_pages[0];
    // Two groups, each: captions above their boxes on the left, the remarks on the right.
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    // Each rows pointer is read at indexes 0 to 3, which relies on four entries per list.
    const std::pair<const char*, const BoxRow*> groups[] = {{"Reels", kReelBoxes}, {"Rods", kRodBoxes}};
    for (const auto& [title, rows] : groups) {
        QGroupBox* box = group(QString::fromLatin1(title), page);
        auto* grid = new QGridLayout(box);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(2);
        for (int i = 0; i < 3; ++i) {
            QWidget* edit = makeBox(rows[i], box);
            // Captions go in rows 0, 2 and 4, with their boxes under them in rows 1, 3 and 5. The
            // remarks caption sits in row 0 of column 1, and its box spans rows 1 to 5.
            grid->addWidget(caption(rows[i].caption, box), 2 * i, 0);
            grid->addWidget(edit, 2 * i + 1, 0);
            p.boxes << edit;
        }
        QWidget* remarks = makeBox(rows[3], box);
        grid->addWidget(caption(rows[3].caption, box), 0, 1);
        grid->addWidget(remarks, 1, 1, 5, 1);
        // Spare width is split between the columns in the ratio 2715 to 3735.
        grid->setColumnStretch(0, 2715);
        grid->setColumnStretch(1, 3735);
        p.boxes << remarks;
        body->addWidget(box);
    }
    // The boxes run Text1 to Text8 in order, and Text1 takes the focus for both New and Edit.
    p.newFocus = p.firstText = p.boxes.first();
    return pageFrame(0, page, body);
}

QWidget* GearWindow::buildBoatPage()
{
    auto* page = new QWidget;
    Page& p = m_pages[1];
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    const std::pair<const char*, const BoxRow*> groups[] = {{"Boat", kBoatBoxes}, {"Motor", kMotorBoxes}};
    for (const auto& [title, rows] : groups) {
        QGroupBox* box = group(QString::fromLatin1(title), page);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        for (int i = 0; i < 3; ++i) {
            QWidget* edit = makeBox(rows[i], box);
            // Only the notes row of each group is multi-line, and it gets a fixed height.
            if (rows[i].multiLine)
                edit->setFixedHeight(px(975));
            form->addRow(caption(rows[i].caption, box, Qt::AlignRight | Qt::AlignVCenter), edit);
            p.boxes << edit;
        }
        body->addWidget(box);
    }
    p.newFocus = p.firstText = p.boxes.first();
    return pageFrame(1, page, body);
}

QWidget* GearWindow::buildEquipmentPage()
{
    auto* page = new QWidget;
    Page& p = m_pages[2];
    QGroupBox* box = group(QString(), page);
    auto* form = new QFormLayout;
    form->setVerticalSpacing(7);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto* item = new QComboBox(box);
    item->setObjectName(QStringLiteral("Combo1"));
    controls::makeTypeable(item);
    for (const char* entry : kItems)
        item->addItem(QString::fromLatin1(entry));
    form->addRow(caption("Item:", box, Qt::AlignRight | Qt::AlignVCenter), item);
    // The Item drop-down comes first in the boxes, ahead of Text15 to Text19.
    p.boxes << item;
    for (const BoxRow& row : kEquipmentBoxes) {
        QWidget* edit = makeBox(row, box);
        if (row.multiLine)
            edit->setFixedHeight(px(1215));
        form->addRow(caption(row.caption, box, Qt::AlignRight | Qt::AlignVCenter), edit);
        p.boxes << edit;
    }

    auto* instruction = new QLabel(QStringLiteral("Select an Item or type your own in the item box."), box);
    instruction->setObjectName(QStringLiteral("Label21"));
    instruction->setAlignment(Qt::AlignCenter);
    QWidget* picture =
        controls::picturePanel(box, QStringLiteral("Image3"), {QStringLiteral("preferences-system-32")}, Qt::Horizontal);
    picture->setFixedWidth(px(2115));

    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(12);
    grid->addLayout(form, 0, 0);
    grid->addWidget(picture, 0, 1);
    grid->addWidget(instruction, 1, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    auto* body = new QVBoxLayout;
    body->addWidget(box);
    body->addStretch(1);
    // New puts the focus on the Item drop-down. Edit puts it on Make (Text15), index 1 of the
    // boxes.
    p.newFocus = item;
    p.firstText = p.boxes.value(1);
    return pageFrame(2, page, body);
}

void GearWindow::setUpRecords(int tab)
{
    const TabValues& v = kTabValues[tab];
    Page& p = m_pages[tab];
    // Each tab's rows are the same ones its builder made boxes from. The equipment tab adds the
    // Combo1 row, bound to the Item column.
    const QList<BoxRow> fields = [tab] {
        switch (tab) {
        case 0:
            return QList<BoxRow>(std::begin(kReelBoxes), std::end(kReelBoxes)) +
                   QList<BoxRow>(std::begin(kRodBoxes), std::end(kRodBoxes));
        case 1:
            return QList<BoxRow>(std::begin(kBoatBoxes), std::end(kBoatBoxes)) +
                   QList<BoxRow>(std::begin(kMotorBoxes), std::end(kMotorBoxes));
        default:
            return QList<BoxRow>{{"Combo1", "Item:", "Item", false}} +
                   QList<BoxRow>(std::begin(kEquipmentBoxes), std::end(kEquipmentBoxes));
        }
    }();
    for (const BoxRow& row : fields)
        p.data->bind(findChild<QWidget*>(QLatin1String(row.name)), QString::fromLatin1(row.field));

    RecordSetup setup;
    setup.window = this;
    setup.data = p.data;
    setup.boundBoxes = p.boxes;
    setup.newFocus = p.newFocus;
    setup.editFocus = p.firstText;
    setup.newCommand = p.toolbar->action(QStringLiteral("New"));
    setup.editCommand = p.toolbar->action(QStringLiteral("Edit"));
    setup.cancelCommand = p.toolbar->action(QStringLiteral("Undo"));
    setup.saveCommand = p.toolbar->action(QStringLiteral("Save"));
    setup.deleteCommand = p.toolbar->action(QStringLiteral("Delete"));
    setup.closeCommand = p.toolbar->action(QStringLiteral("Exit"));
    const QString suffix = QString::fromLatin1(v.moveSuffix);
    // These are the buttons pageFrame named with the same suffix.
    setup.first = findChild<QPushButton*>(QStringLiteral("cmdFirst") + suffix);
    setup.back = findChild<QPushButton*>(QStringLiteral("cmdBack") + suffix);
    setup.next = findChild<QPushButton*>(QStringLiteral("cmdNext") + suffix);
    setup.last = findChild<QPushButton*>(QStringLiteral("cmdLast") + suffix);
    setup.navigationFrame = p.frame;
    setup.browseOnly = {p.toolbar->action(QStringLiteral("Print")), p.toolbar->action(QStringLiteral("Help"))};
    setup.countLabel = m_count;
    setup.countText = QString::fromLatin1(v.countText);
    setup.countOnActivation = false; // the window's activation counts the rods only
    setup.noun = QString::fromLatin1(v.noun);
    setup.saved = QStringLiteral("Changes have been saved.");
    setup.firstNotice = QString::fromLatin1(v.firstNotice);
    setup.lastNotice = QString::fromLatin1(v.lastNotice);
    // The delete guard takes the tab's two texts followed by one shared line.
    setup.deleteGuard = {QString::fromLatin1(v.guard[0]), QString::fromLatin1(v.guard[1]),
                         QStringLiteral("At least one record has to be present at all times.")};
    setup.deleteQuestion = QString::fromLatin1(v.question);
    setup.todayOnNew = false;
    setup.clearSelectionOnSave = true;
    // While one tab edits the others cannot be chosen.
    setup.stateChanged = [this, tab](bool editing) {
        // For example, while tab 1 edits, tabs 0 and 2 are disabled; leaving the edit enables them
        // again.
        for (int other = 0; other < kTabs; ++other)
            if (other != tab)
                m_tabs->setTabEnabled(other, !editing);
    };
    // The setup is moved into the RecordSet, which is parented to the window.
    p.records = new RecordSet(m_services.messages, std::move(setup), this);

    connect(p.toolbar->action(QStringLiteral("Print")), &QAction::triggered, this,
            [this, tab] { controls::printReport(m_services, QString::fromLatin1(kTabValues[tab].report)); });
    connect(p.toolbar->action(QStringLiteral("Help")), &QAction::triggered, this,
            [this, tab] { controls::showHelp(m_services, kTabValues[tab].helpTopic, this); });
}

void GearWindow::tabChosen(int tab)
{
    // currentChanged can report -1 when there is no current tab; such indexes are ignored.
    if (tab < 0 || tab >= kTabs)
        return;
    const TabValues& v = kTabValues[tab];
    m_pages[tab].records->rewriteCount();
    QPalette palette = m_count->palette();
    // The colour comes from the tab's row: dark green for rods, dark red for the boat, blue for
    // equipment.
    palette.setColor(QPalette::WindowText, QColor(v.red, v.green, v.blue));
    m_count->setPalette(palette);
}

void GearWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The main window is shown again only when the close goes ahead.
    if (event->isAccepted())
        m_services.windows.showMainIfLoaded();
}

QWidget* makeGearWindow(Services& services)
{
    // The window is created without a parent, so it is a top-level window.
    return new GearWindow(services);
}

} // namespace quorvik
