#include "app/programlock.h"
#include "app/services.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/programfolder.h"
#include "platform/buttonkeys.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/pictureprinter.h"
#include "platform/shell.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvik"));
    QApplication::setOrganizationName(QStringLiteral("Quorvik"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quorvik.png")));
    quorvik::installButtonKeys();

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
    if (!quorvik::startProgram(services))
        return 1;
    const int code = QApplication::exec();
    quorvik::endProgram(services);
    return code;
}
