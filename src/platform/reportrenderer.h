#pragma once

#include <QPageLayout>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace quorvik {

// A rendered report, or why it could not be rendered.
struct RenderResult
{
    bool ok = false;
    QString error; // what is wrong with the template, its query or the database
    std::unique_ptr<QTextDocument> document;
    QString title;
    QString pageHeader; // printed at the top of every page
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int records = 0;
};

// Renders a report template against the database file. The template's queries run on a connection of
// their own that is opened read-only and closed again; only single SELECT statements are run, and the
// selected row (0 for none) reaches them only as the bound value :row.
RenderResult renderReport(const QString& templatePath, const QString& databasePath, qint64 selectedRow = 0);

// The warning shown when a report cannot be printed: names the template file and tells why.
QString reportProblem(const QString& templatePath, const QString& why);

} // namespace quorvik
