/*
 * Turns a report template and a SQLite database into the laid-out pages of a ReportDocument.
 * ReportJob::prepare reads and parses the template and opens a guarded read-only connection. It
 * then compiles the header query, the query, the optional selection wrapped around it and, when
 * {Count} is printed before the last record, a count, and checks every field the template names
 * against the columns through scopes chained record → header → built-ins. ReportJob::run steps the
 * header query once, the count if any, then each record, turning text into lines, tables and list
 * rows that a Paginator places on pages. Without an early count, a second thread counts the
 * records on a connection of its own, for the progress bar only.
 */
#include "platform/reportrenderer.h"

#include "platform/amountform.h"
#include "platform/boundedread.h"
#include "platform/datetext.h"
#include "platform/reportlayout.h"
#include "platform/reporttemplate.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPrinter>

#include <sqlite3.h>

#include <thread>

namespace quorvik {

namespace {

// ---------------------------------------------------------------------------------------------------------
// Text with fields

// The values a piece of text can name: the record's fields, then the header query's, then the built-ins.
class Scope final
{
public:
    // The parent is only pointed to. In ReportRun the three scopes are members declared parent
    // first, so each parent lives as long as its child.
    explicit Scope(const Scope* parent = nullptr) : m_parent(parent) {}

    // On a duplicate column name the first one wins: names {A, B, A} index A→0 and B→1 over three
    // values, so {A} reads column 0. Every value starts as an empty string until setValues.
    void setNames(const QStringList& names)
    {
        m_index.clear();
        for (int i = 0; i < names.size(); ++i) {
            if (!m_index.contains(names.at(i)))
                m_index.insert(names.at(i), i);
        }
        // One empty value per name, so a header query that gives no row still answers each of its
        // fields with empty text.
        m_values = QStringList(names.size(), QString());
    }
    // Replaces the values wholesale without checking their count; value() answers an index past
    // the end with empty text, which covers the empty list rowValues gives for a row too large to
    // copy.
    void setValues(const QStringList& values) { m_values = values; }
    // Adds a name not yet known at the end of the values. Calling it again for the same name
    // overwrites, which lets Count be set once before the records and again after them.
    void set(const QString& name, const QString& value)
    {
        auto it = m_index.constFind(name);
        if (it == m_index.constEnd()) {
            it = m_index.insert(name, int(m_values.size()));
            m_values << QString();
        }
        m_values[*it] = value;
    }

    // has() searches the whole chain, for checking fields; hasOwn() looks only here, so that a
    // column named Count hides the built-in.
    bool has(const QString& name) const { return m_index.contains(name) || (m_parent && m_parent->has(name)); }
    bool hasOwn(const QString& name) const { return m_index.contains(name); }
    // A name found here answers with its own value even when empty, so a record column hides a
    // header column or built-in of the same name.
    QString value(const QString& name) const
    {
        const auto it = m_index.constFind(name);
        if (it != m_index.constEnd())
            return *it < m_values.size() ? m_values.at(*it) : QString();
        return m_parent ? m_parent->value(name) : QString();
    }

private:
    const Scope* m_parent;
    QHash<QString, int> m_index;
    QStringList m_values;
};

struct Token
{
    // bold keeps the ** state in force where the token was read, so one field or run can be bold
    // inside a plain line.
    enum Kind { Text, Field, Break } kind = Text;
    QString text; // literal text, or the field's name
    bool date = false;
    bool bold = false;
};

// Splits text into literal runs and fields: {Field} or {Field:date}, {{ and }} for braces, **bold**, \n for a
// line break, \| for a bar and \\ for a backslash.
bool tokenize(const QString& text, QList<Token>* tokens, QString* error)
{
    // An opening ** without its closing one is no error: the rest of the text stays bold.
    bool bold = false;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            tokens->append({Token::Text, literal, false, bold});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Past the end next is a null character, so a trailing backslash or a single '*' at the
        // end stays literal text.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\\') && next == QLatin1Char('n')) {
            flush();
            tokens->append({Token::Break, {}, false, bold});
            ++i;
        } else if (c == QLatin1Char('\\') && (next == QLatin1Char('|') || next == QLatin1Char('\\'))) {
            literal += next;
            ++i;
        } else if (c == QLatin1Char('*') && next == QLatin1Char('*')) {
            flush();
            bold = !bold;
            ++i;
        } else if (c == QLatin1Char('{') && next == QLatin1Char('{')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('}') && next == QLatin1Char('}')) {
            literal += c;
            ++i;
        } else if (c == QLatin1Char('{')) {
            // The field ends at the first } after the {, so a field name cannot hold a }.
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                *error = QStringLiteral("a { without its closing }.");
                return false;
            }
            QString name = text.mid(i + 1, close - i - 1);
            bool date = false;
            // The last colon splits off the format, which is trimmed and matched without case:
            // "{Paid : DATE}" gives the field "Paid" shown as a date, while "{a:b:date}" names
            // "a:b".
            const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
            if (colon >= 0) {
                const QString format = name.mid(colon + 1).trimmed();
                if (format.compare(QLatin1String("date"), Qt::CaseInsensitive) != 0) {
                    *error = QStringLiteral("{%1}: the only format is :date.").arg(name);
                    return false;
                }
                date = true;
                name = name.left(colon);
            }
            name = name.trimmed();
            if (name.isEmpty()) {
                *error = QStringLiteral("{} names no field.");
                return false;
            }
            flush();
            tokens->append({Token::Field, name, date, bold});
            // The loop's ++i then moves past the closing brace.
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return true;
}

// A line's leading marks: ">" right, "^" centred, then "#", "##" or "###" for a heading.
struct Marks
{
    Qt::Alignment align = Qt::AlignLeft;
    int heading = 0;
    QString text;
};

// The alignment mark must come first: ">## Total" gives right, heading 2, "Total", while "##
// >Total" keeps ">Total" as text.
Marks readMarks(const QString& text)
{
    Marks marks;
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('>'))) {
        marks.align = Qt::AlignRight;
        rest = rest.mid(1).trimmed();
    } else if (rest.startsWith(QLatin1Char('^'))) {
        marks.align = Qt::AlignHCenter;
        rest = rest.mid(1).trimmed();
    }
    int hashes = 0;
    while (hashes < rest.size() && rest.at(hashes) == QLatin1Char('#'))
        ++hashes;
    // One to three hashes followed by a blank or the end make a heading; "####" or "#1" stay as
    // text.
    if (hashes >= 1 && hashes <= 3 && (hashes == rest.size() || rest.at(hashes) == QLatin1Char(' '))) {
        marks.heading = hashes;
        rest = rest.mid(hashes).trimmed();
    }
    marks.text = rest;
    return marks;
}

// Splits a row at every "|" that is not written "\|".
QStringList splitCells(const QString& line)
{
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // The backslash is kept with the escaped character, so "a\|b" stays one cell "a\|b" and
        // tokenize later turns it into "a|b".
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            cell += c;
            cell += line.at(++i);
        } else if (c == QLatin1Char('|')) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += c;
        }
    }
    // The last cell is always added, so a line without a bar gives one cell and a leading bar
    // gives an empty first cell.
    cells << cell.trimmed();
    return cells;
}

bool isRule(const QString& trimmed)
{
    // Three or more characters that are all dashes: "---" is a rule, "--" or "-- -" is not.
    return trimmed.size() >= 3 && trimmed.count(QLatin1Char('-')) == trimmed.size();
}

const QStringList& builtinNames()
{
    static const QStringList names = {QStringLiteral("Today"), QStringLiteral("Count"), QStringLiteral("Title")};
    return names;
}

// Every field that a piece of text names must be one that the scope gives.
bool checkFields(const QString& text, int line, const Scope& scope, QString* error)
{
    QList<Token> tokens;
    QString why;
    if (!tokenize(text, &tokens, &why)) {
        *error = QStringLiteral("Line %1: %2").arg(line).arg(why);
        return false;
    }
    for (const Token& token : tokens) {
        if (token.kind == Token::Field && !scope.has(token.text)) {
            *error = QStringLiteral("Line %1: {%2} is not a field of the query.").arg(line).arg(token.text);
            return false;
        }
    }
    return true;
}

// Stops at the first line in error, leaving its message in error.
bool checkBlock(const QList<TemplateLine>& lines, const Scope& scope, QString* error)
{
    for (const TemplateLine& line : lines) {
        if (!checkFields(line.text, line.number, scope, error))
            return false;
    }
    return true;
}

QString whereName(const QString& section, int line)
{
    return QStringLiteral("%1 on line %2").arg(section).arg(line);
}

// Whether text names the built-in {Count} (and no field of that name hides it).
bool namesCount(const QString& text, const Scope& scope)
{
    QList<Token> tokens;
    QString ignored;
    // Text that does not tokenize has already been refused by checkFields, so false here changes
    // nothing.
    if (!tokenize(text, &tokens, &ignored))
        return false;
    for (const Token& token : tokens) {
        if (token.kind == Token::Field && token.text == QLatin1String("Count") && !scope.hasOwn(token.text))
            return true;
    }
    return false;
}

// Templates are a few kilobytes; anything far larger is no template and is not read.
constexpr qint64 kTemplateBytes = 10LL << 20;

// Whole megabytes from one MiB up, else whole kilobytes, both rounded down: 512 << 20 gives "512
// MB", 1500 gives "1 KB".
QString sizeText(qint64 bytes)
{
    return bytes >= (1 << 20) ? QStringLiteral("%1 MB").arg(bytes >> 20) : QStringLiteral("%1 KB").arg(bytes >> 10);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The run of a template

class ReportRun final
{
public:
    ReportTemplate report;
    QString templatePath;
    ReportConnection connection;
    SqlStatement headerStatement;
    SqlStatement query;
    SqlStatement selected;
    SqlStatement count;
    // Points at query, or at selected when a row is selected and the template has a selection.
    SqlStatement* records = nullptr;
    qint64 selectedRow = 0;
    ReportLimits limits;
    bool countFirst = false;
    QString queryWhere;
    QString headerWhere;
    QString databasePath;
    QString countSql;

    // Chained records → header → built-ins: a record's text sees all three, the header, footer and
    // page header see only the last two.
    Scope builtins;
    Scope headerScope{&builtins};
    Scope recordScope{&headerScope};

    bool run(ReportDocument& document, const std::atomic<bool>& cancel, QString* error, int* recordCount);

private:
    const QList<Token>& tokens(const QString& text);
    QString fieldValue(const Token& token, const Scope& scope) const;
    QList<QList<TextRun>> fill(const QString& text, const Scope& scope, bool allBold = false);
    QString plainText(const QString& text, const Scope& scope);
    RichText rich(const QString& cellText, const Scope& scope, bool allBold = false);

    void addBlock(const QList<TemplateLine>& lines, const Scope& scope);
    void addParagraph(const QString& line, const Scope& scope, bool keepWithNext = false);
    void addTable(const QList<QStringList>& rows, const Scope& scope);
    LayoutRow space(qreal height, bool keep = false) const;
    QList<qreal> columnWidths(qsizetype columns) const;
    bool stepOk(int rc, const QString& where, QString* error);

    // Parsed tokens keyed by the raw text, so each template text is tokenized once however many
    // records print it.
    QHash<QString, QList<Token>> m_tokens;
    std::unique_ptr<TextMeasure> m_measure;
    std::unique_ptr<Paginator> m_pages;
};

const QList<Token>& ReportRun::tokens(const QString& text)
{
    auto it = m_tokens.find(text);
    // Text that does not tokenize prints as one literal run, as written.
    if (it == m_tokens.end()) {
        QList<Token> list;
        QString ignored;
        if (!tokenize(text, &list, &ignored))
            list = {{Token::Text, text, false, false}};
        it = m_tokens.insert(text, list);
    }
    return *it;
}

QString ReportRun::fieldValue(const Token& token, const Scope& scope) const
{
    const QString value = scope.value(token.text);
    // Whether a value is a date or an amount is decided by the field's name (or :date), not by its
    // value.
    if (token.date || isDateField(token.text))
        return displayDate(value);
    // Amounts print as the windows show them: with the user's decimal sign.
    if (isAmountField(token.text))
        return displayAmount(value);
    return value;
}

// The lines of text with its fields filled in. A line whose fields are all empty is left out, so that
// "{City}, {State} {ZipCode}" prints nothing for a record without an address.
QList<QList<TextRun>> ReportRun::fill(const QString& text, const Scope& scope, bool allBold)
{
    QList<QList<TextRun>> lines;
    QList<TextRun> line;
    bool hasField = false;
    bool anyValue = false;
    auto endLine = [&] {
        // A line with no field at all is always kept; one with fields is kept when at least one of
        // them holds more than blanks.
        if (!hasField || anyValue) {
            // Line feeds inside values break the line too.
            QList<TextRun> current;
            for (TextRun& run : line) {
                // A lone '\r' is left in the text; only "\r\n" becomes a line feed.
                run.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
                run.text.replace(QLatin1Char('\t'), QLatin1String("    "));
                const QStringList parts = run.text.split(QLatin1Char('\n'));
                for (qsizetype p = 0; p < parts.size(); ++p) {
                    if (p > 0) {
                        lines << current;
                        current.clear();
                    }
                    // Empty parts add no run, so a value "a\n\nb" still gives an empty line
                    // between "a" and "b".
                    if (!parts.at(p).isEmpty())
                        current.append({parts.at(p), run.bold});
                }
            }
            lines << current;
        }
        line.clear();
        hasField = anyValue = false;
    };
    for (const Token& token : tokens(text)) {
        if (token.kind == Token::Break) {
            endLine();
            continue;
        }
        QString piece;
        if (token.kind == Token::Field) {
            hasField = true;
            piece = fieldValue(token, scope);
            if (!piece.trimmed().isEmpty())
                anyValue = true;
        } else {
            piece = token.text;
        }
        if (!piece.isEmpty())
            line.append({piece, token.bold || allBold});
    }
    endLine();
    // A text that filled to nothing returns no lines, and addParagraph then adds no row at all.
    if (lines.size() == 1 && lines.constFirst().isEmpty())
        lines.clear();
    return lines;
}

// The plain text of a piece of text with its fields filled in (group values, page headers).
QString ReportRun::plainText(const QString& text, const Scope& scope)
{
    QString out;
    for (const Token& token : tokens(text)) {
        if (token.kind == Token::Break)
            out += QLatin1Char(' ');
        else if (token.kind == Token::Field)
            out += fieldValue(token, scope);
        else
            out += token.text;
    }
    // simplified() collapses runs of blanks, so two group values that differ only in spacing
    // compare equal.
    return out.simplified();
}

RichText ReportRun::rich(const QString& cellText, const Scope& scope, bool allBold)
{
    // The marks are read from the template text before any field is filled, so a value starting
    // with '>' or '#' prints as text and changes nothing.
    const Marks marks = readMarks(cellText);
    RichText text;
    text.lines = fill(marks.text, scope, allBold);
    text.align = marks.align;
    text.heading = marks.heading;
    return text;
}

LayoutRow ReportRun::space(qreal height, bool keep) const
{
    LayoutRow row;
    row.kind = LayoutRow::Space;
    row.space = height;
    // keep binds the space to the next row, so spacing around a heading moves to the next page
    // with it.
    row.keepWithNext = keep;
    return row;
}

// The widths of a table's columns: the template's per cents when it gives one for each, else even.
QList<qreal> ReportRun::columnWidths(qsizetype columns) const
{
    // With body width 600 and per cents {1, 2} for two columns, total 3 gives 200 and 400; with a
    // count that does not match, or a total of 0, each gets 300.
    const qreal width = m_pages->width();
    QList<qreal> widths;
    const bool sized = report.columnWidths.size() == columns;
    qreal total = 0;
    for (qsizetype c = 0; sized && c < columns; ++c)
        total += report.columnWidths.at(c);
    for (qsizetype c = 0; c < columns; ++c)
        widths << (sized && total > 0 ? width * report.columnWidths.at(c) / total : width / columns);
    return widths;
}

void ReportRun::addParagraph(const QString& line, const Scope& scope, bool keepWithNext)
{
    RichText text = rich(line, scope);
    if (text.lines.isEmpty())
        return;
    // Headings of level 2 and 3 get half an em of their own style above; every heading gets a
    // fifth of an em below.
    const quint8 style = TextStyle::level(text.heading);
    const bool heading = text.heading > 0;
    if (text.heading >= 2)
        m_pages->add(space(m_measure->em(style) * 0.5, true));
    for (const LaidLine& laid : layoutText(text, m_pages->width(), *m_measure)) {
        LayoutRow row;
        // Each laid line is a row of its own, so the paginator may break a paragraph between
        // lines; keepWithNext holds a heading's lines to what follows.
        row.cells = {{0, m_pages->width(), {laid}}};
        row.keepWithNext = heading || keepWithNext;
        m_pages->add(row);
    }
    if (heading)
        m_pages->add(space(m_measure->em(style) * 0.2, true));
}

void ReportRun::addTable(const QList<QStringList>& rows, const Scope& scope)
{
    // Two pixels at 96 dpi, scaled to the report's resolution, on each side of a cell.
    constexpr qreal padding = 2 * kReportDpi / 96;
    qsizetype columns = 1;
    for (const QStringList& row : rows)
        columns = qMax(columns, row.size());
    const QList<qreal> widths = columnWidths(columns);
    for (const QStringList& cells : rows) {
        // An empty row stands for a dash rule met between table rows and becomes a rule row in
        // place.
        if (cells.isEmpty()) {
            LayoutRow rule;
            rule.kind = LayoutRow::Rule;
            rule.space = m_measure->lineHeight(0) * 0.6;
            m_pages->add(rule);
            continue;
        }
        LayoutRow row;
        row.padding = padding;
        qreal x = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // The last cell spans the columns left: with three columns, "a|b" puts a in column 0
            // and b across columns 1 and 2.
            const qsizetype span = i + 1 == cells.size() ? columns - i : 1;
            qreal width = 0;
            for (qsizetype c = i; c < i + span; ++c)
                width += widths.at(c);
            row.cells.append({x, width, layoutText(rich(cells.at(i), scope), width - 2 * padding, *m_measure)});
            x += width;
        }
        m_pages->add(row);
    }
}

// A block of lines: paragraphs, headings, rules, and rows of cells that make tables.
void ReportRun::addBlock(const QList<TemplateLine>& lines, const Scope& scope)
{
    QList<QStringList> rows;
    auto flush = [&] {
        if (!rows.isEmpty())
            addTable(rows, scope);
        rows.clear();
    };
    for (const TemplateLine& line : lines) {
        const QString trimmed = line.text.trimmed();
        // A blank line ends the table under way and adds one plain line of space.
        if (trimmed.isEmpty()) {
            flush();
            m_pages->add(space(m_measure->lineHeight(0)));
        } else if (isRule(trimmed)) {
            // A rule outside a table is added at once; inside one it is kept as an empty row so it
            // lands between the right table rows.
            if (rows.isEmpty()) {
                LayoutRow rule;
                rule.kind = LayoutRow::Rule;
                rule.space = m_measure->lineHeight(0) * 0.6;
                m_pages->add(rule);
            } else {
                rows.append(QStringList());
            }
        } else if (const QStringList cells = splitCells(trimmed); cells.size() > 1) {
            rows.append(cells);
        } else {
            flush();
            addParagraph(trimmed, scope);
        }
    }
    flush();
}

bool ReportRun::stepOk(int rc, const QString& where, QString* error)
{
    // Why the connection stopped outranks rc: a cancel returns false without a message, and a
    // passed limit is reported even when rc is SQLITE_ROW.
    switch (connection.stop()) {
    case QueryStop::None:
        break;
    case QueryStop::Cancelled:
        return false;
    case QueryStop::Time: {
        // The time limit rounded to whole seconds, at least 1: 30000 ms gives "30 seconds", 1400
        // ms gives "1 second".
        const qint64 seconds = qMax<qint64>(1, (limits.timeMs + 500) / 1000);
        *error = QStringLiteral("The %1 ran longer than %2 without giving a record and was stopped.")
                     .arg(where, seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds));
        return false;
    }
    case QueryStop::Memory:
        *error = QStringLiteral("The %1 read more than %2 and was stopped.").arg(where, sizeText(limits.memoryBytes));
        return false;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = QStringLiteral("The %1 cannot be run: %2")
                     .arg(where, QString::fromUtf8(sqlite3_errmsg(connection.handle())));
        return false;
    }
    return true;
}

bool ReportRun::run(ReportDocument& document, const std::atomic<bool>& cancel, QString* error, int* recordCount)
{
    // The guard starts before the first step, so the header query and the count are also stopped
    // by a cancel or a passed limit.
    connection.startGuard(limits, &cancel);
    m_measure = std::make_unique<TextMeasure>(document.fonts(), &cancel);
    const QRectF body = document.bodyRect();
    m_pages = std::make_unique<Paginator>(document, body.width(), body.height());

    if (headerStatement) {
        const int rc = connection.step(headerStatement);
        if (!stepOk(rc, headerWhere, error))
            return false;
        // Only the first row of the header query is read; its fields stay empty when it gives
        // none.
        if (rc == SQLITE_ROW) {
            qint64 bytes = 0;
            headerScope.setValues(rowValues(headerStatement, &bytes, connection.rowRoom()));
            // A header row too large to copy stops the connection for memory, and stepOk reports
            // that.
            if (!connection.addRowBytes(bytes))
                return stepOk(rc, headerWhere, error);
        }
        headerStatement.reset();
    }
    if (count) {
        qint64 expected = 0;
        const int rc = connection.step(count);
        if (!stepOk(rc, queryWhere, error))
            return false;
        // The early count gives {Count} and the progress total; both are set again from the rows
        // actually read.
        expected = rc == SQLITE_ROW ? count.integer(0) : 0;
        builtins.set(QStringLiteral("Count"), QString::number(expected));
        document.setRowsExpected(expected);
    }
    builtins.set(QStringLiteral("Today"), displayDate(storeDate(QDate::currentDate())));
    builtins.set(QStringLiteral("Title"), report.title);
    // Without a page header of its own, each page is headed with the report's title.
    document.setPageHeader(report.pageHeader.isEmpty() ? report.title : plainText(report.pageHeader, headerScope));

    addBlock(report.header, headerScope);

    std::optional<LayoutRow> listHeading;
    QList<qreal> widths;
    constexpr qreal cellPadding = 3 * kReportDpi / 96;
    // A list's heading row is laid out once, in bold, and is only added when a first record
    // arrives, so an empty list prints no heading.
    if (report.isList()) {
        widths = columnWidths(report.columns.size());
        LayoutRow row;
        row.padding = cellPadding;
        row.borders = true;
        row.fill = 0xffd8d8d8;
        qreal x = 0;
        for (qsizetype c = 0; c < report.columns.size(); ++c) {
            RichText text;
            text.lines = fill(report.columns.at(c).heading, headerScope, true);
            text.align = report.columns.at(c).alignment;
            row.cells.append({x, widths.at(c), layoutText(text, widths.at(c) - 2 * cellPadding, *m_measure)});
            x += widths.at(c);
        }
        listHeading = row;
    }

    qint64 rows = 0;
    QString group;
    int shade = 0;
    int rc = SQLITE_DONE;
    while ((rc = connection.step(*records)) == SQLITE_ROW) {
        qint64 bytes = 0;
        // A row larger than what the memory limit leaves is counted but not copied; addRowBytes
        // then fails, the loop ends with rc still SQLITE_ROW, and stepOk reports the memory limit.
        recordScope.setValues(rowValues(*records, &bytes, connection.rowRoom()));
        if (!connection.addRowBytes(bytes))
            break;
        if (report.isList()) {
            if (rows == 0) {
                m_pages->add(*listHeading);
                // The heading row repeats at the top of every later page of the list.
                m_pages->setRepeatedRow(listHeading);
            }
            if (!report.group.isEmpty()) {
                const QString value = plainText(report.group, recordScope);
                // Only consecutive records are compared, so a query not sorted on the group prints
                // the same group heading more than once.
                if (rows == 0 || value != group) {
                    group = value;
                    // Shading restarts at each group: its first row is unshaded, the second
                    // shaded, and so on.
                    shade = 0;
                    RichText text = rich(report.group, recordScope);
                    text.heading = 3;
                    LayoutRow row;
                    row.padding = cellPadding;
                    row.borders = true;
                    row.fill = 0xffececec;
                    row.keepWithNext = true;
                    row.cells = {
                        {0, m_pages->width(), layoutText(text, m_pages->width() - 2 * cellPadding, *m_measure)}};
                    m_pages->add(row);
                }
            }
            LayoutRow row;
            row.padding = cellPadding;
            row.borders = true;
            row.fill = shade++ % 2 ? 0xfff6f6f6 : 0;
            qreal x = 0;
            for (qsizetype c = 0; c < report.columns.size(); ++c) {
                RichText text = rich(report.columns.at(c).cell, recordScope);
                text.align = report.columns.at(c).alignment;
                text.heading = 0;
                row.cells.append({x, widths.at(c), layoutText(text, widths.at(c) - 2 * cellPadding, *m_measure)});
                x += widths.at(c);
            }
            m_pages->add(row);
        } else {
            // A page break goes between records, never before the first one.
            if (rows > 0 && report.pageBreakPerRecord) {
                LayoutRow pageBreak;
                pageBreak.kind = LayoutRow::PageBreak;
                m_pages->add(pageBreak);
            }
            if (!report.group.isEmpty()) {
                const QString value = plainText(report.group, recordScope);
                // With a page per record the group heading is repeated on each record, so every
                // page names its group.
                if (rows == 0 || value != group || report.pageBreakPerRecord) {
                    group = value;
                    addParagraph(QStringLiteral("## ") + report.group, recordScope, true);
                }
            }
            addBlock(report.detail, recordScope);
        }
        ++rows;
        // Progress is passed on every 256 records to keep the document's updates few.
        if (rows % 256 == 0)
            document.setProgress(rows);
        // A paginator that cannot write its pages ends the loop; the error is reported below,
        // before any query error.
        if (!m_pages->ok())
            break;
    }
    // Cleared so the empty text and the footer are not headed with the list's heading.
    m_pages->setRepeatedRow(std::nullopt);
    if (!m_pages->ok()) {
        *error = QStringLiteral("The pages cannot be kept: the temporary folder cannot be written to.");
        return false;
    }
    if (!stepOk(rc, queryWhere, error))
        return false;
    document.setProgress(rows);
    // The real number of records replaces the count, so the progress ends full.
    document.setRowsExpected(rows);

    if (rows == 0 && !report.emptyText.isEmpty()) {
        RichText text;
        // The empty text is not tokenized: braces and marks in it print as written, in italics.
        text.lines = {{{report.emptyText, false}}};
        text.italic = true;
        for (const LaidLine& laid : layoutText(text, m_pages->width(), *m_measure)) {
            LayoutRow row;
            row.cells = {{0, m_pages->width(), {laid}}};
            m_pages->add(row);
        }
    }
    // Set to the rows read before the footer, so a footer prints the true count even without an
    // early count.
    builtins.set(QStringLiteral("Count"), QString::number(rows));
    addBlock(report.footer, headerScope);
    *recordCount = int(rows);
    if (!m_pages->finish()) {
        *error = QStringLiteral("The pages cannot be kept: the temporary folder cannot be written to.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------

ReportJob::ReportJob() = default;
ReportJob::~ReportJob() = default;

QPageLayout defaultReportPageLayout(QPageLayout::Orientation orientation)
{
    // Only the page size is taken from the default printer; margins are 12.7 mm on every side.
    const QPrinter printer(QPrinter::HighResolution);
    return QPageLayout(printer.pageLayout().pageSize(), orientation, QMarginsF(12.7, 12.7, 12.7, 12.7),
                       QPageLayout::Millimeter);
}

// Every failure returns null with error set. The template is read at most kTemplateBytes long and
// parsed before the database is opened.
std::unique_ptr<ReportJob> ReportJob::prepare(const QString& templatePath, const QString& databasePath,
                                              qint64 selectedRow, const ReportLimits& limits, QString* error)
{
    const QFileInfo info(templatePath);
    QByteArray bytes;
    switch (readRegularFile(templatePath, kTemplateBytes, &bytes)) {
    case ReadRefusal::None:
        break;
    case ReadRefusal::Missing:
        *error = QStringLiteral("The template file was not found.");
        return nullptr;
    case ReadRefusal::TooLarge:
        *error = QStringLiteral("The template file is larger than %1; it is not a report template.")
                     .arg(sizeText(kTemplateBytes));
        return nullptr;
    case ReadRefusal::NotAFile:
    case ReadRefusal::Unreadable:
        *error = QStringLiteral("The template file cannot be read.");
        return nullptr;
    }
    const auto parsed = parseReportTemplate(QString::fromUtf8(bytes), info.completeBaseName(), error);
    if (!parsed)
        return nullptr;

    std::unique_ptr<ReportJob> job(new ReportJob);
    job->m_templatePath = templatePath;
    job->m_run = std::make_unique<ReportRun>();
    ReportRun& run = *job->m_run;
    run.report = *parsed;
    run.templatePath = templatePath;
    run.selectedRow = selectedRow;
    run.limits = limits;
    const ReportTemplate& report = run.report;

    if (!run.connection.open(databasePath, error))
        return nullptr;
    sqlite3* db = run.connection.handle();

    run.headerWhere = whereName(QStringLiteral("header query"), report.headerQueryLine);
    // The header query is optional; the main query is not, since prepareSelect refuses an empty
    // one.
    if (!report.headerQuery.isEmpty() &&
        !prepareSelect(db, report.headerQuery, run.headerWhere, &run.headerStatement, nullptr, error))
        return nullptr;
    run.queryWhere = whereName(QStringLiteral("query"), report.queryLine);
    QString queryText;
    if (!prepareSelect(db, report.query, run.queryWhere, &run.query, &queryText, error))
        return nullptr;
    const bool selecting = selectedRow != 0 && !report.selection.isEmpty();
    QString recordsSql = queryText;
    if (!report.selection.isEmpty()) {
        // The selection is checked even when no row is selected, so a broken one shows at once.
        const QString sql = QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2").arg(queryText, report.selection);
        QString selectedText;
        if (!prepareSelect(db, sql, whereName(QStringLiteral("selection"), report.selectionLine), &run.selected,
                           &selectedText, error))
            return nullptr;
        if (run.selected.parameterIndex(":row") <= 0) {
            *error = QStringLiteral("Line %1: the selection must use :row, the rowid of the selected record.")
                         .arg(report.selectionLine);
            return nullptr;
        }
        if (selecting)
            recordsSql = selectedText;
    }
    // Fields are checked against the statement that will give the records.
    run.records = selecting ? &run.selected : &run.query;
    const QStringList recordNames = columnNames(*run.records);
    const QStringList headerNames = run.headerStatement ? columnNames(run.headerStatement) : QStringList();

    run.builtins.setNames(builtinNames());
    run.headerScope.setNames(headerNames);
    run.recordScope.setNames(recordNames);
    // The header, the footer, the page header and the column headings see the header fields and
    // built-ins; the detail, the group and the cells see the record fields too.
    if (!checkBlock(report.header, run.headerScope, error) || !checkBlock(report.footer, run.headerScope, error) ||
        !checkBlock(report.detail, run.recordScope, error) ||
        !checkFields(report.pageHeader, report.pageHeaderLine, run.headerScope, error) ||
        !checkFields(report.group, report.groupLine, run.recordScope, error))
        return nullptr;
    for (const TemplateColumn& column : report.columns) {
        if (!checkFields(column.heading, column.line, run.headerScope, error) ||
            !checkFields(column.cell, column.line, run.recordScope, error))
            return nullptr;
    }

    // {Count} printed before the last record needs the count first.
    auto before = [&](const QString& text, const Scope& scope) { return namesCount(text, scope); };
    bool countFirst = before(report.pageHeader, run.headerScope) || before(report.group, run.recordScope);
    // The footer is left out: {Count} is set to the rows read before the footer is added.
    for (const QList<TemplateLine>* block : {&report.header, &report.detail}) {
        for (const TemplateLine& line : *block)
            countFirst = countFirst || before(line.text, block == &report.detail ? run.recordScope : run.headerScope);
    }
    for (const TemplateColumn& column : report.columns)
        countFirst = countFirst || before(column.heading, run.headerScope) || before(column.cell, run.recordScope);
    run.databasePath = databasePath;
    // Built even without an early count, for the counting thread that feeds the progress bar.
    run.countSql = QStringLiteral("SELECT count(*) FROM (\n%1\n)").arg(recordsSql);
    if (countFirst) {
        if (!prepareSelect(db, run.countSql, run.queryWhere, &run.count, nullptr, error))
            return nullptr;
        bindRow(run.count, selectedRow);
    }
    // The header query may use :row too; bindRow does nothing when a statement does not name it.
    if (run.headerStatement)
        bindRow(run.headerStatement, selectedRow);
    bindRow(*run.records, selectedRow);

    QFont base = QGuiApplication::font();
    // The application font's family at the size the template gives.
    const ReportFonts fonts{base.family(), report.fontSize};
    job->m_document =
        std::make_shared<ReportDocument>(report.title, defaultReportPageLayout(report.orientation), fonts);
    return job;
}

// Counts the records on a connection of its own while they are laid out, for the progress bar only.
static void countRecords(const ReportRun& run, const std::atomic<bool>& stop, ReportDocument& document)
{
    // A connection of its own, so counting never steps the statements of the layout's connection.
    // A failure to open or compile just leaves the progress without a total.
    ReportConnection connection;
    QString ignored;
    SqlStatement count;
    if (!connection.open(run.databasePath, &ignored) ||
        !prepareSelect(connection.handle(), run.countSql, run.queryWhere, &count, nullptr, &ignored))
        return;
    bindRow(count, run.selectedRow);
    // counting leaves the largest-allocation mark of the layout's guard as it is; stop serves as
    // the cancel, so the count ends when the layout does.
    connection.startGuard(run.limits, &stop, true);
    // A count that ends after the stop is dropped, so it cannot overwrite the real number set at
    // the end of the layout.
    if (connection.step(count) == SQLITE_ROW && !stop.load())
        document.setRowsExpected(count.integer(0));
}

void ReportJob::run(const std::atomic<bool>& cancel)
{
    QString error;
    int records = 0;
    std::atomic<bool> stopCounting(false);
    std::thread counter;
    // The thread captures locals by reference; it is joined below before they go out of scope.
    if (!m_run->count)
        counter = std::thread([&] { countRecords(*m_run, stopCounting, *m_document); });
    const bool ok = m_run->run(*m_document, cancel, &error, &records);
    // Set only after the layout ends, so the count runs at most as long as the layout and its
    // guard stops it.
    stopCounting = true;
    if (counter.joinable())
        counter.join();
    // A cancel counts even when the run ended on an error, so a cancelled report finishes as
    // Cancelled rather than Failed.
    const bool cancelled = m_run->connection.stop() == QueryStop::Cancelled || cancel.load();
    // The connection closes as soon as the rows are read.
    m_run.reset();
    if (cancelled)
        m_document->finish(ReportDocument::State::Cancelled);
    else if (ok)
        m_document->finish(ReportDocument::State::Finished, {}, records);
    else
        m_document->finish(ReportDocument::State::Failed, error);
}

QString reportProblem(const QString& templatePath, const QString& why)
{
    // The template's path is quoted and shown with the platform's separators, followed by the
    // reason on a line of its own.
    return QStringLiteral("The report %1 cannot be printed.\n%2").arg(fileLabel(templatePath), why);
}

// Prepares and runs the report on the calling thread with the default limits and no way to cancel.
// ok is set only when the document finished; otherwise error holds the message from prepare or
// from the run.
RenderResult renderReport(const QString& templatePath, const QString& databasePath, qint64 selectedRow)
{
    RenderResult result;
    std::unique_ptr<ReportJob> job =
        ReportJob::prepare(templatePath, databasePath, selectedRow, ReportLimits(), &result.error);
    if (!job)
        return result;
    const std::atomic<bool> cancel(false);
    job->run(cancel);
    result.document = job->document();
    if (result.document->state() != ReportDocument::State::Finished) {
        result.error = result.document->error();
        return result;
    }
    result.ok = true;
    result.title = result.document->title();
    result.pageHeader = result.document->pageHeader();
    result.orientation = result.document->pageLayout().orientation();
    result.records = result.document->records();
    return result;
}

} // namespace quorvik
