#pragma once

#include <QObject>
#include <QString>

class QTimer;

#include <atomic>
#include <optional>
#include <thread>

namespace quorvik {

// The whole-file check of the database file, run off the window's thread after the program has
// started. The file is copied page by page with SQLite's backup API (each step holds the read lock for
// a moment only, so a save never waits long) and the copy is checked with integrity_check, which also
// finds damaged indexes. The copy lives in the user's cache folder and is removed afterwards.
class FileCheck final : public QObject
{
    Q_OBJECT
public:
    explicit FileCheck(QObject* parent = nullptr);
    ~FileCheck() override;
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Starts checking the file after delayMs (so that the window's first paint and the user's first
    // moves do not share the disk with it); a check still running is stopped first.
    void start(const QString& path, int delayMs = 0);
    // Stops a running check and waits for it; nothing is reported.
    void stop();
    bool isRunning() const;
    // Waits up to ms milliseconds for the check to end, handling its report; true when it ended. A check
    // still waiting for its start begins at once.
    bool waitForResult(int ms);

    // The check itself: what is wrong with the file (integrity_check's first lines), or nothing when it
    // is sound or could not be checked (stopped, no room for the copy).
    static std::optional<QString> checkFile(const QString& path, const std::atomic_bool& stop);

    // Removes the copies that checks of earlier runs left in the cache folder (a program killed while its
    // check ran); a copy that a running check holds stays.
    static void removeLeftCopies();

Q_SIGNALS:
    // The file is damaged; details are integrity_check's first lines.
    void damaged(const QString& path, const QString& details);
    void finished();

private:
    void run(const QString& path);

    QTimer* m_delay = nullptr;
    QString m_pendingPath;
    std::thread m_thread;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_done{false};
    bool m_reported = true; // nothing is pending
};

} // namespace quorvik
