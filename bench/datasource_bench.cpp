// Data-source speed on 1,000 and 100,000 bookings: moves, bookmark writes and counts are seeks and
// counts, and grids and lists fetch lazily, so the 100,000 figures should stay within 2x of the 1,000 ones.

#include "benchsupport.h"

#include "data/database.h"
#include "data/datalist.h"
#include "data/datasource.h"
#include "data/flexgrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

// Members are destroyed in reverse order, so the database closes before the temporary folder and
// its file are removed.
struct Fixture
{
    QTemporaryDir dir;
    Database db;
};

// There is one fixture per booking count, made on first use and kept until the process exits.
// Building the file this way keeps it out of any timed loop.
Fixture& fixture(int bookings)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[bookings];
    if (!f) {
        bench::ensureApplication();
        f = std::make_unique<Fixture>();
        const QString path = f->dir.filePath(QStringLiteral("trelby.mdb"));
        if (!bench::makeBookingsDatabase(path, bookings) || !f->db.open(path, nullptr))
            qFatal("could not make the benchmark database");
    }
    return *f;
}

// The time covers making and opening a DataSource on the shared database, not opening the file.
void OpenDataSource(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DataSource source(f.db, QStringLiteral("Booking"));
        benchmark::DoNotOptimize(source.open());
    }
}

// When eof is reported the walk restarts at the first record. Every iteration therefore makes 1000
// moveNext calls, even on a table of 1,000 rows.
void MoveNext1000(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    DataSource source(f.db, QStringLiteral("Booking"));
    source.open();
    for (auto _ : state) {
        source.moveFirst();
        for (int i = 0; i < 1000; ++i) {
            source.moveNext();
            if (source.eof())
                source.moveFirst();
        }
    }
}

void RecordCount(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    DataSource source(f.db, QStringLiteral("Booking"));
    source.open();
    for (auto _ : state)
        benchmark::DoNotOptimize(source.recordCount());
}

// The same value is written each time, half the row count: 100,000 gives 50000.
void BookmarkWrite(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    DataSource source(f.db, QStringLiteral("Booking"));
    source.open();
    const Bookmark middle = state.range(0) / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.setBookmark(middle));
}

// Everything is built and torn down inside the loop, so each iteration is a first showing. The
// grid and list are children of the window and go with it. processEvents lets the shown window lay
// out before the viewport is grabbed.
void GridAndListFirstShown(benchmark::State& state)
{
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QWidget window;
        window.resize(660, 450);
        DataSource source(f.db, QStringLiteral("Booking"), &window);
        source.open();
        auto* grid = new FlexGrid(&window);
        grid->setGeometry(4, 4, 650, 220);
        grid->setDataSource(&source);
        auto* list = new DataList(&window);
        list->setGeometry(4, 230, 200, 200);
        list->setDataSource(&source, QStringLiteral("Date"));
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid->viewport()->grab());
        source.close();
    }
}

} // namespace

// Each benchmark runs at 1,000 and 100,000 bookings, which reach it as state.range(0).
BENCHMARK(OpenDataSource)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveNext1000)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordCount)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BookmarkWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GridAndListFirstShown)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
