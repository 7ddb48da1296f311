/*
 * Reads a whole plain file up to a byte limit with POSIX calls, checking the opened descriptor's
 * type and size with fstat, so the check and the read concern the same open file. The descriptor
 * is closed on every path once opened, and out is empty whenever the result is not None.
 */
#include "platform/boundedread.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik {

ReadRefusal readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out)
{
    out->clear();
    if (path.isEmpty())
        return ReadRefusal::Missing;
    const QByteArray native = QFile::encodeName(path);
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadRefusal::Missing : ReadRefusal::Unreadable;
    struct stat info = {};
    ReadRefusal result = ReadRefusal::None;
    if (::fstat(fd, &info) != 0)
        result = ReadRefusal::Unreadable;
    else if (!S_ISREG(info.st_mode))
        result = ReadRefusal::NotAFile;
    else if (info.st_size > maxBytes)
        result = ReadRefusal::TooLarge;
    if (result == ReadRefusal::None) {
        // Read no more than the bound, even from a file that grows meanwhile.
        out->resize(qsizetype(info.st_size) + 1);
        qsizetype got = 0;
        while (got < out->size()) {
            const ssize_t n = ::read(fd, out->data() + got, size_t(out->size() - got));
            // A read cut off by a signal is retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = ReadRefusal::Unreadable;
                break;
            }
            if (n == 0)
                break;
            got += n;
            if (got > maxBytes) {
                result = ReadRefusal::TooLarge;
                break;
            }
            if (got == out->size())
                out->resize(qMin<qint64>(maxBytes + 1, 2 * out->size()));
        }
        out->resize(result == ReadRefusal::None ? got : 0);
    }
    ::close(fd);
    return result;
}

} // namespace quorvik
