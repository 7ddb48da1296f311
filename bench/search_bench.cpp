// The search window on 100,000 and 1,000,000 bookings with every field filled: opening it until its list
// shows the first lines, and each of its ten searches read to the end, against a plain connection that
// scans the same column with the same condition. Goal: every search within 1.5x of that scan.
//
// The files are made once and kept in $QUORVIK_BENCH_CACHE (else the system's temporary folder).

#include "benchsupport.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "main/search/bookingfinder.h"
#include "main/search/foundlinesmodel.h"
#include "main/search/searchwindow.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

// Every field of every booking filled; a few values beyond ASCII.
const char* const kFill = R"SQL(
BEGIN;
DELETE FROM Booking;
DROP TABLE IF EXISTS temp.lakes;
CREATE TEMP TABLE lakes(k INTEGER PRIMARY KEY, name TEXT);
INSERT INTO lakes(k, name) VALUES (0, 'Kentucky Lake'), (1, 'Lake Barkley'), (2, 'Dale Hollow'),
 (3, 'Norris Lake'), (4, 'Ørsted Bay'), (5, 'ÉTANG du Nord'), (6, 'Percy Priest'), (7, 'Center Hill'),
 (8, 'Chickamauga'), (9, 'Watts Bar'), (10, 'Lake Cumberland'), (11, 'Pickwick'), (12, 'Zürichsee'),
 (13, 'Guntersville'), (14, 'Wheeler Lake'), (15, 'Tims Ford'), (16, 'Old Hickory'), (17, 'Cherokee Lake'),
 (18, 'Douglas Lake'), (19, 'Fort Loudoun');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)
INSERT INTO Booking (%2)
SELECT date('2000-01-01', '+' || (i * 7 % 9000) || ' days'),
 (SELECT name FROM lakes WHERE k = i % 20),
 'Client ' || i || ' ' || CASE i % 25 WHEN 3 THEN 'O''Brien' WHEN 7 THEN 'Strauß' WHEN 11 THEN 'Ørsted'
   ELSE 'Smith' END,
 i || ' Main Street', 'Apt ' || (i % 90), 'Lakeview', 'TN', '37' || (i % 1000),
 '(555) 010-' || (i % 10000), '(555) 020-' || (i % 10000), '(555) 030-' || (i % 10000),
 'client' || i || '@example.com', CASE i % 3 WHEN 0 THEN 'Full Day' WHEN 1 THEN 'Half Day' ELSE 'Night' END,
 'Harbor Point Marina', 'Lakeside Lodge', 'Wants an early start; bring the big cooler.',
 '250.00', '50.00', date('2000-01-01', '+' || (i * 7 % 9000) || ' days'), 'Cash', '200.00',
 'Pay at the ramp.',
 CASE i % 6 WHEN 0 THEN 'Sunny' WHEN 1 THEN 'Cloudy' WHEN 2 THEN 'Rain' WHEN 3 THEN 'Overcast'
   WHEN 4 THEN 'Partly cloudy' ELSE 'Windy' END,
 '70''s', '5-10 mph', 'SW', '60''s', 'Stained',
 CASE i % 8 WHEN 0 THEN 'North Cove' WHEN 1 THEN 'Dam' WHEN 2 THEN 'Upper river' WHEN 3 THEN 'Main channel'
   WHEN 4 THEN 'Straße pier' WHEN 5 THEN 'South flats' WHEN 6 THEN 'Creek mouth' ELSE 'Island' END,
 CASE i % 4 WHEN 0 THEN 'Top Water' WHEN 1 THEN 'Shallow' WHEN 2 THEN 'Medium' ELSE 'Deep' END,
 CASE i % 11 WHEN 0 THEN 'Banks' WHEN 1 THEN 'Brush Piles' WHEN 2 THEN 'Docks' WHEN 3 THEN 'Coves'
   WHEN 4 THEN 'Points' WHEN 5 THEN 'Submerged Trees' WHEN 6 THEN 'Stumps' WHEN 7 THEN 'Logs'
   WHEN 8 THEN 'Rocks' WHEN 9 THEN 'Weeds' ELSE 'Lily Pads' END,
 CASE i % 5 WHEN 0 THEN 'Striper' WHEN 1 THEN 'Largemouth Bass' WHEN 2 THEN 'Walleye' WHEN 3 THEN 'Crappie'
   ELSE 'Catfish' END,
 (i % 9 + 1) || ' lb striper', (i % 9 + 1) || '.5', (i % 20 + 12) || ' in', (i % 30),
 CASE i % 7 WHEN 0 THEN 'Crankbait' WHEN 1 THEN 'Jig' WHEN 2 THEN 'Spinnerbait' WHEN 3 THEN 'Live shad'
   WHEN 4 THEN 'Plastic worm' WHEN 5 THEN 'Topwater popper' ELSE 'Swimbait' END,
 CASE i % 9 WHEN 0 THEN 'Chartreuse' WHEN 1 THEN 'Black/Blue' WHEN 2 THEN 'Watermelon' WHEN 3 THEN 'White'
   WHEN 4 THEN 'Firetiger' WHEN 5 THEN 'Shad' WHEN 6 THEN 'Green Pumpkin' WHEN 7 THEN 'Red' ELSE 'Silver' END,
 'Caught fish on live shad along the channel ledge near the dam, trip ' || i ||
   CASE WHEN i % 1000 = 500 THEN '; a 40 inch muskie!' ELSE '.' END,
 '/home/guide/pictures/trip' || i || '.jpg', '1', '12.00', 'Bait', '6.00', '2', '12.00', '262.00', '.05',
 '13.10', '275.10', '50.00'
FROM n;
COMMIT;
)SQL";

// Builds the filled database for a booking count only when no cached file of that name exists; an
// existing file is reused as it stands, so a change to kFill only takes effect under a new file
// name.
QString cachedDatabase(int bookings)
{
    QString dir = qEnvironmentVariable("QUORVIK_BENCH_CACHE");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("quorvik-bench"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("search-full-%1-v1.mdb").arg(bookings));
    if (QFile::exists(path))
        return path;
    // The file is filled under a ".making" name and renamed only at the end, so a run broken off
    // midway never leaves a file that the exists check would accept; the next run removes the
    // leftover.
    const QString temp = path + QStringLiteral(".making");
    QFile::remove(temp);
    if (!Database::createDelivered(temp, nullptr))
        qFatal("could not make %s", qPrintable(temp));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(temp).constData(), &db);
    // The column list comes from the table's own field names in their order, so the SELECT in
    // kFill must give exactly one value per field, in that same order.
    QStringList fields;
    for (const QString& field : Database::fieldNames(QStringLiteral("Booking")))
        fields << Database::quoted(field);
    // %1 is the booking count, which ends the recursive counter (100000 makes i run from 1 to
    // 100000), and %2 is the quoted column list.
    const QByteArray sql = QString::fromUtf8(kFill).arg(QString::number(bookings), fields.join(", ")).toUtf8();
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        qFatal("could not fill %s: %s", qPrintable(temp), message);
    sqlite3_close(db);
    // Renamed only after the fill's COMMIT has run and the connection is closed.
    QFile::rename(temp, path);
    return path;
}

// A program folder whose database file is the cached one.
struct Program
{
    // Links the cached file into this object's temporary folder under the name the program
    // expects, and points the services at that folder, so the search window opens the cached
    // bookings.
    explicit Program(int bookings)
    {
        bench::ensureApplication();
        if (!QFile::link(cachedDatabase(bookings), dir.filePath(QStringLiteral("trelby.mdb"))))
            qFatal("could not link the database");
        services.folder = dir.path();
        windows.setServices(&services);
        windows.registerFactory(QStringLiteral("frmFind"), makeSearchWindow);
    }
    // Runs before any member is destroyed, so the windows unload while the database and services
    // they use still exist.
    ~Program() { windows.unloadAll(); }

    // Declared first so the folder exists before the constructor body links into it.
    QTemporaryDir dir;
    Database database; // the search window needs no other connection
    bench::FailingMessages messages;
    bench::NoFileDialogs files;
    bench::NoShell shell;
    WindowRegistry windows;
    // Declared last because it takes references to the members above, which must already be built.
    Services services{database, messages, files, shell, windows, QString()};
};

// One program per booking count, built on first use and kept until the process ends, so every
// benchmark of that size shares one registry and one connection.
Program& program(int bookings)
{
    static std::map<int, std::unique_ptr<Program>> programs;
    auto& p = programs[bookings];
    if (!p)
        p = std::make_unique<Program>(bookings);
    return *p;
}

// A search button of the window, the column it searches, and the word typed before clicking it.
struct Search
{
    const char* button;
    const char* field;
    const char* word;
};

// One word per button, from a rare one to one in four bookings.
const Search kSearches[] = {
    {"Command1", "Lake", "ørsted"},      {"Command2", "Name", "o'brien"},   {"Command3", "Lake Area", "STRASSE"},
    {"Command5", "Depth", "deep"},       {"Command6", "Weather", "cloud"},  {"Command4", "Structure", "brush"},
    {"Command7", "Lure", "crank"},       {"Command9", "Lure Color", "k/b"}, {"Command8", "Remarks", "muskie"},
    {"Command10", "Species", "walleye"},
};

// The plain scan: every booking with a date whose field holds the word, counted.
qint64 rawScan(sqlite3* db, const char* field, const QByteArray& word)
{
    // Counts the rows that pass kBookingDateSet and whose field holds the word by
    // quorvik_contains, which exists on the connection only once registerSearchFunction has run on
    // it.
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"Booking\" WHERE %1 AND quorvik_contains(%2, ?1)")
                               .arg(QString::fromLatin1(kBookingDateSet), Database::quoted(QString::fromLatin1(field)))
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    // SQLITE_STATIC is sound here because the statement is finalized before the function returns,
    // while word is still alive.
    sqlite3_bind_text(stmt, 1, word.constData(), static_cast<int>(word.size()), SQLITE_STATIC);
    // Stays -1 when the step gives no row; since a row count is never negative, that never equals
    // the window's count, and BM_Search then reports an error.
    qint64 count = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return count;
}

// Reads the list to its end, as scrolling to the end of it would.
void readToEnd(FoundLinesModel* lines)
{
    // More is asked for only while no read is running, so at most one batch is requested at a
    // time; the event processing lets each batch arrive and update isFinished.
    while (!lines->isFinished()) {
        if (!lines->isReading())
            lines->fetchMore({});
        QCoreApplication::processEvents();
    }
}

// The plain open: a connection, and the first batch of bookings with a date, date and lake read.
int rawOpen(const QString& path)
{
    // A fresh connection each time, so the cost of opening is counted as it is for the window.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql = QStringLiteral("SELECT rowid, \"Date\", \"Lake\" FROM \"Booking\" WHERE %1 "
                                          "ORDER BY rowid LIMIT %2")
                               .arg(QString::fromLatin1(kBookingDateSet))
                               .arg(FoundLinesModel::kBatch)
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text of both columns is fetched so that reading the date and the lake is part of the
        // time.
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 2));
        ++rows;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void BM_OpenSearchWindow(benchmark::State& state)
{
    Program& p = program(static_cast<int>(state.range(0)));
    const QString path = p.dir.filePath(QStringLiteral("trelby.mdb"));
    double rawSeconds = 0;
    for (auto _ : state) {
        // The timed span is the show, one round of events and the row count of the first lines.
        auto* window = qobject_cast<SearchWindow*>(p.windows.show(QStringLiteral("frmFind")));
        QCoreApplication::processEvents(); // shown and painted
        benchmark::DoNotOptimize(window->lines()->rowCount());
        // Closing, deleting and the plain open are kept out of the benchmark's own time; the plain
        // open has its own clock.
        state.PauseTiming();
        window->close();
        // Delivers posted deletions now, so a window deleted on close is gone before the next show
        // makes a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(rawOpen(path));
        rawSeconds += clock.nsecsElapsed() / 1e9;
        state.ResumeTiming();
    }
    // The average plain open per iteration, in milliseconds.
    state.counters["raw_ms"] = rawSeconds / static_cast<double>(state.iterations()) * 1e3;
}

void BM_Search(benchmark::State& state)
{
    Program& p = program(static_cast<int>(state.range(0)));
    // The second argument, 0 to 9, picks the search; the first is the booking count.
    const Search& s = kSearches[state.range(1)];
    state.SetLabel(
        QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(s.field), QString::fromUtf8(s.word)).toStdString());
    // The window is shown and the word typed once, before the loop, so each iteration times only
    // the click and the reading.
    auto* window = qobject_cast<SearchWindow*>(p.windows.show(QStringLiteral("frmFind")));
    QCoreApplication::processEvents();
    window->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::fromUtf8(s.word));
    auto* button = window->findChild<QPushButton*>(QLatin1String(s.button));

    // A separate read-only connection for the plain scan, given the same search function the
    // window's queries call.
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(p.dir.filePath(QStringLiteral("trelby.mdb"))).constData(), &raw,
                    SQLITE_OPEN_READONLY, nullptr);
    registerSearchFunction(raw);
    const QByteArray word = QByteArray(s.word);

    double windowSeconds = 0, firstSeconds = 0, rawSeconds = 0;
    qint64 found = 0, counted = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        button->click();
        QCoreApplication::processEvents();
        // Time from the click until the first round of events has shown the first lines.
        const double first = clock.nsecsElapsed() / 1e9;
        readToEnd(window->lines());
        // Measured from the same start, so it includes the first lines' time.
        const double all = clock.nsecsElapsed() / 1e9;
        found = window->lines()->rowCount();

        state.PauseTiming();
        clock.restart();
        counted = rawScan(raw, s.field, word);
        rawSeconds += clock.nsecsElapsed() / 1e9;
        state.ResumeTiming();
        windowSeconds += all;
        firstSeconds += first;
    }
    sqlite3_close(raw);
    // Only the counts of the last iteration are compared.
    if (found != counted)
        state.SkipWithError("the window and the plain scan found different bookings");
    const double n = static_cast<double>(state.iterations());
    state.counters["found"] = static_cast<double>(found);
    state.counters["first_ms"] = firstSeconds / n * 1e3;
    state.counters["all_ms"] = windowSeconds / n * 1e3;
    state.counters["raw_ms"] = rawSeconds / n * 1e3;
    // Totals over all iterations: five window searches of 60 ms against five scans of 40 ms give
    // 300 / 200 = 1.5, the goal's limit.
    state.counters["ratio"] = windowSeconds / rawSeconds;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives 2 sizes × 10 searches = 20 runs, each with the pair {booking count, search index}.
void searchArgs(benchmark::internal::Benchmark* b)
{
    for (int rows : {100000, 1000000})
        for (int i = 0; i < 10; ++i)
            b->Args({rows, i});
}

} // namespace

BENCHMARK(BM_OpenSearchWindow)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Every search runs exactly five iterations, as the ratio example assumes.
BENCHMARK(BM_Search)->Apply(searchArgs)->Unit(benchmark::kMillisecond)->Iterations(5);

// Supplies main, which initializes the benchmark library and runs every benchmark registered
// above.
BENCHMARK_MAIN();
