/*
 * Builds and caches the SQLite files the benchmarks run against, and gives them helpers for
 * timing, memory readings, command-line flags and a headless QApplication. makeBookingsDatabase
 * fills a newly delivered database with generated rows in one transaction. cachedProgramFolder
 * keeps such a file under the temporary folder, keyed by booking count, and installs the shipped
 * files beside it. cachedProgramFolderWithDeletedRows copies that file and deletes rows from the
 * copy. Both folders are built in making.mdb and renamed into place only once complete. The memory
 * readings parse /proc/self/status and give -1 where it can't be read.
 */
#include "benchsupport.h"

#include "data/database.h"
#include "data/shippedfiles.h"
#include "platform/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

namespace quorvik::bench {

namespace {

// Every field of a booking, realistic widths; dates spread over 25 years in no particular order.
const char* const kFillBookings =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
    "INSERT INTO Booking SELECT "
    "date('2000-01-01', '+' || (i * 7919 % 9000) || ' days'), 'Lake number ' || (i % 40), 'Client ' || i, "
    "i || ' Main Street', 'Suite ' || (i % 300), 'Lakeview', 'TN', '37000', '(555) 010-' || (i % 10000), "
    "'(555) 020-' || (i % 10000), '(555) 030-' || (i % 10000), 'client' || i || '@example.com', 'Full Day', "
    "'Harbor Point Marina', 'Lakeside Lodge cabin 4', "
    "'Wants an early start; bring the big cooler and two rods for the kids.', '250.00', '50.00', "
    "date('2000-01-01', '+' || (i * 7919 % 9000) || ' days'), 'Cash', '200.00', 'Pays the rest at the dock.', "
    "'Sunny', '70''s', '5-10 mph', 'SW', '60''s', 'Stained', 'North end', 'Medium', 'Points', 'Striper', "
    "'12 lb', '12', '28', '14', 'Live shad', 'Chartreuse', "
    "'Caught fish on live shad along the channel ledge near the dam.', "
    "'/home/guide/Pictures/trip' || i || '.jpg', '2', '30.00', 'Ice and bait', '15.00', '1', '15.00', "
    "'295.00', '.05', '14.75', '309.75', '50.00' FROM n";

// Phone is filled with no column list, so this SELECT must yield exactly as many values as Phone
// has columns, in their order.
const char* const kFillContacts =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
    "INSERT INTO Phone SELECT 'Client ' || i, i || ' Main Street', 'Lakeview', 'TN', '37000', "
    "'(555) 010-' || (i % 10000), '(555) 020-' || (i % 10000), '(555) 030-' || (i % 10000), "
    "'client' || i || '@example.com', 'Fishes most weekends in spring; likes the north end of the lake.' FROM n";

// Binds n to ?1 and steps once, expecting SQLITE_DONE because an INSERT returns no rows. The
// recursive counter always yields i = 1, so an n of 0 or less still inserts one row.
bool run(sqlite3* db, const char* sql, int n)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_bind_int(stmt, 1, n);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// Takes the first number after the key and scales kilobytes to bytes, e.g. "VmHWM:   123456 kB"
// gives 123456 * 1024 = 126418944. Gives -1 if the file can't be opened or no line starts with the
// key.
qint64 statusValue(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(qstrlen(key))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

// The old file is removed first so that createDelivered starts from nothing.
bool makeBookingsDatabase(const QString& path, int bookings)
{
    QFile::remove(path);
    if (!Database::createDelivered(path, nullptr))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    // The rows are replaced, not added to, so Booking and Phone hold only generated data.
    // Journaling and syncing are off for speed, so a fill cut short leaves a file not fit for use.
    bool ok = sqlite3_exec(db,
                           "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN; DELETE FROM Booking; "
                           "DELETE FROM Phone",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    // Contacts are a third of the bookings, at least one: 1000 gives 333, and 2 gives 1.
    ok = ok && run(db, kFillBookings, bookings) && run(db, kFillContacts, std::max(1, bookings / 3));
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The folder name carries the count, e.g. 1000 gives <tmp>/quorvik-bench/v2-bookings-1000. A count
// of 0 gets the bare delivered file, because the fill would still insert one row. Any failure ends
// the process.
QString cachedProgramFolder(int bookings)
{
    // The version in the name changes whenever the generated rows change.
    const QString folder = QDir::tempPath() + QStringLiteral("/quorvik-bench/v2-bookings-%1").arg(bookings);
    const QString file = folder + QStringLiteral("/trelby.mdb");
    if (!QFile::exists(file)) {
        QDir().mkpath(folder);
        const QString temp = folder + QStringLiteral("/making.mdb");
        // Made aside and renamed, so a run cut short never leaves a half-made file to be reused.
        if (bookings > 0 ? !makeBookingsDatabase(temp, bookings) : !Database::createDelivered(temp, nullptr))
            qFatal("could not make the benchmark database of %d bookings", bookings);
        QFile::rename(temp, file);
    }
    // The shipped files are installed on every call, also when the database came from the cache.
    QString error;
    if (!installShippedFiles(folder, &error))
        qFatal("could not make the benchmark program folder: %s", qPrintable(error));
    return folder;
}

// Rows are removed by rowid. For 100,000 bookings that is the 2000 multiples of 50 plus rowids
// 50000 to 50999, 20 of which are already multiples of 50, so 2980 go and 97,020 stay.
QString cachedProgramFolderWithDeletedRows(int bookings)
{
    // Called first because its file is the source of the copy.
    const QString whole = cachedProgramFolder(bookings);
    const QString folder = QDir::tempPath() + QStringLiteral("/quorvik-bench/v2-bookings-%1-deleted").arg(bookings);
    const QString file = folder + QStringLiteral("/trelby.mdb");
    if (!QFile::exists(file)) {
        QDir().mkpath(folder);
        const QString temp = folder + QStringLiteral("/making.mdb");
        // A leftover from an earlier cut-short run must go, because QFile::copy does not overwrite
        // an existing file.
        QFile::remove(temp);
        if (!QFile::copy(whole + QStringLiteral("/trelby.mdb"), temp))
            qFatal("could not copy the benchmark database");
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(temp).constData(), &db) == SQLITE_OK;
        const QByteArray sql = "DELETE FROM Booking WHERE rowid % 50 = 0 OR rowid BETWEEN " +
                               QByteArray::number(bookings / 2) + " AND " + QByteArray::number(bookings / 2 + 999);
        ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok)
            qFatal("could not delete rows of the benchmark database");
        QFile::rename(temp, file);
    }
    QString error;
    if (!installShippedFiles(folder, &error))
        qFatal("could not make the benchmark program folder: %s", qPrintable(error));
    return folder;
}

// Starts at 1 to skip the program name, and removes only the first match. Later arguments shift
// left and argv stays null-terminated: {"bench", "--big", "--x"} with argc 3 becomes {"bench",
// "--x", nullptr} with argc 2.
bool takeFlag(int& argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], flag) == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            argv[--argc] = nullptr;
            return true;
        }
    }
    return false;
}

// If any application object exists, even a QCoreApplication, nothing is made. The platform
// variable must be set before construction, when the platform plugin is chosen. argc and argv are
// static because QApplication keeps references to them for its whole life. The application is
// never deleted.
void ensureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quorvik-bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

qint64 peakMemory()
{
    return statusValue("VmHWM:");
}

qint64 residentMemory()
{
    return statusValue("VmRSS:");
}

// Each timed piece starts with nothing waiting to be written back, so that one does not pay for another.
double seconds(const std::function<bool()>& work)
{
    ::sync();
    QElapsedTimer clock;
    clock.start();
    // The sync comes before the clock starts, so its cost is not counted. The nanoseconds are
    // turned into seconds, e.g. 1,500,000,000 gives 1.5.
    if (!work())
        qFatal("a benchmarked operation failed");
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The target is removed first, because VACUUM INTO refuses an existing non-empty file.
bool rawVacuum(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(from).constData(), &db);
    const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(to) + "'";
    const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace quorvik::bench
