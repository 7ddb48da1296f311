#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace quorvik {

class MessageService;

// Held while the program runs, so that a second Quorvik started on the same program folder is refused
// instead of editing the same database file behind the first one's back. A lock left by a program that
// ended without giving it back (a crash) is taken over.
class ProgramLock final
{
public:
    explicit ProgramLock(const QString& folder);
    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    // Takes the lock; when another program holds it, or it cannot be made, says why and returns false.
    bool take(MessageService& messages);
    bool isHeld() const;
    // The lock was taken over from a program that ended without giving it back (a crash, a kill).
    bool takenOver() const { return m_takenOver; }

    static QString fileName();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    bool m_takenOver = false;
};

} // namespace quorvik
