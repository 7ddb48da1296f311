// The database utility on a database file of about 100 MB: backup, restore (with its checks) and repair,
// each timed against the bare engine doing the same copy on a plain connection in the same iteration
// (the backup API for backup and restore, VACUUM INTO for repair). Goal: "ratio" within 1.5.

#include "benchsupport.h"

#include "setup/databasefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <unistd.h>

using namespace quorvik;

namespace {

constexpr int kBookings = 260000; // about 100 MB

struct Files
{
    QTemporaryDir dir;
    QString program, backups, live, pristine;
};

Files& files()
{
    static std::unique_ptr<Files> f;
    if (!f) {
        f = std::make_unique<Files>();
        f->program = f->dir.filePath(QStringLiteral("program"));
        f->backups = f->dir.filePath(QStringLiteral("backups"));
        QDir().mkpath(f->program);
        QDir().mkpath(f->backups);
        f->live = f->program + QStringLiteral("/trelby.mdb");
        f->pristine = f->dir.filePath(QStringLiteral("pristine.mdb"));
        if (!bench::makeBookingsDatabase(f->pristine, kBookings))
            qFatal("could not make the benchmark database");
        // Some deleted rows, so that a repair has something to compact.
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(f->pristine).constData(), &db);
        sqlite3_exec(db, "DELETE FROM Booking WHERE rowid % 20 = 0", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile::copy(f->pristine, f->live);
        QFile::copy(f->pristine, f->backups + QStringLiteral("/trelby.mdb"));
    }
    return *f;
}

// Each timed piece starts with nothing waiting to be written back, so that one does not pay for another.
double seconds(const std::function<bool()>& work)
{
    ::sync();
    QElapsedTimer clock;
    clock.start();
    if (!work())
        qFatal("a benchmarked operation failed");
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The bare engine: the backup API between two plain connections with their default settings.
bool rawCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* source = nullptr;
    sqlite3* dest = nullptr;
    sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(QFile::encodeName(to).constData(), &dest);
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
    const bool ok =
        backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE && sqlite3_backup_finish(backup) == SQLITE_OK;
    sqlite3_close(dest);
    sqlite3_close(source);
    return ok;
}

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

void report(benchmark::State& state, double ours, double raw)
{
    state.counters["ours_s"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["raw_s"] = benchmark::Counter(raw, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["MB"] = static_cast<double>(QFileInfo(files().live).size()) / 1e6;
}

void Backup(benchmark::State& state)
{
    Files& f = files();
    double ours = 0, raw = 0;
    for (auto _ : state) {
        const double r = seconds([&] { return rawCopy(f.live, f.dir.filePath(QStringLiteral("raw.mdb"))); });
        const double o = seconds([&] { return backupDatabaseFile(f.live, f.backups).ok; });
        state.SetIterationTime(o);
        ours += o;
        raw += r;
    }
    report(state, ours, raw);
}

void Restore(benchmark::State& state)
{
    Files& f = files();
    double ours = 0, raw = 0;
    for (auto _ : state) {
        const double r = seconds([&] {
            return rawCopy(f.backups + QStringLiteral("/trelby.mdb"), f.dir.filePath(QStringLiteral("raw.mdb")));
        });
        const double o = seconds([&] { return restoreDatabaseFile(f.live, f.backups).ok; });
        state.SetIterationTime(o);
        ours += o;
        raw += r;
    }
    report(state, ours, raw);
}

void Repair(benchmark::State& state)
{
    Files& f = files();
    double ours = 0, raw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.live);
        QFile::copy(f.pristine, f.live);
        state.ResumeTiming();
        const double r = seconds([&] { return rawVacuum(f.live, f.dir.filePath(QStringLiteral("raw.mdb"))); });
        const double o = seconds([&] { return repairDatabaseFile(f.live).ok; });
        state.SetIterationTime(o);
        ours += o;
        raw += r;
    }
    report(state, ours, raw);
}

} // namespace

BENCHMARK(Backup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Restore)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Repair)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
