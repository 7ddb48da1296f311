#pragma once

#include "app/windownames.h"
#include "data/bookmark.h"

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quorvik {

struct Services;
class DataSource;
class DateBox;
class RecordSet;
class KeyedToolbar;

// frmDiary: the fishing log, one dated page at a time over table Diary, every command on one toolbar.
// Find opens the page finder. Exit shows the main window; the close box only closes.
class LogWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kLog;

    explicit LogWindow(Services& services, QWidget* parent = nullptr);
    ~LogWindow() override;

    RecordSet* records() const { return m_records; }
    KeyedToolbar* toolbar() const { return m_toolbar; }
    DataSource* data() const { return m_data; }

    // The page finder's steps: whether a page is being written here, and going to a page (false with why).
    bool isWritingPage() const;
    bool goToPage(Bookmark page, QString* why);

private:
    // The toolbar button with that key.
    QAction* action(const char* key) const;
    // Data1 on the Diary table.
    void createDataSource(Services& services);
    // The page panel and the toolbar over it, with the tab order.
    void buildLayout();
    // Opens Data1, warning when it cannot, and binds the boxes.
    void openSource(Services& services);
    // The record set on the toolbar's commands.
    void makeRecordSet(Services& services);
    // Find, Print, Help and Exit.
    void connectCommands();
    void showEditing(bool editing);
    void exit();

    Services& m_services;
    DataSource* m_data = nullptr;
    RecordSet* m_records = nullptr;
    KeyedToolbar* m_toolbar = nullptr;
    QLineEdit* m_subject = nullptr;   // Text2
    DateBox* m_picker = nullptr;      // DTPicker1
    QLabel* m_dateLabel = nullptr;    // Label3
    QPlainTextEdit* m_page = nullptr; // Text1
};

} // namespace quorvik
