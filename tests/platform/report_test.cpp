/*
 * Tests the report path end to end: each shipped template against the delivered sample database
 * and against tables filled with 300 generated rows, single-booking printing by row id, field
 * values printed verbatim, one trip sheet per page, the preview window, PDF export, and refusal of
 * templates that write or are malformed. fixtureValue() decides what every generated cell holds
 * and printed() what a report shows for it, so the fill and the checks agree by construction.
 * ReportComponentTest wraps a ReportComponent with TestEnv's fake message boxes and file dialogs.
 * expectRefused() holds the checks shared by every template that must fail: one warning naming the
 * file, no preview, and the database bytes and booking count unchanged.
 */
#include "data/amounttext.h"
#include "data/database.h"
#include "data/shippedfiles.h"
#include "platform/datetext.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpreview.h"
#include "platform/reportrenderer.h"
#include "previewtesting.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

QString today()
{
    // Passing today through the stored form and back gives the short form reports print, which is
    // what "%today" in the expected strings stands for.
    return displayDate(storeDate(QDate::currentDate()));
}

void installTemplates(TestEnv& env)
{
    QString error;
    // In this void helper an ASSERT failure returns only from the helper; the calling test goes on
    // after the failure is recorded.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    // An unreadable file hashes to an empty array, so two unreadable files compare equal.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QString writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    // A failed open is recorded but the path is still returned, so the caller goes on and fails
    // later on the missing file.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    return path;
}

QString renderedText(const QString& templatePath, const QString& databasePath, qint64 row = 0, int* records = nullptr)
{
    // Row 0 renders every record; a nonzero row id renders only that record, as the
    // selected-booking tests show. The record count is written only when a pointer is given.
    RenderResult result = renderReport(templatePath, databasePath, row);
    EXPECT_TRUE(result.ok) << templatePath.toStdString() << ": " << result.error.toStdString();
    if (!result.ok)
        return {};
    if (records)
        *records = result.records;
    return result.document->toPlainText();
}

// The value the fixture stores in a field of row i: dates, amounts, quantities, or the field's name and i.
QString fixtureValue(const QString& field, int i)
{
    static const QStringList amounts = {QStringLiteral("Total Charge"), QStringLiteral("Deposit Amount"),
                                        QStringLiteral("Balance Due"),  QStringLiteral("GS Total"),
                                        QStringLiteral("Goods Cost"),   QStringLiteral("Goods Total"),
                                        QStringLiteral("Sub Total"),    QStringLiteral("Tax"),
                                        QStringLiteral("Charge Total"), QStringLiteral("Less Deposit")};
    if (isDateField(field))
        return storeDate(QDate(2024, 1, 1).addDays(i));
    if (amounts.contains(field))
        return formatAmount(1000 + i + 0.25);
    if (field == QLatin1String("GS Qty") || field == QLatin1String("Goods Qty"))
        return QStringLiteral("2");
    if (field == QLatin1String("Tax Rate"))
        return QStringLiteral(".07");
    // The number is padded to three digits, so "Name 007", and a contains() check for one row
    // never matches part of another: unpadded, "Name 1" would be found inside "Name 150".
    return QStringLiteral("%1 %2").arg(field).arg(i, 3, 10, QLatin1Char('0'));
}

// What a report prints for that value.
QString printed(const QString& field, int i)
{
    const QString value = fixtureValue(field, i);
    // Dates are expected in their display form; every other value prints as stored.
    return isDateField(field) ? displayDate(value) : value;
}

constexpr int kRows = 300;

// Adds kRows rows to every table but the one-row service details.
void fillTables(TestEnv& env)
{
    QSqlDatabase db = env.database.connection();
    // All inserts run in one transaction, committed after the last table.
    ASSERT_TRUE(db.transaction());
    for (const QString& table : Database::tableNames()) {
        // Guide Info keeps its single delivered row, which header queries read.
        if (table == QLatin1String("Guide Info"))
            continue;
        const QStringList fields = Database::fieldNames(table);
        QStringList quotedFields, marks;
        for (const QString& field : fields) {
            quotedFields << Database::quoted(field);
            marks << QStringLiteral("?");
        }
        QSqlQuery insert(db);
        // Every column of the table is bound by position through one "?" per field, in
        // fieldNames() order.
        ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(Database::quoted(table), quotedFields.join(QLatin1String(", ")),
                                            marks.join(QLatin1String(", ")))));
        for (int i = 1; i <= kRows; ++i) {
            for (const QString& field : fields)
                insert.addBindValue(fixtureValue(field, i));
            ASSERT_TRUE(insert.exec());
        }
    }
    ASSERT_TRUE(db.commit());
}

qint64 rowidWhere(TestEnv& env, const QString& table, const QString& field, const QString& value)
{
    QSqlQuery q(env.database.connection());
    q.prepare(
        QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(Database::quoted(table), Database::quoted(field)));
    q.addBindValue(value);
    // Returns 0 on a failed query or no match; callers assert the row is above 0.
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// --------------------------------------------------------------------------------------------------------
// Every shipped template against the delivered database

struct DeliveredCase
{
    const char* file;
    QStringList expected; // "%today" stands for today's date in the short form
};

class DeliveredTemplate : public ::testing::TestWithParam<DeliveredCase>
{
};

TEST_P(DeliveredTemplate, PrintsTheDeliveredRows)
{
    TestEnv env;
    installTemplates(env);
    int records = 0;
    const QString text =
        renderedText(env.services.file(QString::fromLatin1(GetParam().file)), env.databasePath(), 0, &records);
    // The delivered database holds one sample record for each template.
    EXPECT_EQ(records, 1);
    for (QString expected : GetParam().expected) {
        expected.replace(QLatin1String("%today"), today());
        EXPECT_TRUE(text.contains(expected)) << GetParam().file << " lacks \"" << expected.toStdString() << "\" in:\n"
                                             << text.toStdString();
    }
    // Today's date must never appear in its stored form.
    EXPECT_FALSE(text.contains(storeDate(QDate::currentDate()))) << "a date printed in its stored form";
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, DeliveredTemplate,
    ::testing::Values(
        DeliveredCase{"contacts.rpt",
                      {"Contact List", "Your Guide Service", "Sample Client", "12 Elm Street", "Lakeview, TN 37000",
                       "(555) 010-0111", "client@example.com", "Replace this sample contact"}},
        DeliveredCase{"schedule.rpt",
                      {"Trip Schedule", "%today", "Kentucky Lake", "Sample Client", "Full Day", "Harbor Point Marina",
                       "(555) 010-0111"}},
        DeliveredCase{"trip.rpt",
                      {"Trip Sheet", "Sample Client", "%today", "Kentucky Lake", "Harbor Point Marina", "250.00",
                       "50.00", "200.00", "Cash", "A sample booking: edit it or add your own."}},
        DeliveredCase{"reminders.rpt", {"Reminders", "%today", "Check the boat trailer lights and tire pressure."}},
        DeliveredCase{"invoice.rpt",
                      {"INVOICE", "Your Guide Service", "100 Harbor Road", "Lakeview, TN 37000", "(555) 010-0100",
                       "guide@example.com", "www.example.com", "Sample Client", "12 Elm Street",
                       "Guide Service on %today at Kentucky Lake", "250.00", "Sub Total:", "Tax", "Total Charge ="}},
        DeliveredCase{"rods.rpt", {"Rods and Reels", "Spinning", "6 ft 6 in"}},
        DeliveredCase{"boat.rpt", {"Boat and Motor", "My Boat", "My Motor"}},
        DeliveredCase{"equipment.rpt", {"Other Equipment", "Depth Finder"}},
        DeliveredCase{"patterns.rpt",
                      {"Fishing Patterns", "Kentucky Lake", "May",
                       "Shad spawn: fish spinnerbaits along the rip-rap at first light."}},
        DeliveredCase{"log.rpt",
                      {"Fishing Log", "%today", "My first log page", "Write about the day on the water here."}}),
    [](const auto& info) {
        // Names each test case after the template without its extension, for example
        // "contacts.rpt" becomes "contacts".
        return QString::fromLatin1(info.param.file).section(QLatin1Char('.'), 0, 0).toStdString();
    });

// --------------------------------------------------------------------------------------------------------
// Every shipped template against a few hundred rows of each table

struct FullCase
{
    const char* file;
    const char* table;
    QStringList fields; // fields the report prints for every record
};

class FullTemplate : public ::testing::TestWithParam<FullCase>
{
};

TEST_P(FullTemplate, PrintsEveryRecord)
{
    TestEnv env;
    installTemplates(env);
    fillTables(env);
    int records = 0;
    const QString text =
        renderedText(env.services.file(QString::fromLatin1(GetParam().file)), env.databasePath(), 0, &records);
    // The table holds its delivered rows plus kRows generated ones, so the count is read back
    // instead of assumed.
    EXPECT_EQ(records, env.count(QString::fromLatin1(GetParam().table)));
    // The first, middle and last generated rows are checked.
    for (const int i : {1, 150, kRows}) {
        for (const QString& field : GetParam().fields) {
            EXPECT_TRUE(text.contains(printed(field, i)))
                << GetParam().file << " lacks \"" << printed(field, i).toStdString() << "\"";
        }
    }
    EXPECT_FALSE(text.contains(QLatin1String("2024-0"))) << "a date printed in its stored form";
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, FullTemplate,
    ::testing::Values(
        FullCase{"contacts.rpt", "Phone", {"Name", "Zip Code", "Home Telephone Number", "Email", "Remarks"}},
        FullCase{"schedule.rpt", "Booking", {"Date", "Lake", "Name", "Type", "Meet At", "Telephone"}},
        FullCase{"trip.rpt",
                 "Booking",
                 {"Date", "Name", "Weather", "Total Charge", "Deposit Received", "Remarks", "Billing Notes"}},
        FullCase{"reminders.rpt", "Reminder", {"Date", "Reminder"}},
        FullCase{"invoice.rpt", "Booking", {"Name", "Date", "Total Charge", "Goods", "Sub Total", "Charge Total"}},
        FullCase{"rods.rpt", "Rods", {"Reel Make", "Reel Type", "Rod Length", "Rod Note"}},
        FullCase{"boat.rpt", "Boat", {"Boat", "Serial", "MaintM"}},
        FullCase{"equipment.rpt", "Equipment", {"Item", "Serial No", "Price", "Remarks"}},
        FullCase{"patterns.rpt", "Patterns", {"Lake", "Month", "Pattern", "Best Depth"}},
        FullCase{"log.rpt", "Diary", {"Date", "Subject", "Page"}}),
    [](const auto& info) {
        return QString::fromLatin1(info.param.file).section(QLatin1Char('.'), 0, 0).toStdString();
    });

TEST(Report, FieldValuesPrintAsWrittenNotAsMarkup)
{
    TestEnv env;
    installTemplates(env);
    // The name mixes HTML tags, an ampersand, an apostrophe, non-ASCII letters and a field
    // placeholder; the report must print it as written, neither rendering markup nor expanding
    // {Name}.
    const QString name = QStringLiteral("Zoë <b>O'Brien</b> & Søn {Name}");
    QSqlQuery q(env.database.connection());
    q.prepare(QStringLiteral("INSERT INTO \"Phone\" (\"Name\", \"Remarks\") VALUES (?, ?)"));
    q.addBindValue(name);
    q.addBindValue(QStringLiteral("first line\nsecond line"));
    ASSERT_TRUE(q.exec());
    const QString text = renderedText(env.services.file(QStringLiteral("contacts.rpt")), env.databasePath());
    EXPECT_TRUE(text.contains(name)) << text.toStdString();
    // The line break in Remarks may come out of the document's plain text as a U+2028 line
    // separator or as a plain newline; either is accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("first line\u2028second line")) ||
                text.contains(QStringLiteral("first line\nsecond line")));
}

// --------------------------------------------------------------------------------------------------------
// One record: the trip sheet and the invoice of the selected booking

class SelectedBooking : public ::testing::TestWithParam<const char*>
{
};

TEST_P(SelectedBooking, PrintsOnlyThatBooking)
{
    TestEnv env;
    installTemplates(env);
    fillTables(env);
    // Looks up the row id of generated booking 150 by its unique name.
    const qint64 row = rowidWhere(env, QStringLiteral("Booking"), QStringLiteral("Name"), fixtureValue("Name", 150));
    ASSERT_GT(row, 0);
    int records = 0;
    const QString path = env.services.file(QString::fromLatin1(GetParam()));
    const QString text = renderedText(path, env.databasePath(), row, &records);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(text.contains(printed("Name", 150)));
    EXPECT_TRUE(text.contains(printed("Date", 150)));
    // Bookings 149 and 151 must be absent; the three-digit padding keeps these checks from
    // matching booking 150's own values.
    EXPECT_FALSE(text.contains(printed("Name", 149)));
    EXPECT_FALSE(text.contains(printed("Name", 151)));
    // The delivered sample booking must not print either.
    EXPECT_FALSE(text.contains(QLatin1String("Sample Client")));

    // A booking deleted meanwhile prints the template's note instead of another booking.
    const QString gone = renderedText(path, env.databasePath(), 1'000'000, &records);
    // The row id 1,000,000 matches no booking, so no record is rendered and the template's
    // not-found note is printed instead.
    EXPECT_EQ(records, 0);
    EXPECT_TRUE(gone.contains(QLatin1String("was not found"))) << gone.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shipped, SelectedBooking, ::testing::Values("trip.rpt", "invoice.rpt"), [](const auto& info) {
    return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString();
});

TEST(Report, TripSheetsPrintOneBookingPerPage)
{
    TestEnv env;
    installTemplates(env);
    env.exec(QStringLiteral("INSERT INTO \"Booking\" (\"Date\", \"Name\") VALUES ('2025-06-01', 'Second'), "
                            "('2025-06-02', 'Third')"));
    RenderResult result = renderReport(env.services.file(QStringLiteral("trip.rpt")), env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // One delivered booking plus the two inserted makes three records, one page each.
    EXPECT_EQ(result.document->pageCount(), 3);
    ReportPreview preview(result.document, env.messages, env.files);
    // A preview built from the same document reports the same page count.
    EXPECT_EQ(preview.pageCount(), 3);
}

// --------------------------------------------------------------------------------------------------------
// The report component: preview window, PDF, warnings

class ReportComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installTemplates(env);
        owner.setObjectName(QStringLiteral("frmMain"));
        report.setFileDialogs(&env.files);
    }

    // A row of 0 leaves the selected row unset, so every record is printed.
    bool print(const QString& name, qint64 row = 0)
    {
        report.setReportFileName(env.services.file(name));
        if (row)
            report.setSelectedRow(row);
        report.setAction(1);
        return !report.previews().isEmpty();
    }

    // Runs a template that must be refused: a warning naming the file, no preview, the database unchanged.
    void expectRefused(const QString& name, const QString& why)
    {
        // The database file's bytes and booking count are taken before the run and compared after
        // it.
        const QByteArray before = fileHash(env.databasePath());
        const int bookings = env.count(QStringLiteral("Booking"));
        // Queues an Ok answer for the single warning box the refused run must show.
        env.messages.expectOk();
        report.setReportFileName(env.services.file(name));
        report.setSelectedRow(1);
        EXPECT_FALSE(report.run());
        ASSERT_EQ(env.messages.count(), 1);
        const ShownBox& box = env.messages.last();
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.buttons, MsgButtons::Ok);
        // The warning names the template by its full path in native separators.
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(env.services.file(name)))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(why)) << box.text.toStdString();
        EXPECT_TRUE(report.previews().isEmpty());
        EXPECT_EQ(fileHash(env.databasePath()), before);
        EXPECT_EQ(env.count(QStringLiteral("Booking")), bookings);
        EXPECT_TRUE(owner.isEnabled());
        // Cleared so that each refused case counts its warning from zero.
        env.messages.clear();
    }

    TestEnv env;
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
};

TEST_F(ReportComponentTest, RunOpensAModelessPrintPreview)
{
    owner.show();
    ASSERT_TRUE(print(QStringLiteral("contacts.rpt")));
    ReportPreview* preview = report.previews().constFirst();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print Preview"));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(preview->document().toPlainText().contains(QLatin1String("Sample Client")));
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_GE(preview->pageCount(), 1);

    // A second report opens its own preview; closing one leaves the other.
    ASSERT_TRUE(print(QStringLiteral("schedule.rpt")));
    ASSERT_EQ(report.previews().size(), 2);
    report.previews().constFirst()->close();
    // Closing defers deletion, so pending deletes are delivered before previews() is counted
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(report.previews().size(), 1);
    EXPECT_TRUE(report.previews().constFirst()->document().toPlainText().contains(QLatin1String("Trip Schedule")));
}

TEST_F(ReportComponentTest, SaveAsPdfWritesTheChosenFile)
{
    ASSERT_TRUE(print(QStringLiteral("invoice.rpt")));
    ReportPreview* preview = report.previews().constFirst();
    auto* save = preview->findChild<QAction*>(QStringLiteral("actionSavePdf"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(waitIdle(preview));
    EXPECT_TRUE(save->isEnabled());

    // The path has no extension; the written file is expected with ".pdf" added.
    const QString pdf = env.folder() + QStringLiteral("/invoice");
    env.files.expect(pdf);
    save->trigger();
    ASSERT_TRUE(waitIdle(preview));
    ASSERT_EQ(env.files.requests.size(), 1);
    EXPECT_EQ(env.files.requests.constFirst().title, QStringLiteral("Save as PDF"));
    EXPECT_TRUE(env.files.requests.constFirst().filter.contains(QLatin1String("*.pdf")));
    EXPECT_TRUE(env.files.requests.constFirst().askBeforeReplacing);
    QFile written(pdf + QStringLiteral(".pdf"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");

    // Cancel writes nothing.
    env.files.expect(QString());
    // An empty answer acts as Cancel: the folder still holds just one PDF.
    save->trigger();
    EXPECT_EQ(QDir(env.folder()).entryList({QStringLiteral("*.pdf")}).size(), 1);

    // A folder that cannot be written to: a warning naming the file.
    const QString blocked = env.folder() + QStringLiteral("/no such folder/invoice.pdf");
    // The chosen path lies in a folder that does not exist, so writing fails and a warning naming
    // the file is expected.
    env.files.expect(blocked);
    env.messages.expectOk();
    save->trigger();
    ASSERT_TRUE(waitIdle(preview));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.contains(QDir::toNativeSeparators(blocked)));
}

// The saved PDF holds every page of the preview with its text, as poppler reads it back.
TEST_F(ReportComponentTest, SavedPdfHoldsEveryPageWithItsText)
{
    // A recursive CTE inserts 70 bookings, dated 2025-01-02 to 2025-03-12 and named "Pdf Client 1"
    // to "Pdf Client 70", enough for at least three pages.
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70) "
                            "INSERT INTO \"Booking\" (\"Date\", \"Name\") "
                            "SELECT date('2025-01-01', '+' || i || ' days'), 'Pdf Client ' || i FROM n"));
    ASSERT_TRUE(print(QStringLiteral("schedule.rpt")));
    ReportPreview* preview = report.previews().constFirst();
    ASSERT_TRUE(waitIdle(preview));
    const int pages = preview->pageCount();
    ASSERT_GE(pages, 3);
    const QString pdf = env.folder() + QStringLiteral("/schedule.pdf");
    // Saves directly through the preview, without the file dialog.
    ASSERT_TRUE(preview->saveAsPdf(pdf));

    // Runs the poppler pdfinfo and pdftotext tools, which must be on the path, and returns their
    // standard output; each run may take up to 30 s.
    auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(count.hasMatch()) << info.toStdString();
    EXPECT_EQ(count.captured(1).toInt(), pages);
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one, so the list holds one entry per page.
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    for (int page = 0; page < pages; ++page)
        EXPECT_TRUE(pageTexts.at(page).contains(QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages))) << page + 1;
    // The trailing newline keeps "Pdf Client 1" from matching inside "Pdf Client 10".
    for (const char* client : {"Pdf Client 1\n", "Pdf Client 35\n", "Pdf Client 70\n"})
        EXPECT_TRUE(text.contains(QLatin1String(client))) << client;
    EXPECT_TRUE(pageTexts.constLast().contains(QStringLiteral("Pdf Client 70")));
}

TEST_F(ReportComponentTest, SelectedRowReachesOneRunOnly)
{
    env.exec(QStringLiteral("INSERT INTO \"Booking\" (\"Date\", \"Name\") VALUES ('2025-06-01', 'Second Client')"));
    const qint64 row =
        rowidWhere(env, QStringLiteral("Booking"), QStringLiteral("Name"), QStringLiteral("Second Client"));
    ASSERT_TRUE(print(QStringLiteral("trip.rpt"), row));
    // The selected row is cleared after one run, so the next run prints every booking again.
    EXPECT_EQ(report.selectedRow(), 0);
    const QString one = report.previews().constLast()->document().toPlainText();
    EXPECT_TRUE(one.contains(QLatin1String("Second Client")));
    EXPECT_FALSE(one.contains(QLatin1String("Sample Client")));

    ASSERT_TRUE(print(QStringLiteral("trip.rpt")));
    const QString all = report.previews().constLast()->document().toPlainText();
    EXPECT_TRUE(all.contains(QLatin1String("Second Client")));
    EXPECT_TRUE(all.contains(QLatin1String("Sample Client")));
}

TEST_F(ReportComponentTest, MissingTemplateWarnsNamingTheFile)
{
    QFile::remove(env.services.file(QStringLiteral("schedule.rpt")));
    expectRefused(QStringLiteral("schedule.rpt"), QStringLiteral("was not found"));
}

TEST_F(ReportComponentTest, MissingDatabaseWarnsAndMakesNoFile)
{
    // A database path that does not exist must be reported and must not be created by the attempt.
    const QString absent = env.folder() + QStringLiteral("/absent.mdb");
    ReportComponent other(env.messages, absent, &owner);
    other.setReportFileName(env.services.file(QStringLiteral("contacts.rpt")));
    env.messages.expectOk();
    EXPECT_FALSE(other.run());
    EXPECT_TRUE(env.messages.last().text.contains(QDir::toNativeSeparators(absent)));
    EXPECT_FALSE(QFileInfo::exists(absent));
}

// Queries that try to change the database are refused before they run.
TEST_F(ReportComponentTest, QueriesThatWriteAreRefused)
{
    // The target of the ATTACH case; the file must not exist after all cases run.
    const QString evil = env.folder() + QStringLiteral("/evil.db");
    struct Case
    {
        QString sections;
        QString why;
    };
    // Each case pairs a query section with the phrase the warning must contain: "may only read"
    // for any statement that is not a plain read, and "more than one" for statements chained with
    // semicolons, including one hidden in the selection section.
    const QList<Case> cases = {
        {QStringLiteral("[query]\nDELETE FROM \"Booking\""), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nSELECT * FROM \"Booking\";DELETE FROM \"Booking\""), QStringLiteral("more than one")},
        {QStringLiteral("[query]\nSELECT * FROM \"Booking\";\n\n; a note line\nDELETE FROM \"Booking\";"),
         QStringLiteral("more than one")},
        {QStringLiteral("[query]\nINSERT INTO \"Booking\" (\"Name\") VALUES ('x')"), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nUPDATE \"Booking\" SET \"Name\" = 'x'"), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nDROP TABLE \"Booking\""), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nWITH x AS (SELECT 1) DELETE FROM \"Booking\""), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nATTACH DATABASE '%1' AS evil").arg(evil), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nPRAGMA journal_mode = WAL"), QStringLiteral("may only read")},
        {QStringLiteral("[query]\nSELECT rowid AS \"Row\", * FROM \"Booking\"\n[selection]\n\"Row\" = :row; DELETE "
                        "FROM \"Booking\""),
         QStringLiteral("more than one")},
        {QStringLiteral("[header query]\nDELETE FROM \"Booking\"\n[query]\nSELECT * FROM \"Booking\""),
         QStringLiteral("may only read")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sections.toStdString());
        // Each case gets a valid detail section, so only its query section can cause the refusal.
        writeFile(env.services.file(QStringLiteral("bad.rpt")), c.sections + QStringLiteral("\n[detail]\n{Name}\n"));
        expectRefused(QStringLiteral("bad.rpt"), c.why);
    }
    EXPECT_FALSE(QFileInfo::exists(evil));
    // No WAL or journal file may appear, so the database was never opened for writing.
    EXPECT_TRUE(QDir(env.folder()).entryList({QStringLiteral("*-wal"), QStringLiteral("*-journal")}).isEmpty());
}

TEST_F(ReportComponentTest, BrokenTemplatesSayWhatIsWrong)
{
    const QString query = QStringLiteral("[query]\nSELECT \"Name\" FROM \"Phone\"\n");
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("[detail]\n{Name}\n"), QStringLiteral("no [query] section")},
        {QStringLiteral("[report]\ncolour = red\n") + query + QStringLiteral("[detail]\n{Name}\n"),
         QStringLiteral("Line 2: unknown setting")},
        {query + QStringLiteral("[detail]\n{Nmae}\n"), QStringLiteral("Line 4: {Nmae} is not a field")},
        {query + QStringLiteral("[detail]\n{Name\n"), QStringLiteral("Line 4:")},
        {query + QStringLiteral("[strange]\n"), QStringLiteral("Line 3: unknown section [strange]")},
        {query, QStringLiteral("neither a [columns] nor a [detail]")},
        {QStringLiteral("[query]\nSELECT * FROM \"Nowhere\"\n[detail]\nx\n"), QStringLiteral("no such table")},
        {query + QStringLiteral("[selection]\n\"Name\" = 'x'\n[detail]\n{Name}\n"), QStringLiteral("must use :row")},
        {QStringLiteral("title = x\n") + query, QStringLiteral("Line 1: text before the first section")},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text.toStdString());
        writeFile(env.services.file(QStringLiteral("broken.rpt")), text);
        expectRefused(QStringLiteral("broken.rpt"), why);
    }
}

TEST(ReportTemplate, OwnTemplateLayoutFeatures)
{
    TestEnv env;
    // A Diary row dated 2999-03-04 with an empty page field; the descending sort puts it ahead of
    // the delivered log page.
    env.exec(QStringLiteral("INSERT INTO \"Diary\" VALUES ('2999-03-04', 'Second', '')"));
    // The template exercises a note line, report settings with a page header, a header query,
    // markup lines, a :date format on a field copy, escaped braces and bar, and footer fields.
    const QString path = writeFile(env.folder() + QStringLiteral("/own.rpt"), QStringLiteral(R"(; a note
[report]
title = My Pages
group = {Subject}
page header = {Guide Name}: {Title}

[header query]
SELECT "Guide Name" FROM "Guide Info"

[query]
SELECT "Date", "Subject", "Page", "Date" AS "Again" FROM "Diary" ORDER BY "Date" DESC

[header]
# {Title} for {Guide Name}

[detail]
**On:** | {Date} | {Again:date}
Page: {Page}
{Page}\nliteral {{braces}} and a \| bar

[footer]
{Count} pages, printed {Today}
)"));
    RenderResult result = renderReport(path, env.databasePath());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.title, QStringLiteral("My Pages"));
    EXPECT_EQ(result.pageHeader, QStringLiteral("Your Guide Service: My Pages"));
    const QString text = result.document->toPlainText();
    EXPECT_TRUE(text.contains(QLatin1String("My Pages for Your Guide Service")));
    // Both the date field and its :date copy must print in the short form, giving two hits for the
    // one new row.
    EXPECT_EQ(text.count(QLatin1String("3/4/2999")), 2) << "both the date and the :date copy print short";
    EXPECT_TRUE(text.contains(QLatin1String("Second")));
    // A line whose fields are all empty is left out: the new record has no page text.
    EXPECT_EQ(text.count(QLatin1String("Page:")), 1);
    EXPECT_EQ(text.count(QLatin1String("literal {braces} and a | bar")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("2 pages, printed %1").arg(today())));
    // With the query sorted by date descending, the new 2999 row prints before the delivered log
    // page.
    EXPECT_LT(text.indexOf(QLatin1String("3/4/2999")), text.indexOf(QLatin1String("My first log page")));
}

} // namespace
} // namespace quorvik::test
