#pragma once

#include <QString>

namespace quorvik {

class MessageService;

// Held while the program runs, so that a second Quorvik started on the same program folder is refused
// instead of editing the same database file behind the first one's back. The hold is the system's lock on
// the open lock file, which ends with the process however it ends: a lock file that no running program
// holds is taken over, whatever it contains.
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
    // The lock file was left behind by a program that ended without giving it back (a crash, a kill or a
    // copied folder) and was taken over.
    bool takenOver() const { return m_takenOver; }

    static QString fileName();

private:
    enum class Result { Taken, Held, Failed, Retry };
    Result tryTake();
    void release();

    QString m_folder;
    int m_fd = -1;
    bool m_takenOver = false;
};

} // namespace quorvik
