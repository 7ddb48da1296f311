// Writing the laid-out schedule as a PDF file: pages per second at two sizes, and how the time per page at the
// end of the file compares with the time per page at its start (1 when writing is linear in the pages). The
// schedule of 1,000,000 bookings runs with the argument --large.

#include "benchsupport.h"

#include "platform/reportdocument.h"
#include "platform/reportpreview.h"
#include "platform/reportrenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>

using namespace quorvik;

namespace {

// The schedule laid out once per size, kept for every run of the process.
std::shared_ptr<ReportDocument> laidOutSchedule(int bookings)
{
    static std::map<int, std::shared_ptr<ReportDocument>> documents;
    std::shared_ptr<ReportDocument>& document = documents[bookings];
    if (!document) {
        bench::ensureApplication();
        const QString folder = bench::cachedProgramFolder(bookings);
        QString error;
        auto job = ReportJob::prepare(folder + QStringLiteral("/schedule.rpt"), folder + QStringLiteral("/trelby.mdb"),
                                      0, ReportLimits(), &error);
        if (!job)
            qFatal("%s", qPrintable(error));
        const std::atomic<bool> cancel(false);
        job->run(cancel);
        if (job->document()->state() != ReportDocument::State::Finished)
            qFatal("%s", qPrintable(job->document()->error()));
        document = job->document();
    }
    return document;
}

// The laid-out schedule to a PDF file as Save as PDF writes it; the pages written are sampled meanwhile, so
// that the time per page over the first and the last tenth of the pages can be compared.
void BM_SchedulePdf(benchmark::State& state)
{
    const std::shared_ptr<ReportDocument> document = laidOutSchedule(int(state.range(0)));
    const int pages = document->pageCount();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("schedule.pdf"));
    double seconds = 0, early = 0, late = 0;
    for (auto _ : state) {
        QPdfWriter pdf(path);
        pdf.setResolution(int(kReportDpi));
        pdf.setPageLayout(document->pageLayout());
        std::atomic<int> done{0};
        std::atomic<bool> ok{false};
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QThread> writer(QThread::create([&] { ok = printReport(*document, &pdf, nullptr, &done); }));
        writer->start();
        // When the first tenth and the last tenth of the pages began and ended.
        const int tenth = qMax(1, pages / 10);
        qint64 firstEnd = -1, lastStart = -1;
        while (!writer->wait(2)) {
            const int now = done.load();
            if (firstEnd < 0 && now >= tenth)
                firstEnd = clock.nsecsElapsed();
            if (lastStart < 0 && now >= pages - tenth)
                lastStart = clock.nsecsElapsed();
        }
        const qint64 total = clock.nsecsElapsed();
        if (!ok)
            state.SkipWithError("the PDF could not be written");
        if (firstEnd < 0)
            firstEnd = total;
        if (lastStart < 0)
            lastStart = total;
        seconds += double(total) / 1e9;
        early += double(firstEnd) / 1e9;
        late += double(total - lastStart) / 1e9;
        state.SetIterationTime(double(total) / 1e9);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = double(pages) * double(state.iterations()) / seconds;
    state.counters["last_over_first"] = early > 0 ? late / early : 0;
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    const bool large = bench::takeFlag(argc, argv, "--large");
    auto* pdf = benchmark::RegisterBenchmark("BM_SchedulePdf", BM_SchedulePdf);
    pdf->Arg(10'000)->Arg(100'000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
    if (large)
        pdf->Arg(1'000'000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
