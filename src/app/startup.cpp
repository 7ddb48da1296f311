#include "app/startup.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/datasource.h"
#include "data/filecheck.h"
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "platform/messages.h"

#include "setup/databasefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace quorvik {

void registerWindows(Services& services)
{
    services.windows.setServices(&services);
    WindowRegistry& w = services.windows;
    w.registerFactory(QLatin1String(windownames::kMain), makeMainWindow);
    w.registerFactory(QLatin1String(windownames::kBooking), makeBookingEditor);
    w.registerFactory(QLatin1String(windownames::kContact), makeContactEditor);
    w.registerFactory(QLatin1String(windownames::kTrip), makeTripSummary);
    w.registerFactory(QLatin1String(windownames::kReminderList), makeReminderList);
    w.registerFactory(QLatin1String(windownames::kReminder), makeReminderEditor);
    w.registerFactory(QLatin1String(windownames::kCalendar), makeCalendar);
    w.registerFactory(QLatin1String(windownames::kPicture), makePictureWindow);
    w.registerFactory(QLatin1String(windownames::kAbout), makeAboutBox);
    w.registerFactory(QLatin1String(windownames::kUpdate), makeUpdateWindow);
    w.registerFactory(QLatin1String(windownames::kSetup), makeSetupWindow);
    w.registerFactory(QLatin1String(windownames::kInvoice), makeInvoice);
    w.registerFactory(QLatin1String(windownames::kSearch), makeSearchWindow);
    w.registerFactory(QLatin1String(windownames::kDbUtility), makeDatabaseUtility);
    w.registerFactory(QLatin1String(windownames::kGear), makeGearWindow);
    w.registerFactory(QLatin1String(windownames::kPatterns), makePatternsWindow);
    w.registerFactory(QLatin1String(windownames::kLog), makeLogWindow);
    w.registerFactory(QLatin1String(windownames::kPageFinder), makePageFinder);
}

void installFailureNotice(Services& services)
{
    MessageService* messages = &services.messages;
    services.database.setFailureNotice([messages](QObject* origin, const QString& text, bool canRetry) {
        // The message box belongs to the window of the data source that met the failure.
        const auto* source = qobject_cast<const DataSource*>(origin);
        QWidget* window = source ? source->window() : nullptr;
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
    const QString database = services.file(QString::fromLatin1(kDatabaseFileName));
    // What a killed backup, restore, repair or check left behind.
    removeLeftovers(database);
    FileCheck::removeLeftCopies();
    if (!services.database.open(database, &error)) {
        // The file cannot serve: the database utility can still restore a backup copy over it or repair it.
        const bool mend =
            services.messages.show(nullptr, MsgIcon::Stop,
                                   messageLines({error, QString(),
                                                 QStringLiteral("Do you want to open the database utility to restore "
                                                                "a backup copy or to repair the file?"),
                                                 QStringLiteral("No closes Quorvik.")}),
                                   QString(), MsgButtons::YesNo) == MsgAnswer::Yes;
        if (!mend)
            return false;
        registerWindows(services);
        return services.windows.show(QLatin1String(windownames::kDbUtility)) != nullptr;
    }
    installFailureNotice(services);
    // The main window's counts, made while its controls are built.
    services.database.prefetchCounts({QStringLiteral("Booking"), QStringLiteral("Phone")});
    registerWindows(services);
    if (!services.windows.show(QLatin1String(windownames::kMain)))
        return false;
    startWholeFileCheck(services, services.uncleanExit);
    return true;
}

namespace {
constexpr int kWholeFileCheckDelayMs = 2000;
constexpr qint64 kWholeFileCheckEverySeconds = 24 * 60 * 60;

// Marks when the file last passed the whole-file check: a file of the user's cache folder, one per
// database file, whose time is that of the check.
QString checkedMark(const QString& database)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString canonical = QFileInfo(database).canonicalFilePath();
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? database : canonical),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return QDir(base).filePath(QStringLiteral("quorvik-checked-") + QString::fromLatin1(key));
}
} // namespace

void startWholeFileCheck(Services& services, bool afterUncleanExit)
{
    const QString database = services.database.path();
    const QString mark = checkedMark(database);
    const QFileInfo marked(mark);
    // At once after a program that did not end cleanly; else at most once a day.
    if (!afterUncleanExit && marked.exists() &&
        marked.lastModified().secsTo(QDateTime::currentDateTime()) < kWholeFileCheckEverySeconds &&
        marked.lastModified() <= QDateTime::currentDateTime().addSecs(60))
        return;
    FileCheck& check = services.database.fileCheck();
    QObject::disconnect(&check, &FileCheck::damaged, nullptr, nullptr);
    QObject::disconnect(&check, &FileCheck::finished, &check, nullptr);
    auto found = std::make_shared<bool>(false);
    QObject::connect(&check, &FileCheck::finished, &check, [mark, found] {
        if (*found)
            return;
        QDir().mkpath(QFileInfo(mark).absolutePath());
        QFile stamp(mark);
        if (stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
            stamp.close();
        stamp.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    });
    QObject::connect(
        &check, &FileCheck::damaged, &check, [&services, found](const QString& path, const QString& details) {
            *found = true;
            services.messages.warning(
                services.windows.find(QLatin1String(windownames::kMain)),
                messageLines(
                    {QStringLiteral("The database file \"%1\" is damaged:").arg(QDir::toNativeSeparators(path)),
                     details, QString(),
                     QStringLiteral("To mend it, close Quorvik, answer Yes to \"Do you want to backup the "
                                    "Database ?\" and use Repair in the database utility; or restore a "
                                    "backup copy of the file.")}),
                QStringLiteral("Database Damaged"));
        });
    // Once the window has painted and settled: the check reads the whole file.
    services.database.startWholeFileCheck(afterUncleanExit ? 0 : kWholeFileCheckDelayMs);
}

QWidget* showDatabaseUtility(Services& services)
{
    // The utility copies and replaces the file as a whole: every other window goes first, a window that
    // refused to close included, and with them every connection to the file. The main window, which asks
    // for this while it closes, has closed its data sources and is deleted when its closing ends.
    QWidget* closing = services.windows.find(QLatin1String(windownames::kMain));
    const QList<QWidget*> windows = services.windows.loadedWindows();
    for (QWidget* window : windows) {
        unloadDataSources(window);
        if (window != closing)
            delete window;
    }
    services.report = nullptr;
    services.help = nullptr;
    services.database.close();
    return services.windows.show(QLatin1String(windownames::kDbUtility));
}

void endProgram(Services& services, bool endedBySignal)
{
    if (endedBySignal)
        services.database.setFailureNotice([](QObject*, const QString&, bool) { return false; });
    services.windows.unloadAll();
    services.report = nullptr;
    services.help = nullptr;
    services.database.close();
}

} // namespace quorvik
