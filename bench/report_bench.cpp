// Printing the schedule of many bookings: the first page in the preview, the whole report to PDF beside the
// same text written with QPainter alone, and the time to draw one page at the start, middle and end.

#include "benchsupport.h"

#include "platform/datetext.h"
#include "platform/programfolder.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/reportcomponent.h"
#include "platform/reportdocument.h"
#include "platform/reportlayout.h"
#include "platform/reportpageview.h"
#include "platform/reportpreview.h"
#include "platform/reportrenderer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>

using namespace quorvik;

namespace {

// A program folder of that many bookings with every field filled, kept between runs.
struct Setup
{
    QString database;
    QString schedule;
};

Setup& setup(int bookings)
{
    static std::map<int, Setup> setups;
    Setup& s = setups[bookings];
    if (s.database.isEmpty()) {
        bench::ensureApplication();
        const QString folder = bench::cachedProgramFolder(bookings);
        s.database = folder + QStringLiteral("/trelby.mdb");
        s.schedule = folder + QStringLiteral("/schedule.rpt");
    }
    return s;
}

// "&Print Schedule" until the first page is painted in the preview.
void BM_PrintScheduleFirstPage(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    bench::FailingMessages messages;
    bench::NoFileDialogs files;
    QWidget owner;
    ReportComponent report(messages, s.database, &owner);
    report.setFileDialogs(&files);
    for (auto _ : state) {
        report.setReportFileName(s.schedule);
        report.setAction(1);
        ReportPreview* preview = report.previews().constLast();
        // The window's own timer shows the pages as they come.
        while (preview->pageView()->pageCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QPixmap shown = preview->pageView()->viewport()->grab();
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        if (preview->pageView()->pagesDrawn() == 0)
            qFatal("no page was drawn");
        preview->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrintScheduleFirstPage)->Arg(100)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The schedule template's query on a read-only connection, read with the C API alone.
struct ScheduleRows
{
    explicit ScheduleRows(const QString& database)
    {
        sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT \"Date\", \"Lake\", \"Name\", \"Type\", \"Meet At\", \"Telephone\", \"Cell Phone\" "
                           "FROM \"Booking\" ORDER BY \"Date\", rowid",
                           -1, &stmt, nullptr);
    }
    ~ScheduleRows()
    {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
};

std::shared_ptr<ReportDocument> laidOutSchedule(const Setup& s)
{
    QString error;
    auto job = ReportJob::prepare(s.schedule, s.database, 0, ReportLimits(), &error);
    if (!job)
        qFatal("%s", qPrintable(error));
    const std::atomic<bool> cancel(false);
    job->run(cancel);
    if (job->document()->state() != ReportDocument::State::Finished)
        qFatal("%s", qPrintable(job->document()->error()));
    return job->document();
}

// Reading the rows and laying out the pages, without drawing them.
void BM_ScheduleLayout(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    int pages = 0;
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        pages = laidOutSchedule(s)->pageCount();
        ns += timer.nsecsElapsed();
    }
    state.counters["pages"] = pages;
    state.counters["us_per_page"] = double(ns) / 1000 / double(state.iterations()) / pages;
}
BENCHMARK(BM_ScheduleLayout)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The schedule's rows read alone, as the layout reads them: what the engine costs per page of the layout.
void BM_ReadScheduleRows(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    qint64 count = 0;
    for (auto _ : state) {
        ScheduleRows rows(s.database);
        sqlite3_stmt* stmt = rows.stmt;
        count = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 7; ++c)
                benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                           sqlite3_column_bytes(stmt, c)));
            ++count;
        }
    }
    state.counters["rows"] = double(count);
}
BENCHMARK(BM_ReadScheduleRows)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The whole schedule to a PDF file: query, layout and drawing every page.
void BM_ScheduleToPdf(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("schedule.pdf"));
    int pages = 0;
    for (auto _ : state) {
        std::shared_ptr<ReportDocument> document = laidOutSchedule(s);
        QPdfWriter pdf(path);
        pdf.setResolution(int(kReportDpi));
        pdf.setPageLayout(document->pageLayout());
        if (!printReport(*document, &pdf))
            state.SkipWithError("the PDF could not be written");
        pages = document->pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["MB"] = double(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_ScheduleToPdf)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The same rows and text written with QPainter alone: a fixed number of rows per page, no measuring.
void BM_RawScheduleToPdf(benchmark::State& state)
{
    Setup& s = setup(int(state.range(0)));
    const std::shared_ptr<ReportDocument> sample = laidOutSchedule(setup(100));
    const int rowsPerPage = 16; // as many as the template's layout puts on a page
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("raw.pdf"));
    for (auto _ : state) {
        ScheduleRows rows(s.database);
        sqlite3_stmt* stmt = rows.stmt;
        QPdfWriter pdf(path);
        pdf.setResolution(int(kReportDpi));
        pdf.setPageLayout(sample->pageLayout());
        QPainter painter(&pdf);
        const QFont font = sample->fonts().font(0);
        const QFont bold = sample->fonts().font(TextStyle::Bold);
        const qreal line = QFontMetricsF(font).lineSpacing();
        const qreal width = sample->paintRect().width();
        const qreal xs[] = {0, 0.11, 0.29, 0.49, 0.63, 0.81};
        int row = 0, page = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (row % rowsPerPage == 0) {
                if (row > 0)
                    pdf.newPage();
                painter.setFont(font);
                painter.drawText(QPointF(0, line), QStringLiteral("Your Guide Service - Trip Schedule"));
                painter.drawText(QPointF(width / 2, sample->paintRect().height() - line),
                                 QStringLiteral("Page %1").arg(++page));
            }
            const qreal y = 3 * line + (row % rowsPerPage) * 2.4 * line;
            QString cells[7];
            for (int c = 0; c < 7; ++c)
                cells[c] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c));
            painter.setFont(bold);
            painter.drawText(QPointF(xs[0] * width, y), displayDate(cells[0]));
            painter.setFont(font);
            for (int c = 1; c < 6; ++c)
                painter.drawText(QPointF(xs[c] * width, y), cells[c]);
            painter.drawText(QPointF(xs[5] * width, y + line), QStringLiteral("Cell: ") + cells[6]);
            ++row;
        }
        painter.end();
    }
}
BENCHMARK(BM_RawScheduleToPdf)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Drawing one page of the laid-out schedule of 100,000 bookings: the first, one in the middle, the last full one.
void BM_DrawSchedulePage(benchmark::State& state)
{
    static std::shared_ptr<ReportDocument> document = laidOutSchedule(setup(100'000));
    const int pages = document->pageCount();
    const int page = state.range(0) == 0 ? 0 : state.range(0) == 1 ? pages / 2 : pages - 2;
    QImage image(document->paintRect().size().toSize() / 8, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(0.125, 0.125);
        document->drawPage(painter, page);
    }
    state.SetLabel(QStringLiteral("page %1 of %2").arg(page + 1).arg(pages).toStdString());
}
BENCHMARK(BM_DrawSchedulePage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One unbroken word of that many characters laid out at the page's width: the time grows with the length.
void BM_LongWordLayout(benchmark::State& state)
{
    bench::ensureApplication();
    QString word;
    for (qint64 k = 0; k < state.range(0); ++k)
        word += QChar(char16_t(u'a' + k % 26));
    RichText text;
    text.lines = {{TextRun{word, false}}};
    qsizetype lines = 0;
    for (auto _ : state) {
        TextMeasure measure(ReportFonts{QGuiApplication::font().family(), 10});
        lines = layoutText(text, 6.5 * kReportDpi, measure).size();
    }
    state.SetLabel(QStringLiteral("%1 lines").arg(lines).toStdString());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LongWordLayout)
    ->Arg(40'000)
    ->Arg(300'000)
    ->Arg(1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
