// The main window on 100 and on 100,000 bookings: start-up to an active main window, switching views,
// moving between bookings and sorting the schedule. Lists and grids fetch lazily, so the start-up figures
// should stay within 1.5x of each other.

#include "benchsupport.h"

#include "app/services.h"
#include "app/startup.h"
#include "app/windowfactories.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/datalist.h"
#include "data/programfolder.h"
#include "main/mainwindow/mainwindow.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

// A program folder holding a database of that many bookings.
struct Folder
{
    QTemporaryDir dir;
};

Folder& folder(int bookings)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& f = folders[bookings];
    if (!f) {
        bench::ensureApplication();
        f = std::make_unique<Folder>();
        QString error;
        if (!bench::makeBookingsDatabase(f->dir.filePath(QStringLiteral("trelby.mdb")), bookings) ||
            !installShippedFiles(f->dir.path(), &error))
            qFatal("could not make the benchmark program folder");
    }
    return *f;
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
    explicit Running(int bookings) : program(folder(bookings).dir.path())
    {
        if (!startProgram(program.services))
            qFatal("the program did not start");
        main = program.windows.find<MainWindow>(QStringLiteral("frmMain"));
        QApplication::processEvents();
    }
    ~Running() { endProgram(program.services); }

    void clickToolbar(int position)
    {
        auto* toolbar = main->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        qobject_cast<QToolButton*>(toolbar->widgetForAction(main->toolbarButton(position)))->click();
    }
    void click(const char* button) { main->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }

    Program program;
    MainWindow* main = nullptr;
};

// From the program's start to the main window shown, active and painted, over the database file.
void StartToActiveMainWindow(benchmark::State& state)
{
    const QString path = folder(static_cast<int>(state.range(0))).dir.path();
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
    const QString path = folder(static_cast<int>(state.range(0))).dir.filePath(QStringLiteral("trelby.mdb"));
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
    Program program(folder(static_cast<int>(state.range(0))).dir.path());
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

void SortSchedule(benchmark::State& state, const char* button)
{
    Running running(static_cast<int>(state.range(0)));
    auto* bookings = running.main->findChild<DataSource*>(QStringLiteral("DatBookings"));
    for (auto _ : state) {
        running.click(button);
        state.PauseTiming();
        bookings->refresh(); // the grid is filled afresh, as after a save
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void SortByDate(benchmark::State& state)
{
    SortSchedule(state, "cmdDate");
}

void SortByLake(benchmark::State& state)
{
    SortSchedule(state, "cmdLake");
}

} // namespace

BENCHMARK(StartToActiveMainWindow)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDatabaseFile)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MainWindowOnOpenDatabase)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchViews)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ClickDateList)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortByDate)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByLake)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
