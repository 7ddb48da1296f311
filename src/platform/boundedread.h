#pragma once

#include <QByteArray>
#include <QString>

namespace quorvik {

// Why a file could not be read by readRegularFile.
enum class ReadRefusal { None, Missing, NotAFile, TooLarge, Unreadable };

// Reads a whole file that is a plain file on disk (never a device, a FIFO or a socket, which are not even
// opened for long) of at most maxBytes; anything else is refused without reading it.
ReadRefusal readRegularFile(const QString& path, qint64 maxBytes, QByteArray* out);

} // namespace quorvik
