#pragma once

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

    Services& m_services;
    QCalendarWidget* m_month = nullptr;
};

} // namespace quorvik
