/*
 * Drives the report engine end to end against a test database: rendering templates into paged
 * documents, showing them in previews, writing PDFs, and stopping runaway queries, huge values,
 * huge templates and very long words. Helpers write a template into the test folder, fill the
 * Booking table with numbered clients, and pump the event loop until a preview is idle or deleted.
 * Most tests render either through renderReport, which returns a finished ReportDocument, or
 * through a ReportComponent that opens ReportPreview windows owned by a plain widget. Each test
 * builds its own TestEnv, so no database or folder is shared between tests.
 */
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportdocument.h"
#include "platform/reportlayout.h"
#include "platform/reportpageview.h"
#include "platform/reportpreview.h"
#include "platform/reportrenderer.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

QString writeTemplate(TestEnv& env, const QString& name, const QString& text)
{
    // The file is created or emptied in the environment's folder, and the full path is returned
    // for renderReport or setReportFileName; a failed open is recorded but the path is still
    // returned.
    const QString path = env.folder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    return path;
}

QString marker(int i)
{
    // Pads to five digits so every marker has the same length: marker(7) is "Client 00007", twelve
    // characters, which the page scan in ManyRows relies on.
    return QStringLiteral("Client %1").arg(i, 5, 10, QLatin1Char('0'));
}

// Bookings with a name each that no other contains, a lake that changes every 25 and remarks of some length.
void addBookings(TestEnv& env, int count)
{
    // One transaction around all inserts keeps thousands of rows quick to add.
    QSqlDatabase db = env.database.connection();
    ASSERT_TRUE(db.transaction());
    QSqlQuery insert(db);
    ASSERT_TRUE(insert.prepare(QStringLiteral(
        "INSERT INTO \"Booking\" (\"Date\", \"Lake\", \"Name\", \"Telephone\", \"Cell Phone\", \"Remarks\") VALUES "
        "(?, ?, ?, ?, ?, ?)")));
    for (int i = 1; i <= count; ++i) {
        // The day cycles through 01 to 28: i = 27 gives 28 and i = 28 gives 01, so dates repeat
        // and do not follow the insertion order.
        insert.addBindValue(QStringLiteral("2030-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        // Integer division: i = 1 to 24 gives "Lake 0", i = 25 to 49 gives "Lake 1".
        insert.addBindValue(QStringLiteral("Lake %1").arg(i / 25));
        insert.addBindValue(marker(i));
        insert.addBindValue(QStringLiteral("(555) 010-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        // Every third booking (i divisible by 3) has no cell phone, so the report also meets empty
        // values.
        insert.addBindValue(i % 3 ? QStringLiteral("(555) 020-0000") : QString());
        // The sentence is repeated 1 to 7 times, so records differ in height.
        insert.addBindValue(QString(QStringLiteral("Fished the ledges and the points. ")).repeated(1 + i % 7));
        ASSERT_TRUE(insert.exec());
    }
    ASSERT_TRUE(db.commit());
    // Removes any booking not made here, so the table holds exactly count rows and the tests can
    // compare record counts with it.
    env.exec(QStringLiteral("DELETE FROM \"Booking\" WHERE \"Name\" NOT LIKE 'Client %'"));
}

bool waitIdle(ReportPreview* preview, int msecs = 120000)
{
    // The preview may be deleted while events are processed; the guarded pointer becomes null
    // instead of dangling.
    QPointer<ReportPreview> alive(preview);
    const QDeadlineTimer deadline(msecs);
    while (alive && alive->isBusy() && !deadline.hasExpired()) {
        // Events are pumped in short slices so the preview's background work can post its results
        // back.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // One more pass delivers whatever was posted as the work finished.
    QCoreApplication::processEvents();
    // A deleted preview counts as idle; false means the deadline passed while it was still busy.
    return !alive || !alive->isBusy();
}

// Processes events until the preview is gone (closed and deleted).
bool waitClosed(QPointer<ReportPreview> preview, int msecs = 30000)
{
    const QDeadlineTimer deadline(msecs);
    while (preview && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Deferred deletes are sent explicitly, since processEvents called outside a running event
        // loop does not carry out deleteLater on its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return preview.isNull();
}

// --------------------------------------------------------------------------------------------------------
// Pagination of thousands of rows

struct ManyRowsCase
{
    const char* name;
    // Placed right after "title = Many" inside the [report] section, for example "group = {Lake}".
    QString settings; // of [report]
    QString sections; // the template after its query
    QString query;
    // When true, every page after the first must begin with the column heading "Date".
    bool headingsOnEveryPage;
};

void PrintTo(const ManyRowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ManyRows : public ::testing::TestWithParam<ManyRowsCase>
{
};

TEST_P(ManyRows, EveryRowOnExactlyOnePageAndNoPageBlank)
{
    constexpr int kBookings = 3000;
    TestEnv env;
    addBookings(env, kBookings);
    const QString path = writeTemplate(env, QStringLiteral("many.rpt"),
                                       QStringLiteral("[report]\ntitle = Many\n%1[query]\n%2\n%3")
                                           .arg(GetParam().settings, GetParam().query, GetParam().sections));
    RenderResult result = renderReport(path, env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.records, kBookings);
    const ReportDocument& document = *result.document;
    const int pages = document.pageCount();
    ASSERT_GT(pages, 20);

    // Indexed by booking number 1 to 3000; slot 0 is unused. seen counts how often each name
    // appears, pageOf keeps the page where it was last found.
    QList<int> seen(kBookings + 1, 0);
    QList<int> pageOf(kBookings + 1, -1);
    for (int p = 0; p < pages; ++p) {
        const QString text = document.pageText(p);
        EXPECT_FALSE(text.trimmed().isEmpty()) << "page " << p + 1 << " is blank";
        if (GetParam().headingsOnEveryPage && p > 0)
            EXPECT_TRUE(text.startsWith(QLatin1String("Date\n"))) << "page " << p + 1;
        // Every name on the page, in order.
        qsizetype at = 0;
        // Each match is "Client " plus five digits: mid(at + 7, 5) takes the digits, and at += 12
        // skips the whole marker.
        while ((at = text.indexOf(QLatin1String("Client "), at)) >= 0) {
            const int i = text.mid(at + 7, 5).toInt();
            // A "Client " that is not followed by digits parses as 0 and fails here rather than
            // counting slot 0.
            ASSERT_GT(i, 0);
            ++seen[i];
            pageOf[i] = p;
            at += 12;
        }
    }
    // Exactly one sighting per booking: zero means a row was lost between pages, two means it was
    // printed twice.
    for (int i = 1; i <= kBookings; ++i)
        ASSERT_EQ(seen.at(i), 1) << marker(i).toStdString();
    // Pages follow the order of the query: rowid order here.
    for (int i = 2; i <= kBookings; ++i)
        ASSERT_LE(pageOf.at(i - 1), pageOf.at(i)) << i;
    // The header section prints on the first page only.
    EXPECT_TRUE(document.pageText(0).contains(QLatin1String("Top of the report")));
    EXPECT_FALSE(document.pageText(1).contains(QLatin1String("Top of the report")));
    if (GetParam().sections.contains(QLatin1String("bookings listed"))) // {Count} above the records
        EXPECT_TRUE(document.pageText(0).contains(QStringLiteral("%1 bookings listed").arg(kBookings)));
    // "%1 bookings" matches the footer "3000 bookings in all", which must be on the last page.
    EXPECT_TRUE(document.pageText(pages - 1).contains(QStringLiteral("%1 bookings").arg(kBookings)));
    // Counted over the whole document, so the footer is printed once and not repeated on other
    // pages.
    EXPECT_EQ(document.toPlainText().count(QLatin1String("bookings in all")), 1);
}

// Three layouts of the same 3000 rows: a column list, a column list grouped by lake, and a
// free-form detail section with no column headings, hence false.
INSTANTIATE_TEST_SUITE_P(
    Reports, ManyRows,
    ::testing::Values(ManyRowsCase{"list", QString(),
                                   QStringLiteral("[header]\n# Top of the report\n{Count} bookings "
                                                  "listed\n[columns]\nDate = **{Date}**\nClient = {Name}\n"
                                                  "Phone = {Telephone}\\nCell: {Cell Phone}\nRemarks = {Remarks}\n"
                                                  "[footer]\n{Count} bookings in all\n"),
                                   QStringLiteral("SELECT * FROM \"Booking\" ORDER BY rowid"), true},
                      ManyRowsCase{
                          "grouped list", QStringLiteral("group = {Lake}\n"),
                          QStringLiteral("[header]\nTop of the report\n[columns]\n"
                                         "Date = {Date}\nClient = {Name}\n[footer]\n{Count} bookings in all\n"),
                          QStringLiteral("SELECT * FROM \"Booking\" ORDER BY rowid"), true},
                      ManyRowsCase{"detail", QStringLiteral("group = {Lake}\n"),
                                   QStringLiteral("[header]\n# Top of the report\n---\n[detail]\n"
                                                  "**{Name}** | {Date} | {Telephone}\n{Remarks}\n---\n"
                                                  "[footer]\n{Count} bookings in all\n"),
                                   QStringLiteral("SELECT * FROM \"Booking\" ORDER BY rowid"), false}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        // Spaces become underscores because test parameter names may hold only letters, digits and
        // underscores.
        return name.replace(QLatin1Char(' '), QLatin1Char('_')).toStdString();
    });

// A record taller than a page goes on over the next pages, and nothing of it is lost.
TEST(ReportPages, ARecordTallerThanAPageGoesOnOverPages)
{
    TestEnv env;
    QStringList lines;
    // Padding to three digits keeps the lines the same width, and each one is distinct text, so
    // each can be counted exactly once.
    for (int i = 1; i <= 400; ++i)
        lines << QStringLiteral("Line %1 of the long page.").arg(i, 3, 10, QLatin1Char('0'));
    QSqlQuery q(env.database.connection());
    q.prepare(
        QStringLiteral("INSERT INTO \"Diary\" (\"Date\", \"Subject\", \"Page\") VALUES ('2030-01-01', 'Long', ?)"));
    // All 400 lines go into one Diary row, making a single record far taller than a page.
    q.addBindValue(lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(q.exec());
    const QString path = writeTemplate(env, QStringLiteral("long.rpt"),
                                       QStringLiteral("[query]\nSELECT * FROM \"Diary\" ORDER BY rowid DESC\n"
                                                      "[detail]\n## {Subject}\nNote: | {Page}\n"));
    RenderResult result = renderReport(path, env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // More than three pages shows the record was split instead of cut off at the first page.
    ASSERT_GT(result.document->pageCount(), 3);
    QString all;
    for (int p = 0; p < result.document->pageCount(); ++p) {
        const QString text = result.document->pageText(p);
        EXPECT_FALSE(text.trimmed().isEmpty()) << "page " << p + 1;
        all += text;
    }
    // Each line found once in the text of all pages together: none lost at a page break and none
    // repeated on the next page.
    for (const QString& line : lines)
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
}

// Page break per record: one booking on each page; the page header names the service on every page.
TEST(ReportPages, PageBreakPerRecordPutsEachRecordOnItsOwnPage)
{
    TestEnv env;
    QString error;
    // Copies the shipped templates, trip.rpt among them, into the test folder.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error));
    addBookings(env, 40);
    RenderResult result = renderReport(env.services.file(QStringLiteral("trip.rpt")), env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // 40 bookings and one page each: the count must match exactly, with no blank page before or
    // after.
    ASSERT_EQ(result.document->pageCount(), 40);
    EXPECT_EQ(result.pageHeader, QStringLiteral("Your Guide Service - Trip Sheet"));
    for (int p = 0; p < 40; ++p)
        EXPECT_EQ(result.document->pageText(p).count(QLatin1String("Client ")), 1) << "page " << p + 1;
}

// "&Print Schedule" of 3000 bookings, laid out in its preview.
struct ScheduleOf3000
{
    // Returns null on any failed step so the caller can stop with a single ASSERT_NE; otherwise
    // returns the first preview once its layout is done.
    ReportPreview* preview()
    {
        QString error;
        if (!installShippedFiles(env.folder(), &error))
            return nullptr;
        addBookings(env, 3000);
        report.setFileDialogs(&env.files);
        report.setReportFileName(env.services.file(QStringLiteral("schedule.rpt")));
        if (!report.run() || !waitIdle(report.previews().constFirst()))
            return nullptr;
        return report.previews().constFirst();
    }

    TestEnv env;
    QWidget owner;
    // Declared after env and owner because it is built from them; members are initialised in
    // declaration order and destroyed in reverse, so the component goes before the widget and
    // environment it uses.
    ReportComponent report{env.messages, env.databasePath(), &owner};
};

// The preview shows pages as they come and draws only those in view.
TEST(ReportPages, PreviewDrawsOnlyThePagesInView)
{
    ScheduleOf3000 fixture;
    TestEnv& env = fixture.env;
    ReportPreview* preview = fixture.preview();
    ASSERT_NE(preview, nullptr);
    ReportPageView* view = preview->pageView();
    const int pages = preview->document().pageCount();
    // More than 50 pages makes skipping the middle pages measurable.
    ASSERT_GT(pages, 50);
    EXPECT_EQ(view->pageCount(), pages);
    preview->resize(900, 700);
    // grab() makes the view paint at once, so pagesDrawn counts what the first screen needed.
    view->grab();
    const int drawnAtFirst = view->pagesDrawn();
    EXPECT_GT(drawnAtFirst, 0);
    view->setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    // End moves to the last page, and PageUp then moves back one, so the pages from near the start
    // to near the end are never in view.
    QApplication::sendEvent(view, &end);
    view->grab();
    EXPECT_EQ(view->currentPage(), pages - 1);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QApplication::sendEvent(view, &up);
    EXPECT_EQ(view->currentPage(), pages - 2);
    view->grab();
    // The last two pages (and the edge of the one above): nothing between the first and the last.
    EXPECT_LE(view->pagesDrawn() - drawnAtFirst, 3) << "pages out of view were drawn";
    EXPECT_EQ(env.messages.count(), 0);
}

// --------------------------------------------------------------------------------------------------------
// Queries that never end, that return endless rows, and the user's Cancel

const QString kEndless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ");

class RunawayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(installShippedFiles(env.folder(), &error));
        // Both tests in this fixture give the owner the same object name.
        owner.setObjectName(QStringLiteral("frmMain"));
        report.setFileDialogs(&env.files);
    }

    // The program goes on: the database can be written, and another report prints.
    void expectUsable()
    {
        // A booking named "After" that the following schedule must show, proving the database
        // still takes writes after a stopped report.
        env.exec(QStringLiteral("INSERT INTO \"Booking\" (\"Date\", \"Name\") VALUES ('2030-05-05', 'After')"));
        // Default limits, so the leftover limits of the runaway test do not stop the schedule.
        report.setLimits(ReportLimits());
        report.setReportFileName(env.services.file(QStringLiteral("schedule.rpt")));
        ASSERT_TRUE(report.run());
        EXPECT_TRUE(report.previews().constLast()->document().toPlainText().contains(QLatin1String("After")));
        // The owner window must not be left disabled by the stopped report.
        EXPECT_TRUE(owner.isEnabled());
    }

    // A report whose query never ends, under limits far away.
    QPointer<ReportPreview> startNeverEnding()
    {
        const QString path = writeTemplate(
            env, QStringLiteral("runaway.rpt"),
            QStringLiteral("[query]\n%1SELECT x AS \"Name\" FROM c WHERE x < 0\n[detail]\n{Name}\n").arg(kEndless));
        // Limits far above the test's duration, so only Cancel or Close can stop this query.
        report.setLimits({600'000, 512LL << 20});
        report.setReportFileName(path);
        if (!report.run())
            return nullptr;
        return report.previews().constFirst();
    }

    TestEnv env;
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
};

struct RunawayCase
{
    const char* name;
    QString query;
    ReportLimits limits;
    QStringList why; // one of these is in the warning
};

void PrintTo(const RunawayCase& c, std::ostream* os)
{
    *os << c.name;
}

class Runaway : public RunawayTest, public ::testing::WithParamInterface<RunawayCase>
{
};

TEST_P(Runaway, IsStoppedWithAWarningNamingTheTemplate)
{
    const QString path = writeTemplate(
        env, QStringLiteral("runaway.rpt"),
        QStringLiteral("[report]\ntitle = Runaway\n[query]\n%1\n[columns]\nName = {Name}\n").arg(GetParam().query));
    report.setLimits(GetParam().limits);
    report.setReportFileName(path);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(report.run());
    // run() must return within two seconds while the query runs on, so the query does not run in
    // the caller's thread.
    EXPECT_LT(timer.elapsed(), 2000) << "the window waited for the query";
    QPointer<ReportPreview> preview = report.previews().constFirst();
    env.messages.expectOk();
    ASSERT_TRUE(waitClosed(preview));
    // Exactly one warning: the preview closes itself after the stop.
    ASSERT_EQ(env.messages.count(), 1);
    const ShownBox& box = env.messages.last();
    EXPECT_EQ(box.icon, MsgIcon::Warning);
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(path))) << box.text.toStdString();
    bool named = false;
    // Any one listed reason is enough, since a case may be stopped either by time or by size.
    for (const QString& why : GetParam().why)
        named = named || box.text.contains(why);
    EXPECT_TRUE(named) << box.text.toStdString();
    // The stopped preview is also removed from the component's list.
    EXPECT_TRUE(report.previews().isEmpty());
    expectUsable();
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Runaway,
    ::testing::Values(
        RunawayCase{
            "never_ends",
            kEndless + QStringLiteral("SELECT x AS \"Name\" FROM c WHERE x < 0"),
            {300, 512LL << 20},
            {QStringLiteral("The query on line 4 ran longer than 1 second without giving a record and was stopped.")}},
        RunawayCase{"sorts_forever",
                    kEndless + QStringLiteral("SELECT x AS \"Name\" FROM c ORDER BY x DESC"),
                    {300, 512LL << 20},
                    {QStringLiteral("ran longer than"), QStringLiteral("read more than")}},
        RunawayCase{"endless_rows",
                    kEndless + QStringLiteral("SELECT 'A client with a long name, number ' || x AS \"Name\" FROM c"),
                    {60'000, 1 << 20},
                    {QStringLiteral("The query on line 4 read more than 1 MB and was stopped.")}},
        RunawayCase{"huge_literal_rows",
                    kEndless + QStringLiteral("SELECT '") + QString(1 << 20, QLatin1Char('w')) +
                        QStringLiteral("' || x AS \"Name\" FROM c"),
                    {300, 2 << 20},
                    {QStringLiteral("The query on line 4 read more than 2 MB and was stopped.")}},
        RunawayCase{"endless_value",
                    kEndless + QStringLiteral("SELECT group_concat(x) AS \"Name\" FROM c"),
                    {60'000, 1 << 20},
                    {QStringLiteral("read more than 1 MB"), QStringLiteral("too big")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stored value too large for the memory limit stops the report before it is copied; one far too large is
// not even read. The limit is 2 MB here: a value counts against a quarter of it.
TEST_F(RunawayTest, AHugeStoredValueIsStoppedByTheMemoryLimit)
{
    struct Case
    {
        const char* name;
        qsizetype length;
        bool read; // read by the engine before the stop
    };
    // With a 2 MB limit, a quarter is 512 KB: 700 << 10 is 716,800 bytes, over that quarter but
    // under 2 MB, so it is read and not copied; 3 << 20 is 3,145,728 bytes, over the whole limit,
    // so it is never read.
    for (const Case& c : {Case{"read_but_not_copied", 700 << 10, true}, Case{"never_read", 3 << 20, false}}) {
        SCOPED_TRACE(c.name);
        env.exec(QStringLiteral("DELETE FROM \"Booking\""));
        QSqlQuery insert(env.database.connection());
        ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO \"Booking\" (\"Name\", \"Remarks\") VALUES (?, ?)")));
        insert.addBindValue(QStringLiteral("Huge"));
        insert.addBindValue(QString(c.length, QLatin1Char('r')));
        ASSERT_TRUE(insert.exec());
        // Releases the insert statement before the report opens its own query on the table.
        insert.finish();
        const QString path =
            writeTemplate(env, QStringLiteral("huge.rpt"),
                          QStringLiteral("[report]\ntitle = Huge\n[query]\nSELECT \"Name\", "
                                         "\"Remarks\" FROM \"Booking\"\n[detail]\n{Name}: {Remarks}\n"));
        report.setLimits({60'000, 2 << 20});
        report.setReportFileName(path);
        ASSERT_TRUE(report.run());
        QPointer<ReportPreview> preview = report.previews().constFirst();
        env.messages.expectOk();
        ASSERT_TRUE(waitClosed(preview));
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_TRUE(env.messages.last().text.contains(
            QLatin1String("The query on line 4 read more than 2 MB and was stopped.")))
            << env.messages.last().text.toStdString();
        // The largest allocation of the engine since the report started.
        sqlite3_int64 current = 0;
        sqlite3_int64 largest = 0;
        // SQLITE_STATUS_MALLOC_SIZE gives the largest single allocation the engine has requested;
        // the last argument 0 leaves the high-water mark unreset.
        sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &current, &largest, 0);
        if (c.read) {
            // Reading the value needs a buffer at least its own length.
            EXPECT_GE(largest, c.length);
        } else {
            EXPECT_LT(largest, c.length) << "the value was read";
        }
        // Cleared so the next case's count of one message starts from zero.
        env.messages.clear();
    }
    expectUsable();
}

TEST_F(RunawayTest, CancelStopsTheReportAndClosesThePreview)
{
    QPointer<ReportPreview> preview = startNeverEnding();
    ASSERT_TRUE(preview);
    auto* cancel = preview->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cancel->isVisible());
    // Gives the query time to start running, so Cancel meets a query under way.
    QThread::msleep(100);
    cancel->click();
    ASSERT_TRUE(waitClosed(preview, 5000));
    // Cancel is the user's own stop, so no warning box may follow it.
    EXPECT_EQ(env.messages.count(), 0);
    expectUsable();
}

// Closing the preview while it lays out stops the query too.
TEST_F(RunawayTest, ClosingThePreviewStopsTheQuery)
{
    QPointer<ReportPreview> preview = startNeverEnding();
    ASSERT_TRUE(preview);
    QElapsedTimer timer;
    timer.start();
    preview->close();
    // close() must return at once rather than wait for the endless query to end.
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_TRUE(waitClosed(preview, 5000));
    EXPECT_EQ(env.messages.count(), 0);
    expectUsable();
}

} // namespace
} // namespace quorvik::test

namespace quorvik::test {
namespace {

// A PDF of thousands of rows holds every page of the report, each with its own number.
TEST(ReportPages, PdfHoldsEveryPage)
{
    TestEnv env;
    QString error;
    ASSERT_TRUE(installShippedFiles(env.folder(), &error));
    addBookings(env, 2000);
    RenderResult result = renderReport(env.services.file(QStringLiteral("schedule.rpt")), env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The preview is built straight from the rendered document, without a ReportComponent.
    ReportPreview preview(result.document, env.messages, env.files);
    const QString path = env.folder() + QStringLiteral("/schedule.pdf");
    ASSERT_TRUE(preview.saveAsPdf(path));
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Latin-1 keeps every byte as one character. "/Page" followed by anything but "s" counts page
    // objects and skips the "/Pages" tree node.
    const qsizetype pages = QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_EQ(pages, result.document->pageCount());
    EXPECT_GT(pages, 100);
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test

namespace quorvik::test {
namespace {

// Cancel while a PDF is written leaves no file cut short, and the preview stays open to try again.
TEST(ReportPages, CancelWhileWritingAPdfLeavesNoFile)
{
    ScheduleOf3000 fixture;
    TestEnv& env = fixture.env;
    ReportPreview* preview = fixture.preview();
    ASSERT_NE(preview, nullptr);
    auto* save = preview->findChild<QAction*>(QStringLiteral("actionSavePdf"));
    auto* cancel = preview->findChild<QPushButton*>(QStringLiteral("cmdCancel"));
    ASSERT_TRUE(save && cancel);
    const QString path = env.folder() + QStringLiteral("/schedule.pdf");
    env.files.expect(path);
    save->trigger();
    // The save runs in the background: right after trigger the preview is busy and Save is
    // disabled against a second start.
    EXPECT_TRUE(preview->isBusy());
    EXPECT_FALSE(save->isEnabled());
    // Clicked before any event is processed, so the writing is stopped before it can finish.
    cancel->click();
    ASSERT_TRUE(waitIdle(preview));
    // No partial file is left at the chosen path.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_TRUE(preview->isVisible());
    // Save is enabled again, so the user can retry, as the second run does.
    EXPECT_TRUE(save->isEnabled());

    // Written to the end the second time.
    env.files.expect(path);
    save->trigger();
    ASSERT_TRUE(waitIdle(preview));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test

namespace quorvik::test {
namespace {

// --------------------------------------------------------------------------------------------------------
// Long words, idle previews, huge templates

// A word longer than the line is cut at the page width, and the work grows with its length, not its square.
TEST(ReportLayoutWork, ALongWordIsBrokenAtTheWidthInLinearWork)
{
    // A width of 6.5 inches in report units.
    const qreal width = 6.5 * kReportDpi;
    // Number of characters measured, for the short and the long word.
    qint64 work[2] = {0, 0};
    const int lengths[2] = {20'000, 160'000};
    for (int i = 0; i < 2; ++i) {
        TextMeasure measure(ReportFonts{QGuiApplication::font().family(), 10});
        QString word;
        for (int k = 0; k < lengths[i]; ++k)
            word += QChar(u'a' + k % 26);
        RichText text;
        text.lines = {{TextRun{QStringLiteral("Remarks: ") + word + QStringLiteral(" end"), false}}};
        const QList<LaidLine> lines = layoutText(text, width, measure);
        work[i] = measure.measuredChars();
        QString joined;
        for (const LaidLine& line : lines) {
            for (const LaidLine::Piece& piece : line.pieces) {
                // Each piece must end within the width; the extra unit allows for rounding.
                EXPECT_LE(piece.x + measure.width(piece.text, piece.style), width + 1);
                joined += piece.text;
            }
        }
        // Spaces are dropped before comparing because lines may break at them; every other
        // character must come back in order.
        joined.remove(QLatin1Char(' '));
        EXPECT_TRUE(joined == QStringLiteral("Remarks:") + word + QStringLiteral("end"))
            << joined.size() << " " << joined.right(20).toStdString();
        // More than 100 lines for 20,000 characters and more than 800 for 160,000, so the word was
        // broken and not left on one line.
        EXPECT_GT(lines.size(), lengths[i] / 200);
    }
    // Eight times the text: about eight times the work (the square would be sixty-four).
    EXPECT_LT(work[1], 12 * work[0]) << work[0] << " " << work[1];
}

// Once laid out, an open preview does nothing: no fitting, no drawing, however its window is sized.
TEST(ReportPages, AnIdlePreviewDoesNoWork)
{
    TestEnv env;
    const QString path = writeTemplate(env, QStringLiteral("one.rpt"),
                                       QStringLiteral("[query]\nSELECT 'One page' AS \"Name\"\n[detail]\n{Name}\n"));
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
    report.setFileDialogs(&env.files);
    report.setReportFileName(path);
    ASSERT_TRUE(report.run());
    ReportPreview* preview = report.previews().constFirst();
    ASSERT_TRUE(waitIdle(preview));
    ReportPageView* view = preview->pageView();
    // Heights around the page's own: where a scroll bar that comes with one zoom would go with the next.
    for (int height = 600; height <= 1100; height += 5) {
        preview->resize(560, height);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Counters are read after the resize has settled; the 40 ms that follow must leave them
        // unchanged.
        const int fits = view->fitPasses();
        const int drawn = view->pagesDrawn();
        const QDeadlineTimer idle(40);
        while (!idle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A change here means the view keeps refitting on its own, for example a scroll bar that
        // appears and disappears between zooms.
        EXPECT_EQ(view->fitPasses(), fits) << "height " << height;
        EXPECT_EQ(view->pagesDrawn(), drawn) << "height " << height;
    }
    preview->close();
}

class TemplateBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.setObjectName(QStringLiteral("frmMain"));
        report.setFileDialogs(&env.files);
    }
    TestEnv env;
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
};

// A template far larger than any template is refused with the template warning, without being read.
TEST_F(TemplateBounds, AHugeTemplateIsRefusedAtOnce)
{
    const QString path = env.folder() + QStringLiteral("/huge.rpt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[query]\nSELECT 1 AS \"Name\"\n[detail]\n{Name}\n; ");
    // 11 << 20 is 11,534,336 bytes, just over the 10 MB limit in the warning.
    ASSERT_TRUE(file.resize(11LL << 20)); // the rest a hole of zero bytes
    file.close();
    report.setReportFileName(path);
    env.messages.expectOk();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(report.run());
    // Refused within two seconds: only the size is checked, not the content.
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().text, reportProblem(path, QStringLiteral("The template file is larger than 10 MB; "
                                                                           "it is not a report template.")));
    EXPECT_TRUE(report.previews().isEmpty());
}

// A FIFO or a device in a template's place is not opened for reading.
TEST_F(TemplateBounds, AFifoOrADeviceIsNoTemplate)
{
    const QString fifo = env.folder() + QStringLiteral("/fifo.rpt");
    // Opening a FIFO for reading blocks until a writer opens it, so a read would hang this test;
    // /dev/zero never ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        report.setReportFileName(path);
        env.messages.expectOk();
        EXPECT_FALSE(report.run());
        EXPECT_EQ(env.messages.last().text, reportProblem(path, QStringLiteral("The template file cannot be read.")));
    }
}

// A row holding a 300,000-character word: the booking prints, and Cancel or Close answer at once.
class LongWord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(installShippedFiles(env.folder(), &error));
        QString word;
        for (int k = 0; k < 300'000; ++k)
            word += QChar(u'a' + k % 26);
        QSqlQuery q(env.database.connection());
        // Thirty bookings, all given the same 300,000-character word in Remarks and Notes by the
        // single UPDATE below.
        for (int i = 0; i < 30; ++i)
            env.exec(QStringLiteral("INSERT INTO \"Booking\" (\"Date\", \"Name\") VALUES ('2030-01-02', 'Long')"));
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE \"Booking\" SET \"Remarks\" = ?, \"Notes\" = ?")));
        q.addBindValue(word);
        q.addBindValue(word);
        ASSERT_TRUE(q.exec());
        report.setFileDialogs(&env.files);
        // trip.rpt puts each record on its own page.
        report.setReportFileName(env.services.file(QStringLiteral("trip.rpt")));
    }
    TestEnv env;
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
};

TEST_F(LongWord, PrintsWholeOverItsPages)
{
    report.setSelectedRow(1); // "&Print Booking"
    ASSERT_TRUE(report.run());
    ReportPreview* preview = report.previews().constFirst();
    ASSERT_TRUE(waitIdle(preview, 60000));
    // Finished, not stopped: the whole word was laid out within the 60-second wait.
    ASSERT_EQ(preview->document().state(), ReportDocument::State::Finished);
    EXPECT_GT(preview->document().pageCount(), 10);
    preview->close();
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(LongWord, CancelAndCloseAnswerAtOnce)
{
    // First Cancel, then the preview's Close action, each on a new run; constLast picks the
    // preview that run opened.
    for (const bool useCancel : {true, false}) {
        ASSERT_TRUE(report.run());
        QPointer<ReportPreview> preview = report.previews().constLast();
        QCoreApplication::processEvents();
        // Lets the layout of the long word get under way before the stop.
        QThread::msleep(30);
        QElapsedTimer timer;
        timer.start();
        if (useCancel) {
            preview->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        } else {
            preview->findChild<QAction*>(QStringLiteral("actionClose"))->trigger();
        }
        ASSERT_TRUE(waitClosed(preview, 5000));
        // Measured from the click: the preview must be gone within one second even in the middle
        // of the word.
        EXPECT_LT(timer.elapsed(), 1000) << (useCancel ? "Cancel" : "Close");
    }
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test
