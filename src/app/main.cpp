#include "app/programlock.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "platform/programfolder.h"
#include "platform/windowkeys.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/pictureprinter.h"
#include "platform/shell.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT (a logout, Ctrl+C) end the program as a close would, without the backup question: the
// handler only writes to a pipe, and the event loop ends when it reads it.
int g_signalPipe[2] = {-1, -1};
bool g_endedBySignal = false;

void onEndSignal(int)
{
    const char byte = 1;
    const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    (void)written;
}

void catchEndSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        g_endedBySignal = true;
        QApplication::exit(0);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvik"));
    QApplication::setOrganizationName(QStringLiteral("Quorvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvik.png")));
    quorvik::installWindowKeys();

    quorvik::Database database;
    quorvik::QtMessageService messages;
    quorvik::QtFileDialogService files;
    quorvik::DesktopShell shell;
    quorvik::WindowRegistry windows;
    quorvik::Services services{database, messages, files, shell, windows, quorvik::programFolder()};
    quorvik::QtPicturePrinter printer;
    services.printer = &printer;

    // One Quorvik per program folder: a second one is refused before it touches the folder.
    quorvik::ProgramLock lock(services.folder);
    if (!lock.take(messages))
        return 1;
    services.uncleanExit = lock.takenOver();
    catchEndSignals();
    if (!quorvik::startProgram(services))
        return 1;
    const int code = QApplication::exec();
    // Every window unloads as it does at Exit; the whole-file check stops and removes its copy.
    quorvik::endProgram(services, g_endedBySignal);
    return code;
}
