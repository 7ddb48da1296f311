#include "app/programlock.h"

#include "platform/messages.h"

#include <QDir>
#include <QFileInfo>

namespace quorvik {

ProgramLock::ProgramLock(const QString& folder) : m_folder(folder) {}

ProgramLock::~ProgramLock() = default;

QString ProgramLock::fileName()
{
    return QStringLiteral("quorvik.lock");
}

bool ProgramLock::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

bool ProgramLock::take(MessageService& messages)
{
    const QString folder = QDir::toNativeSeparators(QDir(m_folder).absolutePath());
    if (!QDir().mkpath(m_folder)) {
        messages.stop(nullptr, messageLines({QStringLiteral("The program folder \"%1\" cannot be made.").arg(folder),
                                             QStringLiteral("Quorvik will now close.")}));
        return false;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(fileName()));
    // Only a lock whose program is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    const bool left = QFileInfo::exists(QDir(m_folder).filePath(fileName()));
    if (m_lock->tryLock(0)) {
        m_takenOver = left;
        return true;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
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
    m_lock.reset();
    return false;
}

} // namespace quorvik
