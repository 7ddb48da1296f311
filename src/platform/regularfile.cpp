#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik {

RegularFile openRegularFile(const QString& path, qint64 maxBytes)
{
    RegularFile result;
    if (path.isEmpty())
        return result;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO without a writer does not hold the open; the type is then checked on the
    // opened descriptor itself, so the file cannot be swapped between the check and the read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        result.status =
            (err == ENOENT || err == ENOTDIR) ? RegularFile::Status::Missing : RegularFile::Status::Unreadable;
        result.error = QString::fromLocal8Bit(std::strerror(err));
        return result;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        result.status = RegularFile::Status::Unreadable;
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = RegularFile::Status::NotRegular;
        ::close(fd);
        return result;
    }
    result.size = st.st_size;
    if (st.st_size > maxBytes) {
        result.status = RegularFile::Status::TooLarge;
        ::close(fd);
        return result;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.status = RegularFile::Status::Unreadable;
        result.error = file->errorString();
        ::close(fd);
        return result;
    }
    result.status = RegularFile::Status::Opened;
    result.file = std::move(file);
    return result;
}

} // namespace quorvik
