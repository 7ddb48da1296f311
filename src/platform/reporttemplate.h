#pragma once

#include <QList>
#include <QPageLayout>
#include <QString>

#include <optional>

namespace quorvik {

// One line of a template with its line number in the file (for messages).
struct TemplateLine
{
    int number = 0;
    QString text;
};

// One column of a list report: its heading and the text of its cells.
struct TemplateColumn
{
    int line = 0;
    QString heading;
    QString cell;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A report template: a plain UTF-8 text file made of sections.
//
//   [report]        title, orientation, page break, group, empty, page header, font size, column widths
//   [header query]  optional SELECT; the fields of its first row can be used everywhere
//   [query]         one SELECT: one record per row
//   [selection]     optional condition that picks one record when the caller names a row (:row is its rowid)
//   [header]        text printed once above the records
//   [columns]       a list: one column per line, "Heading = cell text" ("> Heading" aligns it right)
//   [detail]        or a block of text printed for every record
//   [footer]        text printed once below the records
//
// A line starting with ";" is a comment. In text, {Field Name} is a field of the record ({Field:date} prints
// a stored date in the short form), **bold**, "\n" a line break; see the shipped templates.
struct ReportTemplate
{
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool pageBreakPerRecord = false;
    QString group;      // cell text whose change starts a group heading
    QString emptyText;  // printed when the query gives no record
    QString pageHeader; // printed at the top of every page
    double fontSize = 10;
    QList<int> columnWidths; // per cent, for the tables of rows that have that many cells
    int groupLine = 0;
    int pageHeaderLine = 0;

    QString headerQuery;
    int headerQueryLine = 0;
    QString query;
    int queryLine = 0;
    QString selection;
    int selectionLine = 0;

    QList<TemplateLine> header;
    QList<TemplateColumn> columns;
    QList<TemplateLine> detail;
    QList<TemplateLine> footer;

    bool isList() const { return !columns.isEmpty(); }
};

// Reads a template; on failure error tells what is wrong and on which line.
std::optional<ReportTemplate> parseReportTemplate(const QString& text, const QString& defaultTitle, QString* error);

} // namespace quorvik
