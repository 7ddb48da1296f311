#pragma once

#include <QString>

namespace quorvik {

class MessageService;

// Held while the program runs, so that a second Quorvik started on the same program folder is refused
// instead of editing the same database file behind the first one's back. The hold is the system's lock on
// the program folder itself, which nobody can remove from under a running program while it holds the
// database file, and on the lock file in it, which earlier versions of the program look for. Both end with
// the process however it ends. A lock file that no running program holds is taken over, whatever it
// contains and whoever owns it, where the folder lets it be replaced.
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
    struct Failure
    {
        enum Kind { FolderNotWritable, NotReplaceable, FolderInPlace, Other } kind = Other;
        QString reason;       // why the lock file cannot be opened or made
        QString folderReason; // why the program folder does not let it be replaced
    };
    Result tryTake(Failure* failure);
    Result takeFolder();
    void release();

    QString m_folder;
    int m_folderFd = -1;
    int m_fd = -1;
    bool m_takenOver = false;
};

} // namespace quorvik
