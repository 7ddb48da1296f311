/*
 * Shows every reminder in a grid bound to its own DataSource on the Reminder table, apart from the
 * editor's source. The constructor opens the source, builds the widgets and binds the grid last,
 * because binding needs both the grid and the source. The count in the top band is rewritten each
 * time the window is activated, from the source's record count. A right click on the grid opens a
 * pop-up menu through an event filter on the grid's viewport. New and that menu both open the
 * editor through the window registry, and the editor calls refreshRows after each save and delete.
 */
#include "main/reminders/reminderlist.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datasource.h"
#include "data/flexgrid.h"
#include "data/recordwindow.h"
#include "main/reminders/remindereditor.h"
#include "platform/datetext.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvik {

namespace {

// Makes a named push button owned by `parent`, with a tool tip.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    return b;
}

} // namespace

ReminderList::ReminderList(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QStringLiteral("Reminders"));

    openSource(services);
    buildLayout();
    bindGrid();

    resizeForFont(this, QSize(controls::px(6540), controls::px(5970)));
}

ReminderList::~ReminderList() = default;

void ReminderList::openSource(Services& services)
{
    m_data = new DataSource(services.database, QStringLiteral("Reminder"), this);
    m_data->setObjectName(QStringLiteral("Data1"));
    openWindowSources(services.messages, this, {m_data}, QStringLiteral("The reminders could not be opened."));
}

void ReminderList::bindGrid()
{
    m_grid->setDataSource(m_data);
    // Only columns 0 and 2 get set widths. Column 1, the column sortByDate sorts, keeps the
    // default width that buildLayout sized for a short date plus 16 pixels.
    m_grid->setColWidth(0, 300);
    m_grid->setColWidth(2, 5000);
}

// Re-reads the source. On failure the source's last error goes into *why, so the caller must pass
// a valid pointer.
bool ReminderList::refreshRows(QString* why)
{
    if (m_data->refresh())
        return true;
    *why = m_data->lastError();
    return false;
}

void ReminderList::buildLayout()
{
    // The band across the top: icon, count, Sort.
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Shape1"));
    band->setFrameShape(QFrame::Panel);
    band->setFrameShadow(QFrame::Raised);
    band->setAutoFillBackground(true);
    QPalette bandColours = band->palette();
    bandColours.setColor(QPalette::Window, QColor(0, 128, 128));
    bandColours.setColor(QPalette::WindowText, Qt::white);
    band->setPalette(bandColours);

    auto* icon = new QLabel(band);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setPixmap(
        QPixmap(QStringLiteral(":/icons/quorvik.png")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    m_count = new QLabel(band);
    m_count->setObjectName(QStringLiteral("Label1"));
    QFont bold = m_count->font();
    bold.setBold(true);
    m_count->setFont(bold);

    m_sort = button(band, "cmdSort", QStringLiteral("&Sort"), QStringLiteral("Sort By Date"));
    // The Sort button takes the window's palette rather than the band's, so the band's white text
    // on colour does not carry over to it.
    m_sort->setPalette(palette());
    connect(m_sort, &QPushButton::clicked, this, &ReminderList::sortByDate);

    auto* bandLine = new QHBoxLayout(band);
    bandLine->setContentsMargins(8, 4, 8, 4);
    bandLine->addWidget(icon);
    bandLine->addSpacing(6);
    bandLine->addWidget(m_count, 1);
    bandLine->addWidget(m_sort);

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    // This grid's default column width holds a date in the short form.
    m_grid->horizontalHeader()->setDefaultSectionSize(
        m_grid->fontMetrics().horizontalAdvance(displayDate(QStringLiteral("2000-12-28"))) + 16);
    // Mouse events on the cells arrive at the viewport, not at the grid itself, so the filter is
    // installed there.
    m_grid->viewport()->installEventFilter(this);

    auto* hint = new QLabel(QStringLiteral("Drag the row seperator lines to increase size of cells."), this);
    hint->setObjectName(QStringLiteral("Label2"));
    hint->setAlignment(Qt::AlignCenter);

    m_new = button(this, "cmdNew", QStringLiteral("&New"), QStringLiteral("Add or Edit a Reminder"));
    m_print = button(this, "cmdPrint", QStringLiteral("&Print"), QStringLiteral("Print the Reminders"));
    m_close = button(this, "cmdClose", QStringLiteral("&Close"), QStringLiteral("Close Reminders"));
    connect(m_new, &QPushButton::clicked, this, &ReminderList::showEditor);
    connect(m_print, &QPushButton::clicked, this, &ReminderList::print);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // The grid's pop-up menu; it is never on a menu bar.
    m_menu = new QMenu(QStringLiteral("File"), this);
    m_menu->setObjectName(QStringLiteral("mnuFile"));
    // The menu's single action does the same as New.
    QAction* add = m_menu->addAction(QStringLiteral("Add or edit a Reminder"));
    add->setObjectName(QStringLiteral("mnuAdd"));
    connect(add, &QAction::triggered, this, &ReminderList::showEditor);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_new);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 6);
    root->setSpacing(4);
    root->addWidget(band);
    root->addWidget(m_grid, 1);
    root->addWidget(hint);
    root->addLayout(buttons);
}

// The count is read again on every activation, so it reflects saves and deletes made in the
// editor. A negative count leaves the old text in place.
bool ReminderList::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        const int count = m_data->recordCount();
        if (count >= 0)
            m_count->setText(QString::number(count) + QStringLiteral(" Reminders are listed."));
    }
    return QWidget::event(event);
}

bool ReminderList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // Opens the menu at the pointer and consumes the release. Every other event goes on to
            // the base filter.
            m_menu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReminderList::sortByDate()
{
    // A nonzero result from sorting column 1 means a date could not be read, and the user gets a
    // stop message.
    if (m_grid->sortByDate(1) != 0)
        m_services.messages.stop(this,
                                 messageLines({QStringLiteral("One of the Dates is not in the proper format."),
                                               QStringLiteral("Please check your schedule for an incorrect date."),
                                               QStringLiteral("Close this form and check your Bookings.")}));
}

void ReminderList::print()
{
    // Hands the report file name to the shared print routine.
    controls::printReport(m_services, QStringLiteral("reminders.rpt"));
}

void ReminderList::showEditor()
{
    // Shows the editor through the window registry rather than constructing one here.
    m_services.windows.show<ReminderEditor>();
}

QWidget* makeReminderList(Services& services)
{
    // Factory that returns a new list without a parent, so the caller owns it.
    return new ReminderList(services);
}

} // namespace quorvik
