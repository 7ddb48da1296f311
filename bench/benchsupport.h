#pragma once

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QString>

namespace quorvik::bench {

// Makes the delivered database at path and fills Booking with `bookings` rows of realistic width.
bool makeBookingsDatabase(const QString& path, int bookings);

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

// A QApplication on the offscreen platform for benchmarks that make widgets.
void ensureApplication();

} // namespace quorvik::bench

namespace quorvik::bench {

// A delivered database with `bookings` bookings whose every field is filled (and a third as many contacts),
// made once and kept between runs in a cache folder; returns its path, empty on failure.
QString filledBookingsDatabase(int bookings);

} // namespace quorvik::bench
