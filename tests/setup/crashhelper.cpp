// Runs one backup, restore or repair of the database utility so that the crash tests can kill it at any
// moment. Usage: dbutility_crashhelper backup|restore|repair <database> <folder> <pages per step> <pause us>
// It writes "go" when the operation starts and "ok" or "failed: <why>" when it ends.

#include "setup/databasefile.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s backup|restore|repair database folder pages-per-step pause-us\n", argv[0]);
        return 2;
    }
    const QString operation = QString::fromLocal8Bit(argv[1]);
    const QString database = QString::fromLocal8Bit(argv[2]);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    quorvik::FileJob job;
    job.pagesPerStep = std::atoi(argv[4]);
    const int pause = std::atoi(argv[5]);
    // A pause at every step spreads the operation out, so that kills land all across it.
    if (pause > 0)
        job.progress = [pause](int) { ::usleep(static_cast<useconds_t>(pause)); };

    std::fputs("go\n", stdout);
    std::fflush(stdout);
    quorvik::FileResult result;
    if (operation == QLatin1String("backup"))
        result = quorvik::backupDatabaseFile(database, folder, job);
    else if (operation == QLatin1String("restore"))
        result = quorvik::restoreDatabaseFile(database, folder, job);
    else if (operation == QLatin1String("repair"))
        result = quorvik::repairDatabaseFile(database, job);
    else
        return 2;
    if (result.ok)
        std::fputs("ok\n", stdout);
    else
        std::fprintf(stdout, "failed: %s\n", result.error.toLocal8Bit().constData());
    std::fflush(stdout);
    return result.ok ? 0 : 1;
}
