/*
 * Builds and runs the search window: a word box, a list of found bookings, ten buttons that each
 * search one field, and Help and Exit. On opening, load opens the window's own BookingFinder on
 * the program's database file and starts a scan of every booking. A button click clears the model
 * and starts a scan of that button's field for the typed word. In both cases the finder must have
 * started before FoundLinesModel::begin is called, and the model's reading must be stopped with
 * clear before the finder is closed. Errors from a start call or from the model's failed signal
 * all go to readFailed.
 */
#include "main/search/searchwindow.h"

#include "controls/windowparts.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "platform/programfolder.h"
#include "data/recordwindow.h"
#include "main/search/foundlinesmodel.h"
#include "platform/messages.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace quorvik {

namespace {

// Help topic number handed to controls::showHelp by the Help button.
constexpr int kHelpTopic = 3200;

// The search buttons in tab order: down the left column, then down the right one.
struct SearchButton
{
    const char* name;
    const char* caption;
    int column;
    int row;
    // The field the finder scans for the typed word; shownField is shown in parentheses after each
    // line's date, and it is Name only for the Customer button.
    const char* field;      // searched
    const char* shownField; // in parentheses
};

// A plain list of one column. A table view, because it takes in a batch of lines at a constant cost
// where a list view lays out every line again, which on long lists makes each batch slower.
class LinesView final : public QTableView
{
public:
    // Rows take one fixed height from the font, so the view never measures rows one by one; the
    // single column stretches to the view's width, which is why the horizontal scroll bar is
    // turned off.
    explicit LinesView(QWidget* parent) : QTableView(parent)
    {
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
        verticalHeader()->hide();
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        setShowGrid(false);
        setWordWrap(false);
        // Tab leaves the list for the next control in the window's tab order instead of moving
        // between cells.
        setTabKeyNavigation(false);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    // Home and End go to the first and the last line, as in a list.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // End goes to the last row the model reports at the moment of the key press.
        if (model() && model()->rowCount() > 0) {
            if (action == MoveHome)
                return model()->index(0, 0);
            if (action == MoveEnd)
                return model()->index(model()->rowCount() - 1, 0);
        }
        return QTableView::moveCursor(action, modifiers);
    }
};

// Each entry becomes one button at (row, column) of the grid, but the array order sets the tab
// order: Customer (column 0, row 1) comes second and Structure Fished (column 1, row 0) sixth.
constexpr SearchButton kSearchButtons[] = {
    {"Command1", "Lakes or Rivers", 0, 0, "Lake", "Lake"}, {"Command2", "Customer", 0, 1, "Name", "Name"},
    {"Command3", "Lake Areas", 0, 2, "Lake Area", "Lake"}, {"Command5", "Depth Fished", 0, 3, "Depth", "Lake"},
    {"Command6", "Weather", 0, 4, "Weather", "Lake"},      {"Command4", "Structure Fished", 1, 0, "Structure", "Lake"},
    {"Command7", "Lure Used", 1, 1, "Lure", "Lake"},       {"Command9", "Lure Color", 1, 2, "Lure Color", "Lake"},
    {"Command8", "Trip Remarks", 1, 3, "Remarks", "Lake"}, {"Command10", "Type Fish", 1, 4, "Species", "Lake"},
};

} // namespace

SearchWindow::SearchWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(windownames::kSearch));
    setWindowTitle(QStringLiteral("Search Form"));
    // A fixed single border: the close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // load calls m_lines->begin(), and m_lines is only created in buildLayout, so this order is
    // needed.
    buildLayout();
    load();
}

SearchWindow::~SearchWindow()
{
    // Reading is stopped before the finder closes, so no later piece of the model's reading runs
    // against a closed finder.
    m_lines->clear();
    m_finder.close();
}

void SearchWindow::buildLayout()
{
    auto* searchFor = new QLabel(QStringLiteral("Search for:"), this);
    searchFor->setObjectName(QStringLiteral("Label1"));
    m_word = new QLineEdit(this);
    m_word->setObjectName(QStringLiteral("Text1"));
    searchFor->setBuddy(m_word);

    auto* contain = new QLabel(QStringLiteral("Bookings that contain the search word."), this);
    contain->setObjectName(QStringLiteral("Label2"));

    // The model reads from m_finder by reference; both live as long as this window, the model as
    // its child.
    m_lines = new FoundLinesModel(m_finder, this);
    connect(m_lines, &FoundLinesModel::failed, this, &SearchWindow::readFailed);
    m_list = new LinesView(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setModel(m_lines);

    auto* searchIn = new QLabel(QStringLiteral("Search in:"), this);
    searchIn->setObjectName(QStringLiteral("Label3"));
    searchIn->setAlignment(Qt::AlignCenter);
    searchIn->setAutoFillBackground(true);
    // The band takes the colours of the active state, so its look does not change when the window
    // loses focus; autoFillBackground is needed for the label to paint its Window colour at all.
    QPalette titleColours = searchIn->palette();
    titleColours.setColor(QPalette::Window, titleColours.color(QPalette::Active, QPalette::Highlight));
    titleColours.setColor(QPalette::WindowText, titleColours.color(QPalette::Active, QPalette::HighlightedText));
    searchIn->setPalette(titleColours);
    QFont bold = searchIn->font();
    bold.setBold(true);
    searchIn->setFont(bold);

    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(8);
    buttons->setVerticalSpacing(4);
    // Tab order starts at the word box and the list, then every search button in array order; Exit
    // comes before Help even though Help sits to its left.
    QList<QWidget*> tabOrder = {m_word, m_list};
    for (const SearchButton& b : kSearchButtons) {
        QPushButton* button = controls::commandButton(QLatin1String(b.name), QString::fromLatin1(b.caption), this);
        const QString field = QString::fromLatin1(b.field);
        const QString shown = QString::fromLatin1(b.shownField);
        // field and shown are captured by value, so each button keeps its own pair after the
        // loop's strings are gone.
        connect(button, &QPushButton::clicked, this, [this, field, shown] { search(field, shown); });
        buttons->addWidget(button, b.row, b.column);
        tabOrder << button;
    }

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    QPushButton* help = controls::commandButton(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    connect(help, &QPushButton::clicked, this, [this] { controls::showHelp(m_services, kHelpTopic, this); });
    QPushButton* exit = controls::commandButton(QStringLiteral("cmdExit"), QStringLiteral("&Exit"), this);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    tabOrder << exit << help;

    auto* wordRow = new QHBoxLayout;
    wordRow->addWidget(searchFor);
    wordRow->addWidget(m_word, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch(1);
    bottom->addWidget(exit);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(6);
    root->addLayout(wordRow);
    root->addWidget(contain);
    root->addWidget(m_list, 1);
    root->addWidget(searchIn);
    root->addLayout(buttons);
    root->addWidget(line);
    root->addLayout(bottom);

    // Chains each widget to the next: m_word, then m_list, then Command1, Command2 and so on.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // A fixed single border at the window's own size, centred on the screen.
    const QSize client = QSize(controls::px(4395), controls::px(5340)).expandedTo(minimumSizeHint());
    setFixedSize(client);
    // Centred after the size is fixed, so the centring uses the final size.
    controls::centreOnScreen(this);
    m_word->setFocus();
}

void SearchWindow::load()
{
    // Every booking whose date is set, the lake in parentheses.
    QString error;
    const QString path = m_services.file(QString::fromLatin1(kDatabaseFileName));
    // The first scan has no field and no word and shows the lake after each date; when open fails,
    // start is never called, since || stops at the first false.
    if (!m_finder.open(path, &error) || !m_finder.start(QString(), QString(), QStringLiteral("Lake"), &error)) {
        // Locked by another program: said once, and the window is not shown with an empty list.
        if (m_finder.wasLocked())
            markUnreadable(this);
        // m_searched is still false here, so the message is about the bookings, not the word.
        readFailed(error);
        return;
    }
    m_lines->begin();
}

void SearchWindow::search(const QString& field, const QString& shownField)
{
    // Set before the scan starts, so any failure from here on is reported as a problem with the
    // typed word.
    m_searched = true;
    // The old scan's lines are dropped before the finder starts a new scan.
    m_lines->clear();
    // The word exactly as typed; it is handed to the engine as a value, never as query text.
    QString error;
    if (!m_finder.start(field, m_word->text(), shownField, &error)) {
        readFailed(error);
        return;
    }
    m_lines->begin();
}

void SearchWindow::readFailed(const QString& error)
{
    if (!m_searched) {
        m_services.messages.warning(this, messageLines({QStringLiteral("The bookings could not be read."), error}));
        return;
    }
    // Once any search has run, every failure, whatever its error text, gets the same advice about
    // the typed word, and focus returns to the word box for retyping.
    m_services.messages.warning(this,
                                messageLines({QStringLiteral("Please enter letters or numbers only."),
                                              QStringLiteral("No apostrophies or punctuation marks.")}),
                                QStringLiteral("Search Error"));
    m_word->setFocus();
}

void SearchWindow::closeEvent(QCloseEvent* event)
{
    // Nothing of this window holds the file once it is closed.
    m_lines->clear();
    m_finder.close();
    event->accept();
}

QWidget* makeSearchWindow(Services& services)
{
    // Returned without a parent, so it opens as a top-level window of its own.
    return new SearchWindow(services);
}

} // namespace quorvik
