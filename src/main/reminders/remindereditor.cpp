/*
 * Builds the window that edits reminders one at a time over the Reminder table, then hands its
 * widgets to a RecordSet that runs the New, Edit, Cancel, Save, Delete, Close and move buttons.
 * The constructor's order matters: the data source must exist before openSource binds the widgets
 * that buildLayout made, and makeRecordSet needs every widget and the opened source. After each
 * save or delete the RecordSet calls refreshList, which loads the reminder list window if needed
 * and re-reads its rows. newReminderOnDate lets other code open the editor on a new reminder with
 * a given date.
 */
#include "main/reminders/remindereditor.h"

#include "controls/windowparts.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/recordwindow.h"
#include "main/reminders/reminderlist.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvik {

namespace {

// Makes a push button owned by `parent` through Qt's parent chain, with its object name taken from
// a Latin-1 literal.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

ReminderEditor::ReminderEditor(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QStringLiteral("Add or Edit a Reminder"));

    // The order is fixed: openSource binds m_date and m_text, which buildLayout creates, and
    // makeRecordSet needs every button and the opened source.
    createDataSource(services);
    buildLayout();
    openSource(services);
    makeRecordSet(services);

    // Raises the date box's minimum width to its current size hint once the box is bound, and
    // never lowers the minimum that buildLayout gave it.
    m_date->setMinimumWidth(qMax(m_date->minimumWidth(), m_date->sizeHint().width()));
    // Sizes the window from a base size scaled by controls::px and the font, then centres it;
    // centring comes second because it needs the final size.
    resizeForFont(this, QSize(controls::px(6720), controls::px(3270)));
    controls::centreOnScreen(this);
}

ReminderEditor::~ReminderEditor() = default;

void ReminderEditor::createDataSource(Services& services)
{
    // A Qt child of the window, so it is destroyed with the window.
    m_data = new DataSource(services.database, QStringLiteral("Reminder"), this);
    m_data->setObjectName(QStringLiteral("Data1"));
}

void ReminderEditor::openSource(Services& services)
{
    // When opening fails, openWindowSources shows the given warning, and the binds below run
    // either way.
    openWindowSources(services.messages, this, {m_data}, QStringLiteral("The reminders could not be opened."));
    m_data->bind(m_date, QStringLiteral("Date"));
    m_data->bind(m_text, QStringLiteral("Reminder"));
}

void ReminderEditor::makeRecordSet(Services& services)
{
    RecordSetup setup;
    setup.window = this;
    setup.data = m_data;
    // The reminder box is both the one bound box and the key box, while the date reaches the
    // record set only as its date picker.
    setup.boundBoxes = {m_text};
    setup.keyBox = m_text;
    setup.datePicker = m_date;
    setup.newCommand = m_add;
    setup.editCommand = m_edit;
    setup.cancelCommand = m_undo;
    setup.saveCommand = m_save;
    setup.deleteCommand = m_delete;
    setup.closeCommand = m_close;
    setup.first = m_first;
    setup.back = m_back;
    setup.next = m_next;
    setup.last = m_last;
    setup.navigationFrame = m_frame;
    setup.editingNotice = m_notice;
    setup.countLabel = m_count;
    setup.countText = QStringLiteral(" Reminders are saved.");
    setup.noun = QStringLiteral("Reminder");
    setup.emptyKey = QStringLiteral("Please enter a Reminder or click Cancel.");
    setup.saved = QStringLiteral("Information has been Saved !");
    setup.savedTitle = QStringLiteral("Information Saved");
    // The list shows the table anew after every save and every delete.
    setup.afterSave = [this] { refreshList(); };
    setup.afterDelete = [this] { refreshList(); };
    // The record set is a Qt child of this window and receives the setup by move, along with the
    // two callbacks that capture this.
    m_records = new RecordSet(services.messages, std::move(setup), this);
}

void ReminderEditor::buildLayout()
{
    auto* dateLabel = new QLabel(QStringLiteral("Date"), this);
    dateLabel->setObjectName(QStringLiteral("lblDate"));
    m_date = controls::dateBox(m_services.messages, QStringLiteral("DTPicker1"), this);
    // The minimum width is the larger of the scaled base width and the box's own minimum size
    // hint.
    m_date->setMinimumWidth(std::max(controls::px(1575), m_date->minimumSizeHint().width()));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Label1"));
    m_count->setAlignment(Qt::AlignCenter);

    auto* textLabel = new QLabel(QStringLiteral("Reminder"), this);
    textLabel->setObjectName(QStringLiteral("lblReminder"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    // Tab moves focus out of the box instead of typing a tab character, which lets the tab order
    // set at the end run from the date to the reminder to New.
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setTabChangesFocus(true);
    textLabel->setBuddy(m_text);

    // Hidden until the record set, which receives it as editingNotice, shows it. The background
    // fill is needed for the pale window colour to be painted.
    m_notice = new QLabel(QStringLiteral("  Click Cancel or Save before you can exit. "), this);
    m_notice->setObjectName(QStringLiteral("Label4"));
    m_notice->setFrameShape(QFrame::Box);
    m_notice->setAutoFillBackground(true);
    QPalette notice = m_notice->palette();
    notice.setColor(QPalette::Window, QColor(255, 255, 192));
    notice.setColor(QPalette::WindowText, Qt::black);
    m_notice->setPalette(notice);
    m_notice->hide();

    auto* menuLabel = new QLabel(QStringLiteral("Menu"), this);
    menuLabel->setObjectName(QStringLiteral("lblMenu"));
    menuLabel->setAlignment(Qt::AlignCenter);
    m_add = button(this, "cmdAdd", QStringLiteral("&New"));
    m_edit = button(this, "cmdEdit", QStringLiteral("&Edit"));
    m_undo = button(this, "cmdUndo", QStringLiteral("C&ancel"));
    m_save = button(this, "cmdSave", QStringLiteral("&Save"));
    m_delete = button(this, "cmdDelete", QStringLiteral("&Delete"));
    m_close = button(this, "cmdClose", QStringLiteral("&Close"));
    // Cancel and Save start disabled because nothing is being edited when the window opens.
    m_undo->setEnabled(false);
    m_date->setWayOut(m_undo);
    m_save->setEnabled(false);

    // The four move buttons live inside this group box, laid out in one row.
    m_frame = new QGroupBox(QStringLiteral("Select a Reminder"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_first = button(m_frame, "cmdFirst", QStringLiteral("First"));
    m_back = button(m_frame, "cmdBack", QStringLiteral("Back"));
    m_next = button(m_frame, "cmdNext", QStringLiteral("Next"));
    m_last = button(m_frame, "cmdLast", QStringLiteral("Last"));
    auto* moves = new QHBoxLayout(m_frame);
    moves->setContentsMargins(6, 2, 6, 4);
    for (QPushButton* b : {m_first, m_back, m_next, m_last}) {
        b->setMinimumWidth(52);
        moves->addWidget(b);
    }

    // Left: the date and count line, the box with its label and notice, the moves under it.
    auto* left = new QGridLayout;
    left->setHorizontalSpacing(6);
    left->setVerticalSpacing(2);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(dateLabel);
    dateLine->addWidget(m_date);
    left->addLayout(dateLine, 0, 0, Qt::AlignLeft);
    left->addWidget(m_count, 0, 1, Qt::AlignCenter);
    // The notice stands above the box's right end, on the line of the box's label.
    auto* labelLine = new QHBoxLayout;
    labelLine->addWidget(textLabel, 0, Qt::AlignBottom);
    labelLine->addStretch(1);
    labelLine->addWidget(m_notice, 0, Qt::AlignBottom);
    left->addLayout(labelLine, 1, 0, 1, 2);
    left->addWidget(m_text, 2, 0, 1, 2);
    left->addWidget(m_frame, 3, 0, 1, 2);
    // Row 2, the reminder box, takes the spare height. Column 1 takes the spare width, so the date
    // line keeps its natural size.
    left->setRowStretch(2, 1);
    left->setColumnStretch(1, 1);

    // Right: the command column, Close at the bottom.
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addWidget(menuLabel);
    for (QPushButton* b : {m_add, m_edit, m_undo, m_save, m_delete})
        right->addWidget(b);
    right->addStretch(1);
    right->addWidget(m_close);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 6, 8, 6);
    root->setSpacing(10);
    // Only the left side stretches, so the command column keeps its natural width.
    root->addLayout(left, 1);
    root->addLayout(right);

    setTabOrder(m_date, m_text);
    setTabOrder(m_text, m_add);
}

void ReminderEditor::newReminderOnDate(const QDate& date)
{
    // The window is shown and raised before the pending-edit check, so it comes into view even
    // when no new reminder is started.
    show();
    raise();
    activateWindow();
    if (m_records->isEditing())
        return;
    m_records->startNew(date);
}

void ReminderEditor::refreshList()
{
    // Loads the list hidden when it is not open; it then stays loaded.
    auto* list = m_services.windows.load<ReminderList>();
    // A null result from the registry means there is no list to refresh, and nothing is reported.
    if (!list)
        return;
    QString why;
    // On failure, the fixed line and the reason from refreshRows are joined into one warning.
    if (!list->refreshRows(&why))
        m_services.messages.warning(this,
                                    messageLines({QStringLiteral("The reminder list could not be shown anew."), why}));
}

// Factory that returns a new editor without a parent, so the caller owns it.
QWidget* makeReminderEditor(Services& services)
{
    return new ReminderEditor(services);
}

} // namespace quorvik
