/*
 * Shows a month calendar on today's date and starts a booking or a reminder on the day the user
 * picks. Each scheduling command reads the selected day, brings up its editor through the window
 * registry and asks it for a new row on that day. The calendar then closes itself. An editor that
 * already holds an unsaved row keeps that row, and tellBusy tells the user the picked day was not
 * used.
 */
#include "main/calendar/calendarwindow.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "main/bookings/bookingeditor.h"
#include "main/reminders/remindereditor.h"
#include "platform/datetext.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvik {

namespace {
}

CalendarWindow::CalendarWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(windownames::kCalendar));
    setWindowTitle(QStringLiteral(" Calendar"));

    // This runs first because createLayout places m_month, which stays null until createMonth sets
    // it.
    createMonth();
    QLabel* label = createInstruction();
    const auto [booking, reminder, close] = createButtons();
    connectCommands(booking, reminder, close);
    createLayout(label, booking, reminder, close);

    // The window is sized before it is centred, so centreOnScreen works on the final size.
    resizeForFont(this, QSize(controls::px(8295), controls::px(5925)));
    controls::centreOnScreen(this);
}

CalendarWindow::~CalendarWindow() = default;

void CalendarWindow::createMonth()
{
    m_month = new QCalendarWidget(this);
    m_month->setObjectName(QStringLiteral("MonthView1"));
    m_month->setMinimumSize(controls::px(8160), controls::px(4515));
    m_month->setGridVisible(true);
    m_month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_month->setSelectedDate(QDate::currentDate());
}

QLabel* CalendarWindow::createInstruction()
{
    auto* label = new QLabel(QStringLiteral("Select a Date and then choose an option below."), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

std::tuple<QPushButton*, QPushButton*, QPushButton*> CalendarWindow::createButtons()
{
    auto* booking = new QPushButton(QStringLiteral("Schedule a &Booking"), this);
    booking->setObjectName(QStringLiteral("cmdBooking"));
    auto* reminder = new QPushButton(QStringLiteral("Schedule a &Reminder"), this);
    reminder->setObjectName(QStringLiteral("cmdReminder"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    return {booking, reminder, close};
}

void CalendarWindow::connectCommands(QPushButton* booking, QPushButton* reminder, QPushButton* close)
{
    connect(booking, &QPushButton::clicked, this, &CalendarWindow::scheduleBooking);
    connect(reminder, &QPushButton::clicked, this, &CalendarWindow::scheduleReminder);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void CalendarWindow::createLayout(QLabel* label, QPushButton* booking, QPushButton* reminder, QPushButton* close)
{
    // The two scheduling buttons one under the other in the middle, Close at the bottom right.
    auto* schedule = new QVBoxLayout;
    schedule->setSpacing(4);
    schedule->addWidget(booking);
    schedule->addWidget(reminder);
    auto* bottom = new QGridLayout;
    bottom->addLayout(schedule, 0, 1);
    bottom->addWidget(close, 0, 2, Qt::AlignRight | Qt::AlignBottom);
    // Columns 0 and 2 stretch equally. This keeps the scheduling buttons in column 1 centred,
    // while Close sits at the right of column 2.
    bottom->setColumnStretch(0, 1);
    bottom->setColumnStretch(2, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 8, 8);
    root->addWidget(m_month, 1);
    root->addWidget(label);
    root->addLayout(bottom);
}

void CalendarWindow::scheduleBooking()
{
    const QDate day = m_month->selectedDate();
    auto* editor = m_services.windows.show<BookingEditor>();
    // If the registry gives back no editor, the command ends and the calendar stays open.
    if (!editor)
        return;
    const DataSource* data = editor->data();
    // An editor already holding a new or changed booking only comes to the front, and says why.
    if (data->isPending())
        tellBusy(editor, QStringLiteral("Booking"), day);
    // A pending editor skips startNew. After tellBusy the calendar still closes, and the editor
    // keeps its unsaved booking.
    if (!data->isPending() && !editor->startNew(day)) {
        // An editor that could not start its booking does not stay with values that are not one.
        const QString why = data->lastError();
        editor->close();
        m_services.messages.warning(this, messageLines({QStringLiteral("A new Booking could not be started."), why}));
        return;
    }
    close();
}

void CalendarWindow::scheduleReminder()
{
    const QDate day = m_month->selectedDate();
    auto* editor = m_services.windows.show<ReminderEditor>();
    if (!editor)
        return;
    // This is read before newReminderOnDate, so it shows whether the editor was already editing
    // when the calendar asked. A null records() counts as not busy.
    const bool busy = editor->records() && editor->records()->isEditing();
    editor->newReminderOnDate(day);
    if (busy)
        tellBusy(editor, QStringLiteral("Reminder"), day);
    close();
}

void CalendarWindow::tellBusy(QWidget* editor, const QString& noun, const QDate& day)
{
    // arg(noun, date) puts the noun at every %1 and the date at %2. For a reminder, the first line
    // reads "A Reminder is being added ... no new Reminder was started for" that day. The day
    // passes through storeDate and then displayDate, so it appears in the same form as stored
    // dates.
    m_services.messages.information(
        editor, messageLines({QStringLiteral("A %1 is being added or changed in this window and is not saved yet, "
                                             "so no new %1 was started for %2.")
                                  .arg(noun, displayDate(storeDate(day))),
                              QStringLiteral("Save or cancel it here, then schedule %1 again from the Calendar.")
                                  .arg(displayDate(storeDate(day)))}));
}

QWidget* makeCalendar(Services& services)
{
    return new CalendarWindow(services);
}

} // namespace quorvik
