#include "app/startup.h"

#include "app/services.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/programfolder.h"
#include "main/mainwindow/mainwindow.h"
#include "platform/messages.h"

namespace quorvik {

void registerWindows(Services& services)
{
    services.windows.setServices(&services);
    services.windows.registerFactory(QStringLiteral("frmMain"), [](Services& s) { return new MainWindow(s); });
}

bool startProgram(Services& services)
{
    QString error;
    if (!installShippedFiles(services.folder, &error)) {
        services.messages.stop(nullptr, error);
        return false;
    }
    if (!services.database.open(services.file(QString::fromLatin1(kDatabaseFileName)), &error)) {
        services.messages.stop(nullptr, messageLines({error, QStringLiteral("Quorvik will now close.")}));
        return false;
    }
    registerWindows(services);
    return services.windows.show(QStringLiteral("frmMain")) != nullptr;
}

void endProgram(Services& services)
{
    services.windows.unloadAll();
    services.report = nullptr;
    services.help = nullptr;
    services.database.close();
}

} // namespace quorvik
