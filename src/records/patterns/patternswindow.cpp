/*
 * Builds the fishing patterns window: eleven boxes described by the kBoxes table, a toolbar, a
 * frame of four move buttons and a picture strip, over one data source on the Patterns table.
 * buildLayout creates the boxes in table order and returns them; openSource binds box i to
 * kBoxes[i].field, so that list and the table must stay index-aligned. The record set drives the
 * toolbar's edit commands and the move buttons, which it finds by object name, and writes the
 * record count into the caption on each activation of the window. Closing the window shows the
 * main window again.
 */
#include "records/patterns/patternswindow.h"

#include "app/formactivation.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/datasource.h"
#include "data/fixedlists.h"
#include "data/recordwindow.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "controls/keyedtoolbar.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvik {

namespace {

using controls::px;

// Function statics that live for the whole program, which the pointers held in kBoxes rely on.
const QStringList& months()
{
    static const QStringList list{QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
                                  QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
                                  QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
                                  QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return list;
}

const QStringList& moonPhases()
{
    static const QStringList list{QStringLiteral("Full Moon"), QStringLiteral("Half Moon"),
                                  QStringLiteral("Quarter Moon"), QStringLiteral("Dark Moon")};
    return list;
}

const QStringList& lures()
{
    static const QStringList list{QStringLiteral("Crankbait"),     QStringLiteral("Zara Spook"),
                                  QStringLiteral("Popper"),        QStringLiteral("Buzz Bait"),
                                  QStringLiteral("Spinnerbait"),   QStringLiteral("Texas Rig Worm"),
                                  QStringLiteral("Carolina Rig"),  QStringLiteral("Jig n Pig"),
                                  QStringLiteral("Floating Worm"), QStringLiteral("Rattle Trap")};
    return list;
}

const QStringList& lureColours()
{
    static const QStringList list{QStringLiteral("Red"),    QStringLiteral("Blue"),  QStringLiteral("Brown"),
                                  QStringLiteral("Green"),  QStringLiteral("Black"), QStringLiteral("White"),
                                  QStringLiteral("Yellow"), QStringLiteral("Shad"),  QStringLiteral("Purple")};
    return list;
}

// The bound boxes in tab order: name, label above it, field, and the list of a drop-down.
struct Box
{
    const char* name;
    const char* label;
    const char* field;
    const QStringList* choices; // nullptr: a text box
    // Read only when choices is null: true makes a note box, false a single-line edit.
    bool multiLine;
};

// The order is used by index: entry 0, the lake, is the key box; entries 1 to 8 are the drop-downs
// laid in two columns; entries 9 and 10 are the two note boxes. field is the column that
// openSource binds the box to.
const Box kBoxes[] = {
    {"Text1", "Lake / River:", "Lake", nullptr, false},
    {"Combo1", "Month:", "Month", &months(), false},
    {"Combo2", "Air Temperature:", "Air Temp", &lists::airTemp(), false},
    {"Combo3", "Lure:", "Lure", &lures(), false},
    {"Combo4", "Structure:", "Structure", &lists::structure(), false},
    {"Combo5", "Moon Phase:", "Moon Phase", &moonPhases(), false},
    {"Combo6", "Water Temperature:", "Water Temp", &lists::waterTemp(), false},
    {"Combo7", "Lure Color:", "Lure Color", &lureColours(), false},
    {"Combo8", "Best Depth:", "Best Depth", &lists::depth(), false},
    {"Text2", "Pattern:", "Pattern", nullptr, true},
    {"Text3", "Remarks:", "Remarks", nullptr, true},
};

} // namespace

PatternsWindow::PatternsWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(windownames::kPatterns), QStringLiteral("Fishing Patterns"));

    createDataSource(services);
    // In kBoxes order; the same list serves the bindings and the record set.
    const QList<QWidget*> boxes = buildLayout();
    openSource(services, boxes);
    makeRecordSet(services, boxes);
    watchActivation(services);
    connectCommands();

    controls::placeCentred(this, 7560, 7365);
}

PatternsWindow::~PatternsWindow() = default;

void PatternsWindow::createDataSource(Services& services)
{
    m_data = new DataSource(services.database, QStringLiteral("Patterns"), this);
    m_data->setObjectName(QStringLiteral("Data1"));
}

void PatternsWindow::openSource(Services& services, const QList<QWidget*>& boxes)
{
    openWindowSources(services.messages, this, {m_data}, QStringLiteral("The fishing patterns could not be opened."));
    // Index i of boxes matches kBoxes[i]. The binds run even when the open failed.
    for (int i = 0; i < boxes.size(); ++i)
        m_data->bind(boxes.at(i), QString::fromLatin1(kBoxes[i].field));
}

void PatternsWindow::makeRecordSet(Services& services, const QList<QWidget*>& boxes)
{
    // The lake box is first in kBoxes; it is the key box, and its text goes into the delete
    // question.
    QWidget* lake = boxes.first();
    RecordSetup setup;
    setup.window = this;
    setup.data = m_data;
    setup.boundBoxes = boxes;
    setup.keyBox = lake;
    setup.newCommand = m_toolbar->action(QStringLiteral("New"));
    setup.editCommand = m_toolbar->action(QStringLiteral("Edit"));
    // Looked up under the key Undo, the key this window's toolbar gives its cancel entry.
    setup.cancelCommand = m_toolbar->action(QStringLiteral("Undo"));
    setup.saveCommand = m_toolbar->action(QStringLiteral("Save"));
    setup.deleteCommand = m_toolbar->action(QStringLiteral("Delete"));
    setup.closeCommand = m_toolbar->action(QStringLiteral("Exit"));
    // The moves are push buttons found by the object names buildLayout gave them; findChild
    // returns nullptr for a name that is not there, so those names must not change.
    setup.first = findChild<QPushButton*>(QStringLiteral("cmdFirst"));
    setup.back = findChild<QPushButton*>(QStringLiteral("cmdBack"));
    setup.next = findChild<QPushButton*>(QStringLiteral("cmdNext"));
    setup.last = findChild<QPushButton*>(QStringLiteral("cmdLast"));
    setup.navigationFrame = findChild<QGroupBox*>(QStringLiteral("Frame1"));
    setup.browseOnly = {m_toolbar->action(QStringLiteral("Print")), m_toolbar->action(QStringLiteral("Help"))};
    // The caption carries the count.
    setup.writeCount = [this](int count) {
        setWindowTitle(QStringLiteral("  ") + QString::number(count) + QStringLiteral(" Fishing Patterns Saved"));
    };
    setup.countOnActivation = false; // counted by the window's activation below
    setup.noun = QStringLiteral("Pattern");
    setup.emptyKey = QStringLiteral("Please enter a Lake or click Cancel.");
    setup.saved = QStringLiteral("Changes have been Saved.");
    // Built each time the question is asked, so it names the lake of the record shown at that
    // moment.
    setup.deleteQuestionFor = [lake] {
        return QStringLiteral("Are you sure you want to delete this Pattern for ") + boxText(lake) +
               QStringLiteral(" ?");
    };
    setup.selectOnEdit = false;
    setup.todayOnNew = false;
    m_records = new RecordSet(services.messages, std::move(setup), this);
}

void PatternsWindow::watchActivation(Services& services)
{
    // Each activation asks the record set to rewrite the count, which then reaches the caption
    // through writeCount.
    new FormActivation(services.windows, this, [this] { m_records->rewriteCount(); });
}

void PatternsWindow::connectCommands()
{
    connect(m_toolbar->action(QStringLiteral("Print")), &QAction::triggered, this,
            [this] { controls::printReport(m_services, QStringLiteral("patterns.rpt")); });
    connect(m_toolbar->action(QStringLiteral("Help")), &QAction::triggered, this,
            [this] { controls::showHelp(m_services, 3000, this); });
}

QList<QWidget*> PatternsWindow::buildLayout()
{

    QList<QWidget*> boxes;
    QList<QLabel*> labels;
    // One box and one label per kBoxes entry, in order, so labels[i] captions boxes[i].
    for (const Box& b : kBoxes) {
        QWidget* box = nullptr;
        // choices is checked first: any entry with a list becomes a drop-down whatever multiLine
        // says.
        if (b.choices) {
            auto* combo = new QComboBox(this);
            controls::makeTypeable(combo);
            combo->addItems(*b.choices);
            box = combo;
        } else if (b.multiLine) {
            auto* text = new QPlainTextEdit(this);
            controls::makeNoteBox(text);
            box = text;
        } else {
            box = new QLineEdit(this);
        }
        box->setObjectName(QLatin1String(b.name));
        boxes << box;
        labels << new QLabel(QString::fromLatin1(b.label), this);
    }

    // Named Frame1 so that makeRecordSet can find it.
    auto* frame = new QGroupBox(QStringLiteral("Select a Pattern"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* moves = new QHBoxLayout(frame);
    moves->setContentsMargins(8, 2, 8, 6);
    const std::pair<const char*, const char*> buttons[] = {
        {"cmdFirst", "<< First"}, {"cmdBack", "< Back"}, {"cmdNext", "Next >"}, {"cmdLast", "Last >>"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(caption), frame);
        // These names are the ones makeRecordSet looks up with findChild.
        button->setObjectName(QLatin1String(name));
        button->setMinimumWidth(px(1000));
        moves->addWidget(button);
    }

    // The lake across; two columns of four drop-downs, each under its label; the pattern and the remarks.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(2);
    grid->addWidget(labels.at(0), 0, 0, 1, 2);
    grid->addWidget(boxes.at(0), 1, 0, 1, 2);
    // Entry 1+i goes in column i/4, label at row 2+2*(i%4) and box just below. Example: i=5,
    // Combo6 (Water Temperature), gives column 1, label row 4, box row 5.
    for (int i = 0; i < 8; ++i) {
        const int column = i / 4;
        const int row = 2 + 2 * (i % 4);
        grid->addWidget(labels.at(1 + i), row, column);
        grid->addWidget(boxes.at(1 + i), row + 1, column);
    }
    // The two note boxes span both columns: Pattern's label on row 10 and box on row 11, Remarks
    // on rows 12 and 13.
    for (int i = 9; i < 11; ++i) {
        grid->addWidget(labels.at(i), 10 + 2 * (i - 9), 0, 1, 2);
        grid->addWidget(boxes.at(i), 11 + 2 * (i - 9), 0, 1, 2);
    }
    // Only the rows of the two note boxes stretch, sharing any extra height equally.
    grid->setRowStretch(11, 1);
    grid->setRowStretch(13, 1);
    // The six rows that hold labels above drop-downs or note boxes keep a minimum height.
    for (int row : {2, 4, 6, 8, 10, 12})
        grid->setRowMinimumHeight(row, 22);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 4, 8, 6);
    body->setSpacing(6);
    body->addLayout(grid, 1);
    // No stretch, so the frame keeps its natural size, centred under the grid.
    body->addWidget(frame, 0, Qt::AlignHCenter);

    QWidget* panel = controls::picturePanel(this, QStringLiteral("Picture1"),
                                           {QStringLiteral("weather-few-clouds-32"), QStringLiteral("quorvik"),
                                            QStringLiteral("accessories-text-editor-32")});
    panel->setFixedWidth(px(900));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(panel);
    row->addLayout(body, 1);

    // Made after the boxes, so that the focus starts in the lake box and the toolbar comes last.
    m_toolbar = new KeyedToolbar(QStringLiteral("Toolbar1"),
                                 {{},
                                  {"New", "New", "Add a new Pattern", "document-new"},
                                  {"Edit", "Edit", "Edit this Pattern", "accessories-text-editor"},
                                  {"Undo", "Cancel", "Undo any changes", "edit-undo", false},
                                  {"Save", "Save", "Save the changes", "document-save", false},
                                  {"Delete", "Delete", "Delete this Pattern", "edit-delete"},
                                  {},
                                  {"Print", "Print", "Show Print Preview", "document-print-preview"},
                                  {"Help", "Help", "Show Help for this", "help-browser"},
                                  {"Exit", "Exit", "Exit", "system-log-out"}},
                                 this);
    // The toolbar on top at its natural height; the picture strip and body take the rest.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_toolbar);
    root->addLayout(row, 1);

    // Tab order: the boxes as listed, then the moves; the toolbar last.
    QWidget* previous = nullptr;
    // setTabOrder is chained pair by pair, so focus walks the boxes in kBoxes order.
    for (QWidget* box : boxes) {
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    return boxes;
}

void PatternsWindow::closeEvent(QCloseEvent* event)
{
    // The base handler runs first; the main window is shown again only when the event is accepted,
    // so the close box and Exit both bring it back.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_services.windows.showMainIfLoaded();
}

QWidget* makePatternsWindow(Services& services)
{
    // No parent is given, so the window is top-level.
    return new PatternsWindow(services);
}

} // namespace quorvik
