#pragma once

#include "platform/reportdocument.h"
#include "platform/reportquery.h"

#include <QPageLayout>
#include <QString>

#include <atomic>
#include <memory>

namespace quorvik {

class ReportRun;

// A template made ready to run: read, its queries compiled and its fields checked, on a read-only
// connection of its own. Running it reads the records row by row and lays them out in pages.
class ReportJob final
{
public:
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    // Reads and checks the template; on failure error tells what is wrong. The selected row (0 for none)
    // reaches the queries only as the bound value :row.
    static std::unique_ptr<ReportJob> prepare(const QString& templatePath, const QString& databasePath,
                                              qint64 selectedRow, const ReportLimits& limits, QString* error);

    std::shared_ptr<ReportDocument> document() const { return m_document; }
    QString templatePath() const { return m_templatePath; }

    // Runs the queries and lays out the pages into the document, on any one thread; ends the document as
    // finished, failed (error: why) or cancelled. cancel may be set from another thread.
    void run(const std::atomic<bool>& cancel);

private:
    ReportJob();
    friend class ReportRun;
    std::unique_ptr<ReportRun> m_run;
    std::shared_ptr<ReportDocument> m_document;
    QString m_templatePath;
};

// The page layout reports start with: the default printer's paper, half-inch margins.
QPageLayout defaultReportPageLayout(QPageLayout::Orientation orientation);

// A rendered report, or why it could not be rendered.
struct RenderResult
{
    bool ok = false;
    QString error; // what is wrong with the template, its query or the database
    std::shared_ptr<ReportDocument> document;
    QString title;
    QString pageHeader; // printed at the top of every page
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int records = 0;
};

// Prepares and runs a report template against the database file on the calling thread.
RenderResult renderReport(const QString& templatePath, const QString& databasePath, qint64 selectedRow = 0);

// The warning shown when a report cannot be printed: names the template file and tells why.
QString reportProblem(const QString& templatePath, const QString& why);

} // namespace quorvik
