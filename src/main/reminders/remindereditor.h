#pragma once

#include "app/windownames.h"

#include <QDate>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvik {

struct Services;
class DataSource;
class DateBox;
class RecordSet;

// frmAddreminder: one reminder at a time over table Reminder, with the record-window commands.
class ReminderEditor final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kReminder;

    explicit ReminderEditor(Services& services, QWidget* parent = nullptr);
    ~ReminderEditor() override;

    // Shows the editor editing a new reminder dated `date`. An editor that already has a row pending
    // only comes to the front, so nothing typed is lost.
    void newReminderOnDate(const QDate& date);

    RecordSet* records() const { return m_records; }

private:
    // Data1 on the Reminder table.
    void createDataSource(Services& services);
    // The date, the count, the reminder box, the commands and the move buttons.
    void buildLayout();
    // Opens Data1, warning when it cannot, and binds the date and the reminder.
    void openSource(Services& services);
    // The record set on the command and move buttons; the list follows every save and delete.
    void makeRecordSet(Services& services);
    void refreshList();

    Services& m_services;
    DataSource* m_data = nullptr;
    RecordSet* m_records = nullptr;

    DateBox* m_date = nullptr;
    QLabel* m_count = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
    QGroupBox* m_frame = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
};

} // namespace quorvik
