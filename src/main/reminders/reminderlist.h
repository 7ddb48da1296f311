#pragma once

#include "app/windownames.h"

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;

namespace quorvik {

struct Services;
class DataSource;
class FlexGrid;

// frmReminder: every reminder in a grid, sorted by date on demand, printed, and the way to the editor.
class ReminderList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kReminderList;

    explicit ReminderList(Services& services, QWidget* parent = nullptr);
    ~ReminderList() override;

    // Refresh on the list's rows (a reminder was saved or deleted elsewhere); false with why on failure.
    bool refreshRows(QString* why);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Data1 on the Reminder table, opened, warning when it cannot.
    void openSource(Services& services);
    // The band with the count and Sort, the grid, New, Print, Close and the pop-up menu.
    void buildLayout();
    // The grid on Data1, with its column widths.
    void bindGrid();
    void sortByDate();
    void print();
    void showEditor();

    Services& m_services;
    DataSource* m_data = nullptr;
    FlexGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_sort = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace quorvik
