#pragma once

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QString>

#include <functional>

namespace quorvik::bench {

// Makes the delivered database at path and fills Booking with `bookings` rows with every field filled,
// and Phone with a third as many contacts, every field filled. One transaction.
bool makeBookingsDatabase(const QString& path, int bookings);

// A program folder (database file and shipped files) of that many bookings, made once and kept in the
// system's temporary folder between runs.
QString cachedProgramFolder(int bookings);

// The same with every 50th booking and a block of a thousand in the middle deleted, so that rowids are no
// longer 1..n; made once from the folder above and kept beside it.
QString cachedProgramFolderWithDeletedRows(int bookings);

// The seconds that work takes, timed after a sync so that nothing written before waits to be written back
// meanwhile; a failed work ends the run.
double seconds(const std::function<bool()>& work);

// The bare engine's compaction: VACUUM INTO from a plain connection with its default settings.
bool rawVacuum(const QString& from, const QString& to);

// No box may appear while measuring; one that does ends the run.
class FailingMessages final : public MessageService
{
public:
    MsgAnswer show(QWidget*, MsgIcon, const QString& text, const QString&, MsgButtons) override
    {
        qFatal("unexpected message box: %s", qPrintable(text));
        return MsgAnswer::No;
    }
};

class NoFileDialogs final : public FileDialogService
{
public:
    QString openFile(QWidget*, const FileDialogRequest&) override { return {}; }
    QString saveFile(QWidget*, const FileDialogRequest&) override { return {}; }
};

class NoShell final : public Shell
{
public:
    bool openUrl(const QUrl&) override { return false; }
    bool startDetached(const QString&, const QStringList&) override { return false; }
    QString findProgram(const QString&) override { return {}; }
};

// Whether the command line holds the flag (for runs left out of a normal run, such as the largest files); the
// flag is taken out of it, so that Google Benchmark does not see it.
bool takeFlag(int& argc, char** argv, const char* flag);

// A QApplication on the offscreen platform for benchmarks that make widgets.
void ensureApplication();

// The process's peak resident memory so far, in bytes (VmHWM), and its present one (VmRSS).
qint64 peakMemory();
qint64 residentMemory();

} // namespace quorvik::bench
