#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;

namespace quorvik {

struct Services;

// frmCalendar: pick a day, then schedule a booking or a reminder on it.
class CalendarWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarWindow(Services& services, QWidget* parent = nullptr);
    ~CalendarWindow() override;

private:
    void scheduleBooking();
    void scheduleReminder();
    // The editor holds a row of its own: the picked day was not used, and the user is told so.
    void tellBusy(QWidget* editor, const QString& noun, const QDate& day);

    Services& m_services;
    QCalendarWidget* m_month = nullptr;
};

} // namespace quorvik
