#pragma once

#include <QString>

#include <memory>

class QFile;

namespace quorvik {

// Opens a file named by a path for reading only when it is a regular file no larger than maxBytes. A FIFO,
// a device, a socket or a directory is never opened for reading (the open does not wait for a writer).
struct RegularFile
{
    enum class Status { Opened, Missing, NotRegular, TooLarge, Unreadable };

    Status status = Status::Missing;
    qint64 size = 0;
    std::unique_ptr<QFile> file; // open for reading when status is Opened
    QString error;               // the system's reason when it could not be opened
};

RegularFile openRegularFile(const QString& path, qint64 maxBytes);

} // namespace quorvik
