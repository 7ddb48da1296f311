// The database utility on a database file of about 100 MB: backup, restore (with its checks) and repair,
// each timed against a bare copy in the same iteration: the backup API for backup, a plain copy of the file
// with fsync for restore, VACUUM INTO for the repair of a sound file and for the repair of a file with one
// damaged page (the recovery of Debian's sqlite3 shell, ".recover", cannot run there: its library lacks
// sqlite_dbpage). Goal: "ratio" within 1.5.

#include "benchsupport.h"

#include "setup/databasefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace quorvik;
using bench::rawVacuum;
using bench::seconds;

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

// A plain copy of the file's bytes, synced to the disk.
bool plainCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY);
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(8) << 20, 0);
        if (n == 0)
            break;
        ok = n > 0;
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

// The benchmark file with one leaf page in the middle of Booking overwritten with garbage.
QString damagedFile()
{
    Files& f = files();
    const QString damaged = f.dir.filePath(QStringLiteral("damaged.mdb"));
    if (QFileInfo::exists(damaged))
        return damaged;
    QFile::copy(f.pristine, damaged);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(damaged).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QList<int> pages;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'Booking' AND pagetype = 'leaf' ORDER BY path", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        pages << sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    QFile file(damaged);
    if (pages.isEmpty() || !file.open(QIODevice::ReadWrite) ||
        !file.seek(qint64(pages.at(pages.size() / 2) - 1) * 4096))
        qFatal("could not damage the benchmark database");
    file.write(QByteArray(4096, '\x5a'));
    return damaged;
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
            return plainCopy(f.backups + QStringLiteral("/trelby.mdb"), f.dir.filePath(QStringLiteral("raw.mdb")));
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

void RepairDamaged(benchmark::State& state)
{
    Files& f = files();
    const QString damaged = damagedFile();
    double ours = 0, raw = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.live);
        QFile::copy(damaged, f.live);
        for (const QString& name : QDir(f.program).entryList({QStringLiteral("trelby-damaged-*")}, QDir::Files))
            QFile::remove(f.program + QLatin1Char('/') + name);
        state.ResumeTiming();
        const double r = seconds([&] { return rawVacuum(f.pristine, f.dir.filePath(QStringLiteral("raw.mdb"))); });
        const double o = seconds([&] {
            const FileResult result = repairDatabaseFile(f.live);
            return result.ok && result.damaged;
        });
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
BENCHMARK(RepairDamaged)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
