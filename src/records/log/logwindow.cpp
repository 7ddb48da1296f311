/*
 * Builds the fishing log window: a toolbar above a panel holding the Subject box, a date picker
 * laid over a date label, and the page text, all bound to fields of one data source on the Diary
 * table. The constructor's steps build on one another: the boxes exist before the source binds
 * them, and the toolbar exists before the record set and the command wiring look up its actions by
 * key. The record set runs New, Edit, Undo, Save, Delete and the moves, and calls showEditing on
 * each switch between browse and edit. The page finder drives this window through isWritingPage
 * and goToPage.
 */
#include "records/log/logwindow.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/keyedtoolbar.h"
#include "controls/windowparts.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/recordwindow.h"
#include "platform/messages.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quorvik {

namespace {

using controls::px;

// The first text of each entry is the key that action() looks up, so a key renamed here must be
// renamed in makeRecordSet and connectCommands too. Then come the caption with its mnemonic, the
// tooltip and the icon name. An empty entry is a gap between groups. Undo and Save alone pass an
// extra false.
const QList<KeyedToolbar::Entry>& toolbarEntries()
{
    // A function static: built on the first call and then returned by reference to every caller.
    static const QList<KeyedToolbar::Entry> entries{
        {"New", "&New", "Add a new page", "document-new"},
        {"Edit", "&Edit", "Add to or edit this page", "accessories-text-editor"},
        {"Cancel", "&Undo", "Cancel the changes", "edit-undo", false},
        {"Save", "&Save", "Save changes", "document-save", false},
        {"Delete", "&Delete", "Delete this page", "edit-delete"},
        {},
        {"First", "&First", "Show the first page", "go-first"},
        {"Back", "&Back", "Move back one page", "go-previous"},
        {"Next", "Nex&t", "Show the next page", "go-next"},
        {"Last", "&Last", "Show the last page", "go-last"},
        {},
        {"Find", "F&ind", "Find a page", "edit-find"},
        {},
        {"Print", "&Print", "Show Print Preview", "document-print-preview"},
        {"Help", "&Help", "Show Help for this", "help-browser"},
        {"Exit", "E&xit", "Close the Diary", "system-log-out"}};
    return entries;
}

} // namespace

LogWindow::LogWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(kWindowName), QStringLiteral("Fishing Log"));

    // Each step needs what the one before it made: openSource binds boxes from buildLayout, and
    // makeRecordSet and connectCommands read actions from the toolbar, so reordering these calls
    // leaves null pointers in use.
    createDataSource(services);
    buildLayout();
    openSource(services);
    makeRecordSet(services);
    connectCommands();

    // Every button of the toolbar in view. Its width already follows the font, so it is not scaled again
    // with the design size.
    setMinimumWidth(m_toolbar->sizeHint().width());
    controls::placeCentred(this, 8160, 6540);
}

LogWindow::~LogWindow() = default;

void LogWindow::createDataSource(Services& services)
{
    // Parented to the window, so it is destroyed with it.
    m_data = new DataSource(services.database, QStringLiteral("Diary"), this);
    m_data->setObjectName(QStringLiteral("Data1"));
}

void LogWindow::openSource(Services& services)
{
    // The single source goes in a list; the text is the first line of the warning. The binds below
    // run whether or not the open succeeded.
    openWindowSources(services.messages, this, {m_data}, QStringLiteral("The fishing log could not be opened."));
    m_data->bind(m_subject, QStringLiteral("Subject"));
    m_data->bind(m_picker, QStringLiteral("Date"));
    // Date is bound twice: the picker edits it while editing, and the label shows it in browse,
    // when the picker is hidden.
    m_data->bind(m_dateLabel, QStringLiteral("Date"));
    m_data->bind(m_page, QStringLiteral("Page"));
}

QAction* LogWindow::action(const char* key) const
{
    // The key is converted from Latin-1, matching the byte literals in toolbarEntries().
    return m_toolbar->action(QString::fromLatin1(key));
}

void LogWindow::makeRecordSet(Services& services)
{
    RecordSetup setup;
    setup.window = this;
    setup.data = m_data;
    // The page text and the Subject box are the boxes the record set handles; Subject is the key
    // box, the one emptyKey asks the user to fill.
    setup.boundBoxes = {m_page, m_subject};
    setup.keyBox = m_subject;
    setup.datePicker = m_picker;
    setup.newCommand = action("New");
    setup.editCommand = action("Edit");
    setup.cancelCommand = action("Cancel");
    setup.saveCommand = action("Save");
    setup.deleteCommand = action("Delete");
    setup.first = action("First");
    setup.back = action("Back");
    setup.next = action("Next");
    setup.last = action("Last");
    // Find, Print, Help and Exit go in browseOnly; what they do on trigger is wired separately in
    // connectCommands.
    setup.browseOnly = {action("Find"), action("Print"), action("Help"), action("Exit")};
    setup.noun = QStringLiteral("page");
    setup.emptyKey = QStringLiteral("Please enter a Subject for this page.");
    setup.saved = QStringLiteral("Information has been saved.");
    setup.savedTitle = QStringLiteral("Fishing Diary");
    setup.deleteGuard = {QStringLiteral("This page can not be deleted."), QStringLiteral("You can edit this page."),
                         QStringLiteral("At least one page has to be present at all times.")};
    setup.deleteQuestion = QStringLiteral("Are you sure you want to delete this ?");
    setup.cancelNotice = QStringLiteral("Changes were not saved.");
    setup.cancelNoticeTitle = QStringLiteral("Fishing Diary");
    setup.selectOnEdit = false;
    // A saved page is not made current: after New the page shown before it is shown again.
    setup.bookmarkLastModified = false;
    // showEditing keeps the frames and the picker in step with the mode the record set reports.
    setup.stateChanged = [this](bool editing) { showEditing(editing); };
    // Back in browse, the focus goes to the page: Enter there does nothing, where on a toolbar button
    // (Delete after Save) it would run that button.
    const auto focusPage = [this] { m_page->setFocus(Qt::OtherFocusReason); };
    // One lambda serves save, cancel and delete alike.
    setup.afterSave = focusPage;
    setup.afterCancel = focusPage;
    setup.afterDelete = focusPage;
    // setup is moved in and not used after this line.
    m_records = new RecordSet(services.messages, std::move(setup), this);
}

void LogWindow::connectCommands()
{
    // The finder is opened by its registered name; it then calls back isWritingPage and goToPage
    // on this window.
    connect(action("Find"), &QAction::triggered, this,
            [this] { m_services.windows.show(QLatin1String(windownames::kPageFinder)); });
    connect(action("Print"), &QAction::triggered, this,
            [this] { controls::printReport(m_services, QStringLiteral("log.rpt")); });
    connect(action("Help"), &QAction::triggered, this, [this] { controls::showHelp(m_services, 2200, this); });
    // exit rather than close, so that Exit also shows the main window; the close box bypasses it.
    connect(action("Exit"), &QAction::triggered, this, &LogWindow::exit);
}

void LogWindow::buildLayout()
{
    // A separate panel, so its background colour and 9.75-point font reach the boxes and labels
    // but not the toolbar.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture1"));
    panel->setAutoFillBackground(true);
    QPalette background = panel->palette();
    background.setColor(QPalette::Window, QColor(236, 242, 232));
    panel->setPalette(background);
    QFont font = panel->font();
    font.setPointSizeF(9.75);
    panel->setFont(font);

    auto* subjectLabel = new QLabel(QStringLiteral("Subject:"), panel);
    subjectLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_subject = new QLineEdit(panel);
    m_subject->setObjectName(QStringLiteral("Text2"));
    m_subject->setFixedWidth(px(4515));

    auto* dateCaption = new QLabel(QStringLiteral("Date:"), panel);
    dateCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dateLabel = new QLabel(panel);
    m_dateLabel->setObjectName(QStringLiteral("Label3"));
    m_picker = controls::dateBox(m_services.messages, QStringLiteral("DTPicker1"), panel);
    // The design size is a floor: when the picker's own size hints are larger, they win, so its
    // contents are never cut.
    m_picker->setFixedSize(qMax(px(1575), m_picker->minimumSizeHint().width()),
                           qMax(px(315), m_picker->sizeHint().height()));

    m_page = new QPlainTextEdit(panel);
    m_page->setObjectName(QStringLiteral("Text1"));
    controls::makeNoteBox(m_page);
    // Three quarters of the design size in each direction, as a minimum only; the grid's stretch
    // lets the page grow with the window.
    m_page->setMinimumSize(px(7395) * 3 / 4, px(4695) * 3 / 4);

    // The picker stands over the date label in one cell; shown, it covers the label.
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(subjectLabel, 0, 0);
    grid->addWidget(m_subject, 0, 1, Qt::AlignLeft);
    grid->addWidget(dateCaption, 1, 0);
    grid->addWidget(m_dateLabel, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_picker, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_page, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    grid->setRowMinimumHeight(1, m_picker->height()); // nothing moves when the picker shows
    // Puts the picker above the label in stacking order, so that when shown it paints over the
    // label in their shared cell.
    m_picker->raise();

    // Made after the boxes, so that the focus starts in the Subject box and the toolbar comes last.
    m_toolbar = new KeyedToolbar(QStringLiteral("Toolbar1"), toolbarEntries(), this);
    // The toolbar on top at its natural height; the panel takes all the extra height.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_toolbar);
    root->addWidget(panel, 1);

    // Subject, picker, page; while the picker is hidden in browse, focus passes over it.
    setTabOrder(m_subject, m_picker);
    setTabOrder(m_picker, m_page);
    // The window starts in the browse look: no frames, picker hidden, date shown by the label.
    showEditing(false);
}

void LogWindow::showEditing(bool editing)
{
    m_subject->setFrame(editing);
    m_page->setFrameShape(editing ? QFrame::StyledPanel : QFrame::NoFrame);
    m_picker->setVisible(editing);
}

void LogWindow::exit()
{
    close();
    // Also when another window keeps the main window hidden.
    m_services.windows.showMainIfLoaded();
}

bool LogWindow::isWritingPage() const
{
    return m_records->isEditing();
}

bool LogWindow::goToPage(Bookmark page, QString* why)
{
    // On success Data1 stands on that page. On failure why receives the source's last error for
    // the caller to show, so why must be non-null whenever the move can fail.
    if (m_data->setBookmark(page))
        return true;
    *why = m_data->lastError();
    return false;
}

QWidget* makeLogWindow(Services& services)
{
    // No parent is given, so the window is top-level.
    return new LogWindow(services);
}

} // namespace quorvik
