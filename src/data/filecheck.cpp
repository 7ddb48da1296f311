/*
 * Checks a database file for damage without touching it: a worker thread copies it page by page
 * into a locked folder and runs SQLite's integrity check on the copy. start arms a single-shot
 * timer whose timeout calls run, and the result comes back on the object's own thread as a queued
 * call emitting damaged (only when something was found) and then finished. m_reported lets that
 * call fire once and lets stop silence it; stop and the destructor join the thread first.
 */
#include "data/filecheck.h"

#include "data/failuretext.h"
#include "platform/sqlitestatement.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvik {

namespace {

constexpr int kPagesPerStep = 256; // about a megabyte: the source is read-locked for a moment per step

// Used as SQLite's progress handler: a nonzero return interrupts the running statement, which then
// ends with SQLITE_INTERRUPT.
int stopWhenAsked(void* flag)
{
    return static_cast<const std::atomic_bool*>(flag)->load() ? 1 : 0;
}

QString copyFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Falls back to the temporary folder when no cache folder is known or it cannot be created.
    if (base.isEmpty() || !QDir().mkpath(base))
        base = QDir::tempPath();
    return base;
}

} // namespace

void FileCheck::removeLeftCopies()
{
    const QFileInfoList left =
        QDir(copyFolder()).entryInfoList({QStringLiteral("quorvik-check-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : left) {
        const int fd = ::open(QFile::encodeName(info.absoluteFilePath() + QStringLiteral("/lock")).constData(),
                              O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // A running check holds an exclusive lock on its folder's lock file, so the non-blocking
        // lock fails and that folder stays; a folder without a lock file, or whose lock is free,
        // is removed while the lock is held.
        const bool free = fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free)
            QDir(info.absoluteFilePath()).removeRecursively();
        if (fd >= 0)
            ::close(fd);
    }
}

FileCheck::FileCheck(QObject* parent) : QObject(parent), m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, [this] { run(m_pendingPath); });
}

FileCheck::~FileCheck()
{
    stop();
}

void FileCheck::start(const QString& path, int delayMs)
{
    stop();
    m_reported = false;
    m_pendingPath = path;
    m_delay->start(std::max(0, delayMs));
}

bool FileCheck::isRunning() const
{
    return m_delay->isActive() || (m_thread.joinable() && !m_done.load());
}

void FileCheck::run(const QString& path)
{
    m_stop = false;
    m_done = false;
    m_reported = false;
    m_thread = std::thread([this, path] {
        const auto problem = checkFile(path, m_stop);
        m_done = true;
        if (m_stop)
            return;
        // Reported on the window's thread; a check stopped or destroyed first reports nothing.
        QMetaObject::invokeMethod(
            this,
            [this, path, problem] {
                if (m_reported)
                    return;
                m_reported = true;
                if (problem)
                    Q_EMIT damaged(path, *problem);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    });
}

void FileCheck::stop()
{
    m_delay->stop();
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_reported = true;
}

bool FileCheck::waitForResult(int ms)
{
    // A check still waiting on its timer is started at once, so waiting does not also sit out the
    // delay.
    if (m_delay->isActive()) {
        m_delay->stop();
        run(m_pendingPath);
    }
    QDeadlineTimer deadline(ms);
    // A negative ms gives a deadline that never expires; when the thread is done but its queued
    // report has not run, sendPostedEvents delivers it to this object at once.
    while (!m_reported && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_done && !m_reported)
            QCoreApplication::sendPostedEvents(this);
        else if (!m_done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_reported;
}

std::optional<QString> FileCheck::checkFile(const QString& path, const std::atomic_bool& stop)
{
    // The copy is as large as the file: kept on disk in the user's cache folder (the temporary folder may be
    // held in memory). It is locked while the check runs, so that another program's start leaves it alone.
    const QString base = copyFolder();
    QTemporaryDir dir(base + QStringLiteral("/quorvik-check-XXXXXX"));
    if (!dir.isValid())
        return std::nullopt;
    const int held =
        ::open(QFile::encodeName(dir.filePath(QStringLiteral("lock"))).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // If the lock file cannot be opened, the check still runs, but removeLeftCopies would then
    // treat the folder as free.
    if (held >= 0)
        ::flock(held, LOCK_EX);
    // Declared after dir, so it is destroyed first: the lock is dropped just before the
    // QTemporaryDir removes the folder and the copy.
    struct Release
    {
        int fd;
        ~Release()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } release{held};
    const QByteArray source = QFile::encodeName(path);
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("copy.db")));

    SqlConnection from;
    SqlConnection to;
    std::optional<QString> problem;
    bool copied = false;
    int copyResult = SQLITE_OK;
    if (from.open(source.constData(), SQLITE_OPEN_READONLY) == SQLITE_OK &&
        to.open(target.constData(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) == SQLITE_OK) {
        to.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        if (sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main")) {
            int rc = SQLITE_OK;
            // A write by another connection between steps makes the copy start again from the first page,
            // so the copy is always one consistent state of the file.
            while (!stop) {
                rc = sqlite3_backup_step(backup, kPagesPerStep);
                if (rc == SQLITE_DONE)
                    break;
                // A busy or locked source is retried after 20 ms and any other error ends the
                // copy; each good step pauses 200 µs so other connections can write.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                else if (rc != SQLITE_OK)
                    break;
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            sqlite3_backup_finish(backup);
            copied = rc == SQLITE_DONE && !stop;
            copyResult = rc;
        }
    }
    // Damage found while copying is reported by SQLite's name for the code; other copy failures
    // report nothing.
    if (!stop && (copyResult == SQLITE_CORRUPT || copyResult == SQLITE_NOTADB))
        problem = QString::fromUtf8(sqlite3_errstr(copyResult));
    from.close();
    if (copied) {
        // The stop flag is polled every 1000 virtual-machine instructions, so a stop also ends a
        // long integrity check.
        sqlite3_progress_handler(to.handle(), 1000, stopWhenAsked, const_cast<std::atomic_bool*>(&stop));
        QStringList lines;
        // The check lists at most 20 problems; a sound file yields the single row "ok".
        SqlStatement check(to.handle(), "PRAGMA integrity_check(20)");
        int rc = check.code();
        if (rc == SQLITE_OK) {
            while (check.next())
                lines << check.text(0);
            rc = check.code();
        }
        const QString error = check.errorText();
        check.finalize();
        if (!stop) {
            // Problems found are trimmed by failure::firstLines to three lines and a count of the
            // rest; an error other than an interrupt reports SQLite's message instead.
            if (rc == SQLITE_DONE && lines != QStringList{QStringLiteral("ok")})
                problem = failure::firstLines(lines);
            else if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT)
                problem = error; // a copy SQLite cannot even read through
        }
    }
    to.close();
    // No value means nothing was found, the check was stopped, or the copy could not be made.
    return problem;
}

} // namespace quorvik
