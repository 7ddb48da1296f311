/*
 * Turns the text of a report template into a ReportTemplate, reading it line by line. A bracketed
 * line switches the current section. Lines under [report] are applied as settings and lines under
 * [columns] become columns as they are read, while the query and text sections are gathered as
 * numbered lines and are joined or trimmed only after the whole text is read. A section may appear
 * only once, and the first problem found ends the parse with a message that names its line. At the
 * end a template must have a query and exactly one of columns or detail.
 */
#include "platform/reporttemplate.h"

#include <QSet>

namespace quorvik {

namespace {

// None is the state before the first section header, where any non-blank text is an error.
enum class Section { None, Report, HeaderQuery, Query, Selection, Header, Columns, Detail, Footer };

struct SectionName
{
    const char* name;
    Section section;
};

// Names are compared after the bracket contents are simplified and lowercased, so "[ Header
// Query ]" matches "header query".
constexpr SectionName kSections[] = {
    {"report", Section::Report}, {"header query", Section::HeaderQuery},
    {"query", Section::Query},   {"selection", Section::Selection},
    {"header", Section::Header}, {"columns", Section::Columns},
    {"detail", Section::Detail}, {"footer", Section::Footer},
};

QString lineError(int line, const QString& what)
{
    return QStringLiteral("Line %1: %2").arg(line).arg(what);
}

// Drops the blank lines at the end of a block (those before the next section).
QList<TemplateLine> trimmedBlock(QList<TemplateLine> lines)
{
    while (!lines.isEmpty() && lines.constLast().text.trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

// Joins with newlines and then trims the whole, so blank lines around the SQL drop out; a block of
// only blank lines gives an empty string, which the checks at the end read as no query.
QString joined(const QList<TemplateLine>& lines)
{
    QStringList texts;
    for (const TemplateLine& line : lines)
        texts << line.text;
    return texts.join(QLatin1Char('\n')).trimmed();
}

// Lets messages about a query point at its first line of text rather than at the blank lines after
// the header; an all-blank block falls back to its first line, and an empty block gives 0.
int firstLine(const QList<TemplateLine>& lines)
{
    for (const TemplateLine& line : lines) {
        if (!line.text.trimmed().isEmpty())
            return line.number;
    }
    return lines.isEmpty() ? 0 : lines.constFirst().number;
}

// Splits at the first '=', so a value may itself contain '='; the name is trimmed and lowercased,
// and a later line with the same name overwrites the earlier value.
bool applySetting(ReportTemplate& report, const TemplateLine& line, QString* error)
{
    const qsizetype eq = line.text.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *error = lineError(line.number, QStringLiteral("a setting is written as name = value."));
        return false;
    }
    const QString key = line.text.left(eq).trimmed().toLower();
    const QString value = line.text.mid(eq + 1).trimmed();
    if (key == QLatin1String("title")) {
        report.title = value;
    } else if (key == QLatin1String("orientation")) {
        if (value.compare(QLatin1String("portrait"), Qt::CaseInsensitive) == 0) {
            report.orientation = QPageLayout::Portrait;
        } else if (value.compare(QLatin1String("landscape"), Qt::CaseInsensitive) == 0) {
            report.orientation = QPageLayout::Landscape;
        } else {
            *error = lineError(line.number, QStringLiteral("orientation is portrait or landscape."));
            return false;
        }
    } else if (key == QLatin1String("page break")) {
        if (value.compare(QLatin1String("record"), Qt::CaseInsensitive) == 0) {
            report.pageBreakPerRecord = true;
        } else if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            report.pageBreakPerRecord = false;
        } else {
            *error = lineError(line.number, QStringLiteral("page break is record or none."));
            return false;
        }
    } else if (key == QLatin1String("group")) {
        report.group = value;
        report.groupLine = line.number;
    } else if (key == QLatin1String("empty")) {
        report.emptyText = value;
    } else if (key == QLatin1String("page header")) {
        report.pageHeader = value;
        report.pageHeaderLine = line.number;
    } else if (key == QLatin1String("font size")) {
        bool ok = false;
        const double size = value.toDouble(&ok);
        // "5" and "abc" are refused here, while "10.5" is accepted.
        if (!ok || size < 6 || size > 24) {
            *error = lineError(line.number, QStringLiteral("font size is a number from 6 to 24."));
            return false;
        }
        report.fontSize = size;
    } else if (key == QLatin1String("column widths")) {
        // Clearing first makes a repeated line replace the earlier widths. For example "20%, 30,
        // 50%" gives 20, 30, 50 with a total of 100 and is accepted; "60, 50" totals 110 and
        // fails; an empty value splits into one empty part and fails the number check.
        report.columnWidths.clear();
        int total = 0;
        for (QString part : value.split(QLatin1Char(','))) {
            part = part.trimmed();
            if (part.endsWith(QLatin1Char('%')))
                part.chop(1);
            bool ok = false;
            const int width = part.trimmed().toInt(&ok);
            if (!ok || width <= 0) {
                *error = lineError(line.number, QStringLiteral("column widths are per cents: 20%, 30%, 20%, 30%."));
                return false;
            }
            report.columnWidths << width;
            total += width;
        }
        if (total > 100) {
            *error = lineError(line.number, QStringLiteral("the column widths add up to more than 100%."));
            return false;
        }
    } else {
        *error = lineError(line.number, QStringLiteral("unknown setting \"%1\".").arg(key));
        return false;
    }
    return true;
}

// Heading and cell are split at the first '='. A leading '>' right-aligns the column and '^'
// centres it, and the marker is removed from the heading; without a marker the column stays
// left-aligned. An empty heading or cell is accepted.
bool addColumn(ReportTemplate& report, const TemplateLine& line, QString* error)
{
    const qsizetype eq = line.text.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *error = lineError(line.number, QStringLiteral("a column is written as Heading = cell text."));
        return false;
    }
    TemplateColumn column;
    column.line = line.number;
    column.heading = line.text.left(eq).trimmed();
    column.cell = line.text.mid(eq + 1).trimmed();
    if (column.heading.startsWith(QLatin1Char('>'))) {
        column.alignment = Qt::AlignRight;
        column.heading = column.heading.mid(1).trimmed();
    } else if (column.heading.startsWith(QLatin1Char('^'))) {
        column.alignment = Qt::AlignHCenter;
        column.heading = column.heading.mid(1).trimmed();
    }
    report.columns << column;
    return true;
}

} // namespace

std::optional<ReportTemplate> parseReportTemplate(const QString& text, const QString& defaultTitle, QString* error)
{
    QString source = text;
    // A leading byte order mark is removed so that it does not become part of the first line's
    // text.
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    // "\r\n" has to be replaced before lone '\r', or each Windows line end would become two
    // newlines and every later line number would be off.
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    ReportTemplate report;
    report.title = defaultTitle;
    QString why;
    // Holds the sections already opened; it rejects a repeated header and tells a [selection] that
    // is present but blank from one that is absent.
    QSet<int> seen;
    Section section = Section::None;
    QList<TemplateLine> headerQuery, query, selection, header, detail, footer;

    const QStringList lines = source.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const TemplateLine line{i + 1, lines.at(i)};
        const QString trimmed = line.text.trimmed();
        // Comment lines are skipped in every section, including inside queries and text blocks.
        if (trimmed.startsWith(QLatin1Char(';')))
            continue;
        // Any fully bracketed line is read as a section header, whichever section it appears in.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).simplified().toLower();
            // Reset first so that a name matching no entry leaves None and is reported as unknown.
            section = Section::None;
            for (const SectionName& known : kSections) {
                if (name == QLatin1String(known.name))
                    section = known.section;
            }
            if (section == Section::None) {
                *error = lineError(line.number, QStringLiteral("unknown section [%1].").arg(name));
                return std::nullopt;
            }
            if (seen.contains(int(section))) {
                *error = lineError(line.number, QStringLiteral("the section [%1] is there twice.").arg(name));
                return std::nullopt;
            }
            seen.insert(int(section));
            continue;
        }
        // Report and Columns skip blank lines; the other sections keep every line, blanks
        // included, with its number for later joining or trimming.
        switch (section) {
        case Section::None:
            if (!trimmed.isEmpty()) {
                *error = lineError(line.number, QStringLiteral("text before the first section."));
                return std::nullopt;
            }
            break;
        case Section::Report:
            if (!trimmed.isEmpty() && !applySetting(report, line, &why)) {
                *error = why;
                return std::nullopt;
            }
            break;
        case Section::Columns:
            if (!trimmed.isEmpty() && !addColumn(report, line, &why)) {
                *error = why;
                return std::nullopt;
            }
            break;
        case Section::HeaderQuery:
            headerQuery << line;
            break;
        case Section::Query:
            query << line;
            break;
        case Section::Selection:
            selection << line;
            break;
        case Section::Header:
            header << line;
            break;
        case Section::Detail:
            detail << line;
            break;
        case Section::Footer:
            footer << line;
            break;
        }
    }

    // Query sections become single strings, each with the line of its first text; text blocks keep
    // their lines but lose trailing blanks, while leading blanks stay.
    report.headerQuery = joined(headerQuery);
    report.headerQueryLine = firstLine(headerQuery);
    report.query = joined(query);
    report.queryLine = firstLine(query);
    report.selection = joined(selection);
    report.selectionLine = firstLine(selection);
    report.header = trimmedBlock(header);
    report.detail = trimmedBlock(detail);
    report.footer = trimmedBlock(footer);

    // These checks run after the whole text is read, so the order of the sections in the file does
    // not matter.
    if (report.query.isEmpty()) {
        *error = QStringLiteral("The template has no [query] section with a SELECT statement.");
        return std::nullopt;
    }
    if (report.columns.isEmpty() && report.detail.isEmpty()) {
        *error = QStringLiteral("The template has neither a [columns] nor a [detail] section.");
        return std::nullopt;
    }
    if (!report.columns.isEmpty() && !report.detail.isEmpty()) {
        *error = QStringLiteral("A template has either a [columns] or a [detail] section, not both.");
        return std::nullopt;
    }
    // A [selection] header followed by only blank or comment lines is an error, while a missing
    // section leaves the selection empty.
    if (seen.contains(int(Section::Selection)) && report.selection.isEmpty()) {
        *error = QStringLiteral("The [selection] section is empty.");
        return std::nullopt;
    }
    // A "title =" with nothing after it would leave the title blank, so the default is put back.
    if (report.title.isEmpty())
        report.title = defaultTitle;
    return report;
}

} // namespace quorvik
