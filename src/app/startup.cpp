#include "app/startup.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/datasource.h"
#include "data/filecheck.h"
#include "data/programfolder.h"
#include "platform/messages.h"

#include <QDir>

namespace quorvik {

void registerWindows(Services& services)
{
    services.windows.setServices(&services);
    WindowRegistry& w = services.windows;
    w.registerFactory(QStringLiteral("frmMain"), makeMainWindow);
    w.registerFactory(QStringLiteral("frmBooking"), makeBookingEditor);
    w.registerFactory(QStringLiteral("frmAddcontact"), makeContactEditor);
    w.registerFactory(QStringLiteral("frmAddtrip"), makeTripSummary);
    w.registerFactory(QStringLiteral("frmReminder"), makeReminderList);
    w.registerFactory(QStringLiteral("frmAddreminder"), makeReminderEditor);
    w.registerFactory(QStringLiteral("frmCalendar"), makeCalendar);
    w.registerFactory(QStringLiteral("frmPicture"), makePictureWindow);
    w.registerFactory(QStringLiteral("frmAbout"), makeAboutBox);
    w.registerFactory(QStringLiteral("frmUpdate"), makeUpdateWindow);
    w.registerFactory(QStringLiteral("frmSetup"), makeSetupWindow);
    w.registerFactory(QStringLiteral("frmInvoice"), makeInvoice);
    w.registerFactory(QStringLiteral("frmFind"), makeSearchWindow);
    w.registerFactory(QStringLiteral("frmDbutility"), makeDatabaseUtility);
    w.registerFactory(QStringLiteral("frmFgear"), makeGearWindow);
    w.registerFactory(QStringLiteral("frmPatterns"), makePatternsWindow);
    w.registerFactory(QStringLiteral("frmDiary"), makeLogWindow);
    w.registerFactory(QStringLiteral("frmFinddiary"), makePageFinder);
}

void installFailureNotice(Services& services)
{
    MessageService* messages = &services.messages;
    services.database.setFailureNotice([messages](QWidget* window, const QString& text, bool canRetry) {
        if (canRetry)
            return messages->askYesNo(window, text);
        messages->warning(window, text);
        return false;
    });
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
    installFailureNotice(services);
    // The main window's counts, made while its controls are built.
    services.database.prefetchCounts({QStringLiteral("Booking"), QStringLiteral("Phone")});
    registerWindows(services);
    if (!services.windows.show(QStringLiteral("frmMain")))
        return false;
    startWholeFileCheck(services);
    return true;
}

namespace {
constexpr int kWholeFileCheckDelayMs = 2000;
}

void startWholeFileCheck(Services& services)
{
    FileCheck& check = services.database.fileCheck();
    QObject::disconnect(&check, &FileCheck::damaged, nullptr, nullptr);
    QObject::connect(&check, &FileCheck::damaged, &check, [&services](const QString& path, const QString& details) {
        services.messages.warning(
            services.windows.find(QStringLiteral("frmMain")),
            messageLines({QStringLiteral("The database file \"%1\" is damaged:").arg(QDir::toNativeSeparators(path)),
                          details, QString(),
                          QStringLiteral("To mend it, close Quorvik, answer Yes to \"Do you want to backup the "
                                         "Database ?\" and use Repair in the database utility; or restore a "
                                         "backup copy of the file.")}),
            QStringLiteral("Database Damaged"));
    });
    // Once the window has painted and settled: the check reads the whole file.
    services.database.startWholeFileCheck(kWholeFileCheckDelayMs);
}

QWidget* showDatabaseUtility(Services& services)
{
    // The utility copies and replaces the file as a whole: every other window goes first, a window that
    // refused to close included, and with them every connection to the file. The main window, which asks
    // for this while it closes, has closed its data sources and is deleted when its closing ends.
    QWidget* closing = services.windows.find(QStringLiteral("frmMain"));
    const QList<QWidget*> windows = services.windows.loadedWindows();
    for (QWidget* window : windows) {
        unloadDataSources(window);
        if (window != closing)
            delete window;
    }
    services.report = nullptr;
    services.help = nullptr;
    services.database.close();
    return services.windows.show(QStringLiteral("frmDbutility"));
}

void endProgram(Services& services)
{
    services.windows.unloadAll();
    services.report = nullptr;
    services.help = nullptr;
    services.database.close();
}

} // namespace quorvik
