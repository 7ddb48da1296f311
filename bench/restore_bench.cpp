// Restore and backup of a database file of about 200 MB, each beside a plain copy of the same file with fsync
// in the same iteration (goal: "ratio" within 1.5). The file of 1,000,000 bookings (about 700 MB) runs with the
// argument --large. Also shown: what the check of every page costs alone ("check_s", quick_check of the backup),
// and how the progress moved: the longest time without a step ("gap_ms", goal under 1000) and the steps back
// ("back", goal 0). The files are made once and kept in the system's temporary folder.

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
#include <map>
#include <memory>
#include <unistd.h>

using namespace quorvik;
using bench::seconds;

namespace {

struct Files
{
    QTemporaryDir dir;
    QString program, backups, live, backup, raw;
};

// A program folder and a backup folder whose "trelby.mdb" is the cached file of that many bookings.
Files& files(int bookings)
{
    static std::map<int, std::unique_ptr<Files>> made;
    std::unique_ptr<Files>& f = made[bookings];
    if (!f) {
        f = std::make_unique<Files>();
        const QString cached = bench::cachedProgramFolder(bookings) + QStringLiteral("/trelby.mdb");
        f->program = f->dir.filePath(QStringLiteral("program"));
        f->backups = f->dir.filePath(QStringLiteral("backups"));
        QDir().mkpath(f->program);
        QDir().mkpath(f->backups);
        f->live = f->program + QStringLiteral("/trelby.mdb");
        f->backup = f->backups + QStringLiteral("/trelby.mdb");
        f->raw = f->dir.filePath(QStringLiteral("raw.mdb"));
        // Restore only reads the backup: a link to the cached file does, where the folders allow it.
        if (::link(QFile::encodeName(cached).constData(), QFile::encodeName(f->backup).constData()) != 0 &&
            !QFile::copy(cached, f->backup))
            qFatal("could not make the backup folder");
        if (!QFile::copy(cached, f->live))
            qFatal("could not make the program folder");
    }
    return *f;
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

bool quickCheck(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    const bool ok = sqlite3_step(stmt) == SQLITE_ROW &&
                    qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return ok;
}

// The progress of one run: the longest time without a step and the steps back.
struct Steps
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int previous = -1;
    int back = 0;

    FileJob job()
    {
        clock.start();
        last = 0;
        previous = -1;
        FileJob j;
        j.progress = [this](int percent) {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - last);
            last = now;
            if (percent < previous)
                ++back;
            previous = percent;
        };
        return j;
    }
    void end() { longest = qMax(longest, clock.nsecsElapsed() - last); }
};

void report(benchmark::State& state, const Files& f, double ours, double raw, const Steps& steps)
{
    state.counters["ours_s"] = benchmark::Counter(ours, benchmark::Counter::kAvgIterations);
    state.counters["copy_fsync_s"] = benchmark::Counter(raw, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = raw > 0 ? ours / raw : 0;
    state.counters["gap_ms"] = double(steps.longest) / 1e6;
    state.counters["back"] = steps.back;
    state.counters["MB"] = static_cast<double>(QFileInfo(f.backup).size()) / 1e6;
}

void Restore(benchmark::State& state)
{
    Files& f = files(int(state.range(0)));
    double ours = 0, raw = 0;
    Steps steps;
    for (auto _ : state) {
        const double r = seconds([&] { return plainCopy(f.backup, f.raw); });
        const double o = seconds([&] {
            const FileResult result = restoreDatabaseFile(f.live, f.backups, steps.job());
            steps.end();
            return result.ok;
        });
        state.SetIterationTime(o);
        ours += o;
        raw += r;
    }
    report(state, f, ours, raw, steps);
    ::sync();
    QElapsedTimer clock;
    clock.start();
    if (!quickCheck(f.backup))
        qFatal("the backup is not sound");
    state.counters["check_s"] = double(clock.nsecsElapsed()) / 1e9;
    QFile::remove(f.raw);
}

void Backup(benchmark::State& state)
{
    Files& f = files(int(state.range(0)));
    const QString folder = f.dir.filePath(QStringLiteral("made"));
    QDir().mkpath(folder);
    double ours = 0, raw = 0;
    Steps steps;
    for (auto _ : state) {
        const double r = seconds([&] { return plainCopy(f.live, f.raw); });
        const double o = seconds([&] {
            const FileResult result = backupDatabaseFile(f.live, folder, steps.job());
            steps.end();
            return result.ok;
        });
        state.SetIterationTime(o);
        ours += o;
        raw += r;
    }
    report(state, f, ours, raw, steps);
    QFile::remove(f.raw);
    QFile::remove(folder + QStringLiteral("/trelby.mdb"));
}

constexpr int kMedium = 280'000;  // about 200 MB
constexpr int kLarge = 1'000'000; // about 700 MB

} // namespace

int main(int argc, char** argv)
{
    const bool large = bench::takeFlag(argc, argv, "--large");
    benchmark::RegisterBenchmark("Restore", Restore)
        ->Arg(kMedium)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Backup", Backup)
        ->Arg(kMedium)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    if (large)
        benchmark::RegisterBenchmark("Restore", Restore)
            ->Arg(kLarge)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
