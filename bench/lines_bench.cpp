// Reading the schedule grid's lines far apart, as dragging the scroll bar does, on 100,000 and 1,000,000
// bookings with and without deleted rows: with rows deleted each line is still one seek once the rowids are
// read (off the window's thread), so the two should stay within 1.5x of each other.

#include "benchsupport.h"

#include "data/database.h"
#include "data/datasource.h"
#include "data/rowlinesmodel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

struct OpenFile
{
    explicit OpenFile(const QString& folder)
    {
        if (!database.open(folder + QStringLiteral("/trelby.mdb"), nullptr))
            qFatal("the database did not open");
    }
    Database database;
};

OpenFile& openFile(int bookings, bool deleted)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<OpenFile>> files;
    auto& f = files[{bookings, deleted}];
    if (!f) {
        bench::ensureApplication();
        f = std::make_unique<OpenFile>(deleted ? bench::cachedProgramFolderWithDeletedRows(bookings)
                                               : bench::cachedProgramFolder(bookings));
    }
    return *f;
}

void waitForLines(const RowLinesModel& model)
{
    while (!model.linesIndexed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// One line far from the one before, painted as the grid paints it (every field of the line's page).
void SeekFarLines(benchmark::State& state, bool deleted)
{
    OpenFile& f = openFile(static_cast<int>(state.range(0)), deleted);
    DataSource source(f.database, QStringLiteral("Booking"));
    source.open();
    RowLinesModel model(&source, {});
    waitForLines(model);
    const int count = model.rowCount();
    int line = count / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.data(model.index(line, 2), Qt::DisplayRole));
        line = static_cast<int>((line + 7919LL * RowLinesModel::kBatch) % count);
    }
}

void SeekFarLinesWhole(benchmark::State& state)
{
    SeekFarLines(state, false);
}

void SeekFarLinesDeleted(benchmark::State& state)
{
    SeekFarLines(state, true);
}

// A first visit: the grid filled afresh, then the middle line shown at once, as a drag to the middle does:
// until the rowids are read the window gets an empty line rather than waiting. Then until the line is right.
void FirstVisitToTheMiddle(benchmark::State& state, bool deleted)
{
    OpenFile& f = openFile(static_cast<int>(state.range(0)), deleted);
    DataSource source(f.database, QStringLiteral("Booking"));
    source.open();
    for (auto _ : state) {
        RowLinesModel model(&source, {});
        const QModelIndex middle = model.index(model.rowCount() / 2, 2);
        benchmark::DoNotOptimize(model.data(middle, Qt::DisplayRole));
        waitForLines(model);
        benchmark::DoNotOptimize(model.data(middle, Qt::DisplayRole));
    }
}

void FirstVisitToTheMiddleWhole(benchmark::State& state)
{
    FirstVisitToTheMiddle(state, false);
}

void FirstVisitToTheMiddleDeleted(benchmark::State& state)
{
    FirstVisitToTheMiddle(state, true);
}

} // namespace

BENCHMARK(SeekFarLinesWhole)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SeekFarLinesDeleted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstVisitToTheMiddleWhole)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstVisitToTheMiddleDeleted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
