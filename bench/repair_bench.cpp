// Repair of a database file of about 200 MB with one damaged Booking leaf page (the rows read from the pages
// themselves) beside VACUUM INTO of the same file when sound, in the same iteration; and the repair of the
// sound file. Counters: ours_s, raw_s, ratio; the longest time the progress bar stood still (still_s) and
// whether it ever went back (back).

#include "benchsupport.h"

#include "setup/databasefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>

using namespace quorvik;
using bench::rawVacuum;

namespace {

constexpr int kBookings = 260000; // about 200 MB with every field filled

// The temporary folder and its paths, made once per process: live sits in the program folder and
// is what each repair works on, while pristine and damaged are the sources copied over it.
struct Files
{
    QTemporaryDir dir;
    QString program, live, pristine, damaged;
};

// On first call, makes the pristine database, copies it to damaged, lists the Booking leaf pages
// in path order through dbstat, and overwrites the middle one with a page of one repeated byte.
Files& files()
{
    static std::unique_ptr<Files> f;
    if (f)
        return *f;
    f = std::make_unique<Files>();
    f->program = f->dir.filePath(QStringLiteral("program"));
    QDir().mkpath(f->program);
    f->live = f->program + QStringLiteral("/trelby.mdb");
    f->pristine = f->dir.filePath(QStringLiteral("pristine.mdb"));
    f->damaged = f->dir.filePath(QStringLiteral("damaged.mdb"));
    if (!bench::makeBookingsDatabase(f->pristine, kBookings))
        qFatal("could not make the benchmark database");
    QFile::copy(f->pristine, f->damaged);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(f->damaged).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QList<int> pages;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'Booking' AND pagetype = 'leaf' ORDER BY path", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        pages << sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QFile file(f->damaged);
    // SQLite numbers pages from 1, so page n starts at (n - 1) * 4096 with 4096-byte pages; page
    // 101 starts at byte 409600. The write is flushed when file closes on return.
    if (pages.isEmpty() || !file.open(QIODevice::ReadWrite) ||
        !file.seek(qint64(pages.at(pages.size() / 2) - 1) * 4096))
        qFatal("could not damage the benchmark database");
    file.write(QByteArray(4096, '\x5a'));
    return *f;
}

// The progress a repair reports: the longest pause between two moves, and whether it went back.
struct Watch
{
    std::mutex mutex;
    QElapsedTimer clock;
    qint64 lastMs = 0;
    qint64 longestMs = 0;
    int last = -1;
    bool back = false;

    // Starts the clock, then under the mutex ignores kWorking, sets back when a percent falls
    // below the last one, and on each change keeps the longest gap since the previous change;
    // changes at 0, 300 and 1100 ms give 800.
    FileJob job()
    {
        clock.start();
        FileJob j;
        j.progress = [this](int percent) {
            std::lock_guard guard(mutex);
            if (percent == FileJob::kWorking)
                return;
            back = back || percent < last;
            if (percent != last) {
                longestMs = std::max(longestMs, clock.elapsed() - lastMs);
                lastMs = clock.elapsed();
                last = percent;
            }
        };
        return j;
    }
};

// Each iteration restores live from source, removes trelby-damaged-* files, syncs, times VACUUM
// INTO of the pristine file, syncs again, then times the repair; only the repair is the
// iteration's time.
void run(benchmark::State& state, const QString& source, bool damaged)
{
    Files& f = files();
    double ours = 0, raw = 0, still = 0;
    bool back = false;
    for (auto _ : state) {
        QFile::remove(f.live);
        QFile::copy(source, f.live);
        for (const QString& name : QDir(f.program).entryList({QStringLiteral("trelby-damaged-*")}, QDir::Files))
            QFile::remove(f.program + QLatin1Char('/') + name);
        ::sync();
        QElapsedTimer clock;
        clock.start();
        if (!rawVacuum(f.pristine, f.dir.filePath(QStringLiteral("raw.mdb"))))
            qFatal("VACUUM INTO failed");
        const double r = double(clock.nsecsElapsed()) / 1e9;
        ::sync();
        Watch watch;
        clock.restart();
        const FileResult result = repairDatabaseFile(f.live, watch.job());
        const double o = double(clock.nsecsElapsed()) / 1e9;
        // A repair that fails, or whose damaged flag disagrees with the source, ends the process.
        if (!result.ok || result.damaged != damaged)
            qFatal("repair failed: %s", qPrintable(result.error));
        state.SetIterationTime(o);
        ours += o;
        raw += r;
        // The pause from the last move to now counts too, so a bar still until the end is caught.
        still = std::max(still, double(std::max(watch.longestMs, watch.clock.elapsed() - watch.lastMs)) / 1000.0);
        back = back || watch.back;
    }
    // kAvgIterations divides each sum by the iterations, 3 here.
    state.counters["ours_s"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["raw_s"] = benchmark::Counter(raw, benchmark::Counter::kAvgIterations);
    // Above 1 means the repair took longer than VACUUM INTO.
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["still_s"] = still;
    state.counters["back"] = back ? 1 : 0;
    state.counters["MB"] = static_cast<double>(QFileInfo(source).size()) / 1e6;
}

void RepairOneDamagedLeaf200MB(benchmark::State& state)
{
    run(state, files().damaged, true);
}

void RepairSound200MB(benchmark::State& state)
{
    run(state, files().pristine, false);
}

} // namespace

BENCHMARK(RepairOneDamagedLeaf200MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(RepairSound200MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
