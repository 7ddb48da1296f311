#pragma once

#include <QDate>
#include <QWidget>

#include <tuple>

class QCalendarWidget;
class QLabel;
class QPushButton;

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
    // MonthView1 on today.
    void createMonth();
    // The instruction under the month.
    QLabel* createInstruction();
    // Schedule a Booking, Schedule a Reminder and Close.
    std::tuple<QPushButton*, QPushButton*, QPushButton*> createButtons();
    // The two scheduling commands and Close.
    void connectCommands(QPushButton* booking, QPushButton* reminder, QPushButton* close);
    // The month over the instruction, the buttons at the bottom.
    void createLayout(QLabel* label, QPushButton* booking, QPushButton* reminder, QPushButton* close);

    void scheduleBooking();
    void scheduleReminder();
    // The editor holds a row of its own: the picked day was not used, and the user is told so.
    void tellBusy(QWidget* editor, const QString& noun, const QDate& day);

    Services& m_services;
    QCalendarWidget* m_month = nullptr;
};

} // namespace quorvik
