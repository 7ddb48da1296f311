#include "app/programlock.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString reasonOf(int error)
{
    return qt_error_string(error);
}

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

} // namespace

ProgramLock::ProgramLock(const QString& folder) : m_folder(folder) {}

ProgramLock::~ProgramLock()
{
    release();
}

QString ProgramLock::fileName()
{
    return QStringLiteral("quorvik.lock");
}

bool ProgramLock::isHeld() const
{
    return m_fd >= 0;
}

void ProgramLock::release()
{
    if (m_fd >= 0) {
        // Removed while still held, so that no other program takes a file that is about to go.
        const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(fileName()));
        struct stat onDisk = {}, held = {};
        if (::lstat(path.constData(), &onDisk) == 0 && ::fstat(m_fd, &held) == 0 && sameFile(onDisk, held))
            ::unlink(path.constData());
        ::close(m_fd);
        m_fd = -1;
    }
    // The folder last: a program that takes it next finds the lock file gone.
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

ProgramLock::Result ProgramLock::takeFolder()
{
    const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be read, or a file system without locks on folders (a network share): the lock
    // file alone keeps a second program out.
    if (fd < 0)
        return Result::Taken;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? Result::Held : Result::Taken;
    }
    m_folderFd = fd;
    return Result::Taken;
}

ProgramLock::Result ProgramLock::tryTake(Failure* failure)
{
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(fileName()));
    auto failed = [failure](Failure::Kind kind, int error, int folderError = 0) {
        failure->kind = kind;
        failure->reason = error ? reasonOf(error) : QString();
        failure->folderReason = folderError ? reasonOf(folderError) : QString();
        return Result::Failed;
    };
    // A lock file is only ever a plain file; anything else in its place (a FIFO, a link, an empty folder) is
    // nobody's lock and is moved out of the way. A folder with files in it is left as it is.
    struct stat before = {};
    bool existed = ::lstat(path.constData(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        const bool folder = S_ISDIR(before.st_mode);
        if ((folder ? ::rmdir(path.constData()) : ::unlink(path.constData())) != 0) {
            const int why = errno;
            if (why == ENOENT)
                return Result::Retry;
            if (folder && (why == ENOTEMPTY || why == EEXIST))
                return failed(Failure::FolderInPlace, 0);
            return failed(Failure::NotReplaceable, 0, why);
        }
        existed = false;
    }
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | kOpenFlags, 0644);
    if (fd < 0) {
        const int why = errno;
        if (why == ELOOP || why == EISDIR || why == ENXIO)
            return Result::Retry; // replaced by something else meanwhile
        if (!existed || why == ENOENT)
            return failed(why == EACCES || why == EPERM || why == EROFS ? Failure::FolderNotWritable : Failure::Other,
                          why);
        // A lock file that cannot be opened for writing (its permissions, another user's file). Only a program
        // holding its lock (an earlier version, or another user's) keeps the start out; otherwise it is replaced.
        const int probe = ::open(path.constData(), O_RDONLY | kOpenFlags);
        if (probe >= 0) {
            const bool held = ::flock(probe, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(probe);
            if (held)
                return Result::Held;
        }
        if (::unlink(path.constData()) != 0) {
            const int unlinkWhy = errno;
            return unlinkWhy == ENOENT ? Result::Retry : failed(Failure::NotReplaceable, why, unlinkWhy);
        }
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
        if (fd < 0) {
            const int again = errno;
            return again == EEXIST ? Result::Retry : failed(Failure::Other, again);
        }
    }
    struct stat held = {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return Result::Retry;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? Result::Held : failed(Failure::Other, why);
    }
    // The file may have been removed by the program that held it, after it was opened here: then this lock
    // is on a file nobody sees, and the taking starts again.
    struct stat now = {};
    if (::lstat(path.constData(), &now) != 0 || !sameFile(now, held)) {
        ::close(fd);
        return Result::Retry;
    }
    m_fd = fd;
    m_takenOver = existed;
    // What the file holds is only for people who look: the process, the program and the machine.
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n' +
                             QCoreApplication::applicationName().toUtf8() + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
    return Result::Taken;
}

bool ProgramLock::take(MessageService& messages)
{
    release();
    m_takenOver = false;
    const QString folder = QDir::toNativeSeparators(QDir(m_folder).absolutePath());
    if (!QDir().mkpath(m_folder)) {
        messages.stop(nullptr, messageLines({QStringLiteral("The program folder \"%1\" cannot be made.").arg(folder),
                                             QStringLiteral("Quorvik will now close.")}));
        return false;
    }
    Failure failure;
    Result result = takeFolder();
    if (result == Result::Taken) {
        result = Result::Retry;
        for (int attempt = 0; attempt < 20 && result == Result::Retry; ++attempt)
            result = tryTake(&failure);
    }
    if (result == Result::Taken)
        return true;
    release();
    if (result == Result::Held) {
        messages.stop(
            nullptr,
            messageLines({QStringLiteral("Quorvik is already running with the program folder \"%1\".").arg(folder),
                          QStringLiteral("Two copies of Quorvik on one database file could overwrite each "
                                         "other's changes."),
                          QStringLiteral("Use the Quorvik window that is open, or close it and start "
                                         "Quorvik again.")}));
        return false;
    }
    const QString file = QDir::toNativeSeparators(QDir(QDir(m_folder).absolutePath()).filePath(fileName()));
    const QString purpose = QStringLiteral("Quorvik keeps a lock file of that name while it runs, to make sure that "
                                           "it runs only once on the program folder.");
    const QString closing = QStringLiteral("Quorvik will now close.");
    QStringList lines;
    switch (result == Result::Retry ? Failure::Other : failure.kind) {
    case Failure::FolderNotWritable:
        lines << QStringLiteral("The program folder \"%1\" cannot be written, so Quorvik cannot make sure that it "
                                "runs only once on it (%2).")
                     .arg(folder, failure.reason)
              << QStringLiteral("Check the folder's permissions. Quorvik will now close.");
        break;
    case Failure::NotReplaceable:
        lines << (failure.reason.isEmpty()
                      ? QStringLiteral("The lock file \"%1\" is not a file and cannot be removed (%2).")
                            .arg(file, failure.folderReason)
                      : QStringLiteral("The lock file \"%1\" cannot be opened (%2), and the program folder does "
                                       "not let Quorvik replace it (%3).")
                            .arg(file, failure.reason, failure.folderReason))
              << purpose
              << QStringLiteral("Remove the lock file or make it yours, then start Quorvik again. %1").arg(closing);
        break;
    case Failure::FolderInPlace:
        lines << QStringLiteral("In place of the lock file \"%1\" there is a folder with files in it.").arg(file)
              << purpose << QStringLiteral("Move or rename that folder, then start Quorvik again. %1").arg(closing);
        break;
    case Failure::Other:
        lines << (result == Result::Retry
                      ? QStringLiteral("The lock file \"%1\" was replaced again and again while Quorvik took it.")
                            .arg(file)
                      : QStringLiteral("The lock file \"%1\" cannot be used (%2).").arg(file, failure.reason))
              << purpose << closing;
        break;
    }
    messages.stop(nullptr, messageLines(lines));
    return false;
}

} // namespace quorvik
