#pragma once

#include "setup/databasefile.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;

namespace quorvik {

struct Services;
class HelpDialog;

// frmDbutility: backs up, restores and repairs the database file as a whole. Shown alone after the
// backup question, with every other window and connection to the file gone; the program ends with it.
class DatabaseUtility final : public QWidget
{
    Q_OBJECT
public:
    explicit DatabaseUtility(Services& services, QWidget* parent = nullptr);
    ~DatabaseUtility() override;

    // A backup, restore or repair is running.
    bool isBusy() const { return m_worker != nullptr; }

Q_SIGNALS:
    // A command that ran on the file has ended and told the user how it went.
    void commandFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void backup();
    void restore();
    void repair();
    void showHelp();
    // Runs the work off the window's thread with the busy pointer and the progress bar; then `done`.
    // `command` is the button that gets the focus back afterwards.
    void run(QPushButton* command, std::function<FileResult(const FileJob&)> work,
             std::function<void(const FileResult&)> done);
    void setBusy(bool busy);
    QString databasePath() const;

    Services& m_services;
    HelpDialog* m_help = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPushButton* m_backup = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_repair = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_exit = nullptr;
    QLabel* m_sizeNow = nullptr;
    QLabel* m_sizeAfter = nullptr;
    QProgressBar* m_progress = nullptr;
    QThread* m_worker = nullptr;
    bool m_closeWhenDone = false;
};

} // namespace quorvik
