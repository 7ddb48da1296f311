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
    if (m_fd < 0)
        return;
    // Removed while still held, so that no other program takes a file that is about to go.
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(fileName()));
    struct stat onDisk = {}, held = {};
    if (::lstat(path.constData(), &onDisk) == 0 && ::fstat(m_fd, &held) == 0 && sameFile(onDisk, held))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}

ProgramLock::Result ProgramLock::tryTake()
{
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(fileName()));
    // A lock file is only ever a plain file; anything else in its place (a FIFO, a link, a folder) is
    // nobody's lock and is moved out of the way.
    struct stat before = {};
    bool existed = ::lstat(path.constData(), &before) == 0;
    if (existed && !S_ISREG(before.st_mode)) {
        if (::unlink(path.constData()) != 0 && ::rmdir(path.constData()) != 0)
            return Result::Failed;
        existed = false;
    }
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return errno == ELOOP ? Result::Retry : Result::Failed; // replaced by a link meanwhile
    struct stat held = {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? Result::Held : Result::Failed;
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
    Result result = Result::Retry;
    for (int attempt = 0; attempt < 20 && result == Result::Retry; ++attempt)
        result = tryTake();
    if (result == Result::Taken)
        return true;
    if (result == Result::Held) {
        messages.stop(
            nullptr,
            messageLines({QStringLiteral("Quorvik is already running with the program folder \"%1\".").arg(folder),
                          QStringLiteral("Two copies of Quorvik on one database file could overwrite each "
                                         "other's changes."),
                          QStringLiteral("Use the Quorvik window that is open, or close it and start "
                                         "Quorvik again.")}));
    } else {
        messages.stop(nullptr,
                      messageLines({QStringLiteral("The program folder \"%1\" cannot be written, so Quorvik cannot "
                                                   "make sure that it runs only once on it.")
                                        .arg(folder),
                                    QStringLiteral("Check the folder's permissions. Quorvik will now close.")}));
    }
    return false;
}

} // namespace quorvik
