// The main window on 100, 100,000 and 1,000,000 bookings (every field filled, contacts a third of that):
// start-up to an active main window, switching views, the two sorts and the peak memory of a session,
// each beside the raw engine doing the same work on the same file in the same run.
//
// Start-up does nothing that grows with the file (the whole-file check runs after the window shows), so
// its figures should stay within 1.5x of each other; the sorts within 2x of SQLite's ORDER BY of their
// column; peak memory within +50 MB (100,000) and +100 MB (1,000,000) of an empty file.

#include "benchsupport.h"

#include "app/services.h"
#include "app/startup.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/datalist.h"
#include "main/mainwindow/mainwindow.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/programfolder.h"
#include "platform/shell.h"

#include "data/filecheck.h"
#include "data/flexgrid.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

// Waits in the event loop until the schedule's sorts are done and their order is shown.
void finishSort(MainWindow* main)
{
    auto* grid = main->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
    while (grid->isSorting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// A program folder holding a database of that many bookings, kept between runs.
QString folder(int bookings)
{
    bench::ensureApplication();
    static std::map<int, QString> folders;
    auto& f = folders[bookings];
    if (f.isEmpty())
        f = bench::cachedProgramFolder(bookings);
    return f;
}

// The program's services over a folder, as main() makes them.
struct Program
{
    explicit Program(const QString& path) : services{database, messages, files, shell, windows, path} {}
    Database database;
    bench::FailingMessages messages;
    bench::NoFileDialogs files;
    bench::NoShell shell;
    WindowRegistry windows;
    Services services;
};

// A program started on its main window, for the benchmarks that measure the window at work.
struct Running
{
    explicit Running(int bookings) : program(folder(bookings))
    {
        if (!startProgram(program.services))
            qFatal("the program did not start");
        main = program.windows.find<MainWindow>(QStringLiteral("frmMain"));
        QApplication::processEvents();
        // Measured once the whole-file check is over, not beside it.
        program.database.fileCheck().waitForResult(600000);
    }
    ~Running() { endProgram(program.services); }

    void clickToolbar(int position)
    {
        auto* toolbar = main->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        qobject_cast<QToolButton*>(toolbar->widgetForAction(main->toolbarButton(position)))->click();
    }
    void click(const char* button) { main->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
    // A sort button, until its order is shown: the sorts run off the window's thread.
    void sort(const char* button)
    {
        click(button);
        finishSort(main);
    }

    Program program;
    MainWindow* main = nullptr;
};

// From the program's start to the main window shown, active and painted, over the database file.
void StartToActiveMainWindow(benchmark::State& state)
{
    const QString path = folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Program program(path);
        if (!startProgram(program.services))
            qFatal("the program did not start");
        auto* main = program.windows.find<MainWindow>(QStringLiteral("frmMain"));
        main->runActivation();
        QApplication::processEvents();
        benchmark::DoNotOptimize(main->grab());
        state.PauseTiming();
        endProgram(program.services);
        state.ResumeTiming();
    }
}

// The part of the start that is not the main window's: checking and opening the database file.
void OpenDatabaseFile(benchmark::State& state)
{
    const QString path = folder(static_cast<int>(state.range(0))) + QStringLiteral("/trelby.mdb");
    for (auto _ : state) {
        Database database;
        if (!database.open(path, nullptr))
            qFatal("the database did not open");
        state.PauseTiming();
        database.close();
        state.ResumeTiming();
    }
}

// The main window alone, on a database already open.
void MainWindowOnOpenDatabase(benchmark::State& state)
{
    Program program(folder(static_cast<int>(state.range(0))));
    if (!program.database.open(program.services.file(QStringLiteral("trelby.mdb")), nullptr))
        qFatal("the database did not open");
    registerWindows(program.services);
    for (auto _ : state) {
        auto* main = program.windows.show<MainWindow>(QStringLiteral("frmMain"));
        main->runActivation();
        QApplication::processEvents();
        benchmark::DoNotOptimize(main->grab());
        state.PauseTiming();
        program.windows.unloadAll();
        state.ResumeTiming();
    }
}

// Schedule, Bookings, Contacts and back, each painted.
void SwitchViews(benchmark::State& state)
{
    Running running(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (int position : {4, 5, 3}) {
            running.clickToolbar(position);
            benchmark::DoNotOptimize(running.main->grab());
        }
    }
}

// A click on a line of the date list, each time a line further down.
void ClickDateList(benchmark::State& state)
{
    Running running(static_cast<int>(state.range(0)));
    running.clickToolbar(4);
    auto* list = running.main->findChild<DataList*>(QStringLiteral("DBList2"));
    int line = 0;
    for (auto _ : state) {
        list->clickLine(line);
        line = (line + 7) % list->lineCount();
    }
}

// One press of a sort button on a grid filled afresh, as after a save.
void SortSchedule(benchmark::State& state, const char* button)
{
    Running running(static_cast<int>(state.range(0)));
    auto* bookings = running.main->findChild<DataSource*>(QStringLiteral("DatBookings"));
    const Database::LockWaits before = Database::lockWaits();
    for (auto _ : state) {
        running.sort(button);
        state.PauseTiming();
        bookings->refresh();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // Waits for another connection's lock would be measured as part of the sort: there should be none.
    state.counters["lock_waits"] = Database::lockWaits().waits - before.waits;
}

void SortByDate(benchmark::State& state)
{
    SortSchedule(state, "cmdDate");
}

void SortByLake(benchmark::State& state)
{
    SortSchedule(state, "cmdLake");
}

// The longest the window's event loop waits while a sort runs, from the press until the new order is
// shown: what the user sees of a freeze. Reported as the counter stall_ms; the time is the whole sort.
void SortStall(benchmark::State& state, const char* button)
{
    Running running(static_cast<int>(state.range(0)));
    auto* bookings = running.main->findChild<DataSource*>(QStringLiteral("DatBookings"));
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        gap.start();
        qint64 longest = 0;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        beat.start();
        gap.restart();
        running.click(button);
        longest = std::max(longest, gap.nsecsElapsed()); // the press itself
        gap.restart();
        finishSort(running.main);
        running.main->grab(); // the new order painted
        longest = std::max(longest, gap.nsecsElapsed());
        beat.stop();
        worst = std::max(worst, static_cast<double>(longest) / 1e6);
        state.PauseTiming();
        bookings->refresh();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = worst;
}

void SortByDateStall(benchmark::State& state)
{
    SortStall(state, "cmdDate");
}

void SortByLakeStall(benchmark::State& state)
{
    SortStall(state, "cmdLake");
}

// Date and Lake pressed in turn on the same grid: each press reuses what the earlier ones read.
void SortDateLakeInTurn(benchmark::State& state)
{
    Running running(static_cast<int>(state.range(0)));
    running.sort("cmdDate");
    running.sort("cmdLake");
    bool date = true;
    for (auto _ : state) {
        running.sort(date ? "cmdDate" : "cmdLake");
        date = !date;
    }
}

// The raw engine on the same file: a connection of its own, statements stepped to the end.
struct RawFile
{
    explicit RawFile(int bookings)
    {
        const QByteArray path = QFile::encodeName(folder(bookings) + QStringLiteral("/trelby.mdb"));
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            qFatal("the database did not open");
    }
    ~RawFile() { sqlite3_close(db); }
    qint64 stepAll(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(db));
        qint64 rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    sqlite3* db = nullptr;
};

void RawOrderBy(benchmark::State& state, const char* sql)
{
    RawFile raw(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.stepAll(sql));
}

// SQLite's own plan: the narrow index on Date gives the order without a sort.
void RawOrderByDate(benchmark::State& state)
{
    RawOrderBy(state, "SELECT rowid FROM Booking ORDER BY Date");
}

// The same with the whole sort done by SQLite.
void RawOrderByDateFullSort(benchmark::State& state)
{
    RawOrderBy(state, "SELECT rowid FROM Booking NOT INDEXED ORDER BY Date");
}

void RawOrderByLake(benchmark::State& state)
{
    RawOrderBy(state, "SELECT rowid FROM Booking ORDER BY Lake");
}

// The raw engine's share of a start: open the file, check the schema and the 17 tables, count the
// bookings and contacts and read the first screen of bookings.
void RawStart(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(folder(static_cast<int>(state.range(0))) + QStringLiteral("/trelby.mdb"));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        for (const char* sql : {"PRAGMA quick_check('sqlite_schema')", "SELECT name FROM sqlite_master"}) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
            }
            sqlite3_finalize(stmt);
        }
        for (const QString& table : Database::tableNames()) {
            const QByteArray sql = "SELECT name FROM pragma_table_info('" + table.toUtf8() + "')";
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db,
                     "SELECT COUNT(*) FROM Booking; SELECT COUNT(*) FROM Phone; "
                     "SELECT * FROM Booking ORDER BY rowid LIMIT 64; SELECT Name FROM Phone ORDER BY rowid LIMIT 64",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// What the start did before: every page of the file checked on the way to the window.
void RawWholeFileQuickCheck(benchmark::State& state)
{
    RawFile raw(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.stepAll("PRAGMA quick_check"));
}

// The program's start in a process of its own, as main() does it, until the main window is shown, active
// and painted; "painted" is written then. With raw, the raw engine's share of the start instead.
int startSession(int bookings, bool raw)
{
    const QString path = folder(bookings);
    if (raw) {
        const QByteArray file = QFile::encodeName(path + QStringLiteral("/trelby.mdb"));
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db,
                     "PRAGMA quick_check('sqlite_schema'); SELECT COUNT(*) FROM Booking; SELECT COUNT(*) FROM Phone; "
                     "SELECT * FROM Booking ORDER BY rowid LIMIT 64; SELECT Name FROM Phone ORDER BY rowid LIMIT 64",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::printf("painted\n");
        std::fflush(stdout);
        return 0;
    }
    Program program(path);
    if (!startProgram(program.services))
        qFatal("the program did not start");
    auto* main = program.windows.find<MainWindow>(QStringLiteral("frmMain"));
    main->runActivation();
    QApplication::processEvents();
    benchmark::DoNotOptimize(main->grab());
    std::printf("painted\n");
    std::fflush(stdout);
    endProgram(program.services);
    return 0;
}

void WholeProcessStart(benchmark::State& state, bool raw)
{
    const int bookings = static_cast<int>(state.range(0));
    folder(bookings); // made here, not in the measured process
    const QString mode = raw ? QStringLiteral("--raw-start-session=%1") : QStringLiteral("--start-session=%1");
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {mode.arg(bookings)});
        while (!child.canReadLine() && child.waitForReadyRead(60000)) {
        }
        state.PauseTiming();
        child.waitForFinished(-1);
        state.ResumeTiming();
    }
}

// From the process's start to the main window painted: the start as a user sees it.
void StartWholeProcess(benchmark::State& state)
{
    WholeProcessStart(state, false);
}

// A process that opens the file and does the raw engine's share of the start.
void RawStartWholeProcess(benchmark::State& state)
{
    WholeProcessStart(state, true);
}

// A session in a process of its own: shown, the three views, both sorts, and the grid paged from top to
// bottom in a window the size of the screen. Prints the peak resident memory.
int memorySession(int bookings)
{
    const QString path = folder(bookings);
    {
        Program program(path);
        if (!startProgram(program.services))
            qFatal("the program did not start");
        auto* main = program.windows.find<MainWindow>(QStringLiteral("frmMain"));
        main->resize(1280, 1000);
        QApplication::processEvents();
        auto* toolbar = main->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        for (int position : {4, 5, 3}) {
            qobject_cast<QToolButton*>(toolbar->widgetForAction(main->toolbarButton(position)))->click();
            QApplication::processEvents();
            benchmark::DoNotOptimize(main->grab());
        }
        for (const char* button : {"cmdDate", "cmdLake"}) {
            main->findChild<QPushButton*>(QString::fromLatin1(button))->click();
            finishSort(main);
            QApplication::processEvents();
        }
        auto* grid = main->findChild<FlexGrid*>(QStringLiteral("MSFlexGrid1"));
        QScrollBar* bar = grid->verticalScrollBar();
        int pages = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            grid->viewport()->repaint();
            ++pages;
            if (value >= bar->maximum())
                break;
        }
        program.database.fileCheck().waitForResult(600000);
        std::printf("pages=%d\n", pages);
        endProgram(program.services);
    }
    std::printf("peak=%lld\n", static_cast<long long>(bench::peakMemory()));
    return 0;
}

qint64 sessionPeak(int bookings)
{
    folder(bookings); // made here, not in the measured process
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-session=%1").arg(bookings)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("the memory session failed: %s", child.readAllStandardError().constData());
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("peak=");
    return at < 0 ? -1 : out.mid(at + 5).trimmed().toLongLong();
}

void PeakMemoryOfASession(benchmark::State& state)
{
    static const qint64 empty = sessionPeak(0);
    qint64 peak = 0;
    for (auto _ : state)
        peak = sessionPeak(static_cast<int>(state.range(0)));
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["over_empty_MB"] = static_cast<double>(peak - empty) / (1024.0 * 1024.0);
}

} // namespace

#define SIZES Arg(100)->Arg(100000)->Arg(1000000)

BENCHMARK(StartWholeProcess)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(RawStartWholeProcess)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(StartToActiveMainWindow)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(RawStart)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(RawWholeFileQuickCheck)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDatabaseFile)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindowOnOpenDatabase)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchViews)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(ClickDateList)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(SortByDate)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawOrderByDate)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawOrderByDateFullSort)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SortByLake)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(RawOrderByLake)->SIZES->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SortByDateStall)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(SortByLakeStall)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(SortDateLakeInTurn)->SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(PeakMemoryOfASession)->SIZES->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith("--start-session=") || arg.startsWith("--raw-start-session=")) {
            bench::ensureApplication();
            return startSession(arg.mid(arg.indexOf('=') + 1).toInt(), arg.startsWith("--raw"));
        }
        if (arg.startsWith("--memory-session=")) {
            bench::ensureApplication();
            return memorySession(arg.mid(17).toInt());
        }
    }
    bench::ensureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
