#include "platform/reportrenderer.h"

#include "data/datetext.h"
#include "platform/reporttemplate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>

#include <sqlite3.h>

namespace quorvik {

namespace {

QString fileLabel(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// ---------------------------------------------------------------------------------------------------------
// The read-only connection

// Only reading is authorised: a statement that would do anything else does not even compile.
int readOnlyAuthorizer(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

class ReadOnlyConnection final
{
public:
    ReadOnlyConnection() = default;
    ~ReadOnlyConnection()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    ReadOnlyConnection(const ReadOnlyConnection&) = delete;
    ReadOnlyConnection& operator=(const ReadOnlyConnection&) = delete;

    bool open(const QString& path, QString* error)
    {
        if (!QFileInfo(path).isFile()) {
            *error = QStringLiteral("The database file %1 was not found.").arg(fileLabel(path));
            return false;
        }
        const QByteArray native = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            *error = QStringLiteral("The database file %1 cannot be read: %2")
                         .arg(fileLabel(path), QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc)));
            return false;
        }
        sqlite3_busy_timeout(m_db, 3000);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(m_db, readOnlyAuthorizer, nullptr);
        return true;
    }

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class Statement final
{
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* m_stmt = nullptr;
    QString text; // the one statement, without a closing semicolon
};

// Compiles one statement that only reads. Anything after it but blanks, comments and semicolons refuses it.
bool prepareSelect(sqlite3* db, const QString& sql, const QString& where, Statement* out, QString* error)
{
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &out->m_stmt, &tail);
    if (rc != SQLITE_OK) {
        if (sqlite3_errcode(db) == SQLITE_AUTH)
            *error = QStringLiteral("The %1 may only read the database; it tries to do more.").arg(where);
        else
            *error = QStringLiteral("The %1 cannot be run: %2").arg(where, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    if (!out->m_stmt) {
        *error = QStringLiteral("The %1 is empty.").arg(where);
        return false;
    }
    const char* end = utf8.constData() + utf8.size();
    out->text = QString::fromUtf8(utf8.constData(), tail - utf8.constData()).trimmed();
    while (out->text.endsWith(QLatin1Char(';')))
        out->text.chop(1);
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* nextTail = nullptr;
        rc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &nextTail);
        if (rc != SQLITE_OK || next) {
            sqlite3_finalize(next);
            *error = QStringLiteral("The %1 must be one SELECT statement; it holds more than one.").arg(where);
            return false;
        }
        if (nextTail == tail)
            break;
        tail = nextTail;
    }
    if (!sqlite3_stmt_readonly(out->m_stmt) || sqlite3_column_count(out->m_stmt) == 0) {
        *error = QStringLiteral("The %1 must be a SELECT statement that only reads the database.").arg(where);
        return false;
    }
    return true;
}

QStringList columnNames(sqlite3_stmt* stmt)
{
    QStringList names;
    const int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt, i));
    return names;
}

void bindRow(sqlite3_stmt* stmt, qint64 selectedRow)
{
    const int index = sqlite3_bind_parameter_index(stmt, ":row");
    if (index <= 0)
        return;
    if (selectedRow != 0)
        sqlite3_bind_int64(stmt, index, selectedRow);
    else
        sqlite3_bind_null(stmt, index);
}

bool fetchAll(sqlite3* db, sqlite3_stmt* stmt, const QString& where, QList<QStringList>* rows, QString* error,
              int limit = -1)
{
    const int count = sqlite3_column_count(stmt);
    int rc = SQLITE_DONE;
    while ((limit < 0 || rows->size() < limit) && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row << (text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)) : QString());
        }
        rows->append(row);
    }
    if (limit >= 0 && rows->size() >= limit)
        return true;
    if (rc != SQLITE_DONE) {
        *error = QStringLiteral("The %1 cannot be run: %2").arg(where, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Text with fields

// The values a piece of text can name: the record's fields, then the header query's, then the built-ins.
class Scope final
{
public:
    explicit Scope(const Scope* parent = nullptr) : m_parent(parent) {}

    void set(const QStringList& names, const QStringList& values)
    {
        m_values.clear();
        for (int i = 0; i < names.size(); ++i) {
            if (!m_values.contains(names.at(i)))
                m_values.insert(names.at(i), i < values.size() ? values.at(i) : QString());
        }
    }
    void set(const QString& name, const QString& value) { m_values.insert(name, value); }

    bool has(const QString& name) const { return m_values.contains(name) || (m_parent && m_parent->has(name)); }
    QString value(const QString& name) const
    {
        const auto it = m_values.constFind(name);
        if (it != m_values.constEnd())
            return *it;
        return m_parent ? m_parent->value(name) : QString();
    }

private:
    const Scope* m_parent;
    QHash<QString, QString> m_values;
};

struct Token
{
    enum Kind { Text, Field, Break } kind = Text;
    QString text; // literal text, or the field's name
    bool date = false;
    bool bold = false;
};

// Splits text into literal runs and fields: {Field} or {Field:date}, {{ and }} for braces, **bold**, \n for a
// line break, \| for a bar and \\ for a backslash.
bool tokenize(const QString& text, QList<Token>* tokens, QString* error)
{
    bool bold = false;
    QString literal;
    auto flush = [&] {
        if (!literal.isEmpty())
            tokens->append({Token::Text, literal, false, bold});
        literal.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 1);
            if (close < 0) {
                *error = QStringLiteral("a { without its closing }.");
                return false;
            }
            QString name = text.mid(i + 1, close - i - 1);
            bool date = false;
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
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return true;
}

// Replaces runs of blanks so that HTML keeps them, and line feeds with line breaks.
QString htmlText(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(QLatin1Char('\t'), QLatin1String("    "));
    QString out;
    out.reserve(escaped.size());
    QChar previous;
    for (const QChar c : escaped) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("<br/>");
        else if (c == QLatin1Char(' ') && (previous == QLatin1Char(' ') || previous == QLatin1Char('\n')))
            out += QLatin1String("&nbsp;");
        else
            out += c;
        previous = c;
    }
    return out;
}

QString fieldValue(const Token& token, const Scope& scope)
{
    const QString value = scope.value(token.text);
    if (token.date || isDateField(token.text))
        return displayDate(value);
    return value;
}

// The HTML of text with its fields filled in. A line of it whose fields are all empty is left out, so that
// "{City}, {State} {ZipCode}" prints nothing for a record without an address.
QString inlineHtml(const QString& text, const Scope& scope)
{
    QList<Token> tokens;
    QString ignored;
    if (!tokenize(text, &tokens, &ignored))
        return htmlText(text);
    QStringList lines;
    QString line;
    bool hasField = false;
    bool anyValue = false;
    auto endLine = [&] {
        if (!hasField || anyValue)
            lines << line;
        line.clear();
        hasField = anyValue = false;
    };
    for (const Token& token : tokens) {
        if (token.kind == Token::Break) {
            endLine();
            continue;
        }
        QString piece;
        if (token.kind == Token::Field) {
            hasField = true;
            const QString value = fieldValue(token, scope);
            if (!value.trimmed().isEmpty())
                anyValue = true;
            piece = htmlText(value);
        } else {
            piece = htmlText(token.text);
        }
        if (token.bold && !piece.isEmpty())
            piece = QStringLiteral("<b>%1</b>").arg(piece);
        line += piece;
    }
    endLine();
    return lines.join(QLatin1String("<br/>"));
}

// The plain text of a piece of text with its fields filled in (group values, page headers).
QString plainText(const QString& text, const Scope& scope)
{
    QList<Token> tokens;
    QString ignored;
    if (!tokenize(text, &tokens, &ignored))
        return text;
    QString out;
    for (const Token& token : tokens) {
        if (token.kind == Token::Break)
            out += QLatin1Char(' ');
        else if (token.kind == Token::Field)
            out += fieldValue(token, scope);
        else
            out += token.text;
    }
    return out.simplified();
}

// A line's leading marks: ">" right, "^" centred, then "#", "##" or "###" for a heading.
struct Marks
{
    QString align; // "", "right" or "center"
    int heading = 0;
    QString text;
};

Marks readMarks(const QString& text)
{
    Marks marks;
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1Char('>'))) {
        marks.align = QStringLiteral("right");
        rest = rest.mid(1).trimmed();
    } else if (rest.startsWith(QLatin1Char('^'))) {
        marks.align = QStringLiteral("center");
        rest = rest.mid(1).trimmed();
    }
    int hashes = 0;
    while (hashes < rest.size() && rest.at(hashes) == QLatin1Char('#'))
        ++hashes;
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
    cells << cell.trimmed();
    return cells;
}

bool isRule(const QString& trimmed)
{
    return trimmed.size() >= 3 && trimmed.count(QLatin1Char('-')) == trimmed.size();
}

class HtmlWriter final
{
public:
    HtmlWriter(double fontSize, const QList<int>& widths) : m_fontSize(fontSize), m_widths(widths) {}

    QString headingStyle(int level) const
    {
        static const double scale[] = {1.0, 1.7, 1.3, 1.1};
        return QStringLiteral("font-size:%1pt; font-weight:bold;").arg(m_fontSize * scale[qBound(0, level, 3)]);
    }

    QString styledInline(const Marks& marks, const Scope& scope) const
    {
        const QString html = inlineHtml(marks.text, scope);
        if (marks.heading == 0 || html.isEmpty())
            return html;
        return QStringLiteral("<span style=\"%1\">%2</span>").arg(headingStyle(marks.heading), html);
    }

    QString paragraph(const QString& line, const Scope& scope) const
    {
        const Marks marks = readMarks(line);
        const QString html = inlineHtml(marks.text, scope);
        if (html.isEmpty())
            return {};
        QString style = QStringLiteral("margin-top:0px; margin-bottom:0px;");
        if (marks.heading > 0)
            style = headingStyle(marks.heading) + (marks.heading == 1
                                                       ? QStringLiteral(" margin-top:0px; margin-bottom:0.2em;")
                                                       : QStringLiteral(" margin-top:0.5em; margin-bottom:0.2em;"));
        const QString align = marks.align.isEmpty() ? QString() : QStringLiteral(" align=\"%1\"").arg(marks.align);
        return QStringLiteral("<p style=\"%1\"%2>%3</p>\n").arg(style, align, html);
    }

    static QString blankLine()
    {
        return QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px;\">&nbsp;</p>\n");
    }

    // Rows of cells; an empty row list entry is a rule across the table.
    QString table(const QList<QStringList>& rows, const Scope& scope) const
    {
        qsizetype columns = 1;
        for (const QStringList& row : rows)
            columns = qMax(columns, row.size());
        QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">\n");
        for (const QStringList& row : rows) {
            html += QLatin1String("<tr>");
            if (row.isEmpty()) {
                html += QStringLiteral("<td colspan=\"%1\"><hr/></td>").arg(columns);
            } else {
                const bool sized = m_widths.size() == columns;
                for (qsizetype i = 0; i < row.size(); ++i) {
                    const Marks marks = readMarks(row.at(i));
                    const qsizetype span = i + 1 == row.size() ? columns - i : 1;
                    int width = 0;
                    for (qsizetype c = i; sized && c < i + span; ++c)
                        width += m_widths.at(c);
                    html +=
                        QStringLiteral("<td valign=\"top\"%1%2>%3</td>")
                            .arg((span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(span) : QString()) +
                                     (sized ? QStringLiteral(" width=\"%1%\"").arg(width) : QString()),
                                 marks.align.isEmpty() ? QString() : QStringLiteral(" align=\"%1\"").arg(marks.align),
                                 styledInline(marks, scope));
                }
            }
            html += QLatin1String("</tr>\n");
        }
        return html + QLatin1String("</table>\n");
    }

    // A block of lines: paragraphs, headings, rules, and rows of cells that make tables.
    QString block(const QList<TemplateLine>& lines, const Scope& scope) const
    {
        QString html;
        QList<QStringList> rows;
        auto flush = [&] {
            if (!rows.isEmpty())
                html += table(rows, scope);
            rows.clear();
        };
        for (const TemplateLine& line : lines) {
            const QString trimmed = line.text.trimmed();
            if (trimmed.isEmpty()) {
                flush();
                html += blankLine();
            } else if (isRule(trimmed)) {
                if (rows.isEmpty())
                    html += QStringLiteral("<hr/>\n");
                else
                    rows.append(QStringList());
            } else if (const QStringList cells = splitCells(trimmed); cells.size() > 1) {
                rows.append(cells);
            } else {
                flush();
                html += paragraph(trimmed, scope);
            }
        }
        flush();
        return html;
    }

private:
    double m_fontSize;
    QList<int> m_widths;
};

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

} // namespace

QString reportProblem(const QString& templatePath, const QString& why)
{
    return QStringLiteral("The report %1 cannot be printed.\n%2").arg(fileLabel(templatePath), why);
}

RenderResult renderReport(const QString& templatePath, const QString& databasePath, qint64 selectedRow)
{
    RenderResult result;
    const QFileInfo info(templatePath);
    if (templatePath.isEmpty() || !info.exists()) {
        result.error = QStringLiteral("The template file was not found.");
        return result;
    }
    QFile file(templatePath);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The template file cannot be read.");
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QString why;
    const auto parsed = parseReportTemplate(QString::fromUtf8(bytes), info.completeBaseName(), &why);
    if (!parsed) {
        result.error = why;
        return result;
    }
    const ReportTemplate& report = *parsed;

    ReadOnlyConnection connection;
    if (!connection.open(databasePath, &why)) {
        result.error = why;
        return result;
    }
    sqlite3* db = connection.handle();

    Statement headerStatement;
    if (!report.headerQuery.isEmpty() &&
        !prepareSelect(db, report.headerQuery, whereName(QStringLiteral("header query"), report.headerQueryLine),
                       &headerStatement, &why)) {
        result.error = why;
        return result;
    }
    const QString queryWhere = whereName(QStringLiteral("query"), report.queryLine);
    Statement query;
    if (!prepareSelect(db, report.query, queryWhere, &query, &why)) {
        result.error = why;
        return result;
    }
    const bool selecting = selectedRow != 0 && !report.selection.isEmpty();
    Statement selected;
    if (!report.selection.isEmpty()) {
        // The selection is checked even when no row is selected, so a broken one shows at once.
        const QString sql = QStringLiteral("SELECT * FROM (\n%1\n) WHERE %2").arg(query.text, report.selection);
        if (!prepareSelect(db, sql, whereName(QStringLiteral("selection"), report.selectionLine), &selected, &why)) {
            result.error = why;
            return result;
        }
        if (sqlite3_bind_parameter_index(selected.m_stmt, ":row") <= 0) {
            result.error = QStringLiteral("Line %1: the selection must use :row, the rowid of the selected record.")
                               .arg(report.selectionLine);
            return result;
        }
    }
    sqlite3_stmt* records = selecting ? selected.m_stmt : query.m_stmt;
    const QStringList recordNames = columnNames(records);
    const QStringList headerNames = headerStatement.m_stmt ? columnNames(headerStatement.m_stmt) : QStringList();

    Scope builtins;
    for (const QString& name : builtinNames())
        builtins.set(name, QString());
    Scope headerScope(&builtins);
    headerScope.set(headerNames, QStringList());
    Scope recordScope(&headerScope);
    recordScope.set(recordNames, QStringList());

    if (!checkBlock(report.header, headerScope, &why) || !checkBlock(report.footer, headerScope, &why) ||
        !checkBlock(report.detail, recordScope, &why) ||
        !checkFields(report.pageHeader, report.pageHeaderLine, headerScope, &why) ||
        !checkFields(report.group, report.groupLine, recordScope, &why)) {
        result.error = why;
        return result;
    }
    for (const TemplateColumn& column : report.columns) {
        if (!checkFields(column.heading, column.line, headerScope, &why) ||
            !checkFields(column.cell, column.line, recordScope, &why)) {
            result.error = why;
            return result;
        }
    }

    QList<QStringList> headerRows;
    if (headerStatement.m_stmt) {
        bindRow(headerStatement.m_stmt, selectedRow);
        if (!fetchAll(db, headerStatement.m_stmt, whereName(QStringLiteral("header query"), report.headerQueryLine),
                      &headerRows, &why, 1)) {
            result.error = why;
            return result;
        }
    }
    QList<QStringList> rows;
    bindRow(records, selectedRow);
    if (!fetchAll(db, records, queryWhere, &rows, &why)) {
        result.error = why;
        return result;
    }

    builtins.set(QStringLiteral("Today"), displayDate(storeDate(QDate::currentDate())));
    builtins.set(QStringLiteral("Count"), QString::number(rows.size()));
    builtins.set(QStringLiteral("Title"), report.title);
    headerScope.set(headerNames, headerRows.isEmpty() ? QStringList() : headerRows.constFirst());

    const HtmlWriter writer(report.fontSize, report.columnWidths);
    QString html = QStringLiteral("<html><body>\n");
    html += writer.block(report.header, headerScope);

    const QString pageBreak =
        QStringLiteral("<p style=\"page-break-before:always; margin-top:0px; margin-bottom:0px;\"></p>\n");
    if (rows.isEmpty()) {
        if (!report.emptyText.isEmpty())
            html += QStringLiteral("<p><i>%1</i></p>\n").arg(htmlText(report.emptyText));
    } else if (report.isList()) {
        const qsizetype columns = report.columns.size();
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                               "style=\"border-collapse:collapse; border-color:#808080;\">\n<thead><tr>");
        const bool sized = report.columnWidths.size() == columns;
        for (qsizetype c = 0; c < columns; ++c) {
            const TemplateColumn& column = report.columns.at(c);
            html += QStringLiteral("<th bgcolor=\"#d8d8d8\"%1 align=\"%2\">%3</th>")
                        .arg(sized ? QStringLiteral(" width=\"%1%\"").arg(report.columnWidths.at(c)) : QString(),
                             column.alignment == Qt::AlignRight     ? QStringLiteral("right")
                             : column.alignment == Qt::AlignHCenter ? QStringLiteral("center")
                                                                    : QStringLiteral("left"),
                             inlineHtml(column.heading, headerScope));
        }
        html += QLatin1String("</tr></thead>\n");
        QString group;
        int shade = 0;
        for (int r = 0; r < rows.size(); ++r) {
            recordScope.set(recordNames, rows.at(r));
            if (!report.group.isEmpty()) {
                const QString value = plainText(report.group, recordScope);
                if (r == 0 || value != group) {
                    group = value;
                    shade = 0;
                    html += QStringLiteral("<tr><td colspan=\"%1\" bgcolor=\"#ececec\" style=\"%2\">%3</td></tr>\n")
                                .arg(columns)
                                .arg(writer.headingStyle(3), inlineHtml(report.group, recordScope));
                }
            }
            html += shade++ % 2 ? QStringLiteral("<tr bgcolor=\"#f6f6f6\">") : QStringLiteral("<tr>");
            for (const TemplateColumn& column : report.columns) {
                const QString align = column.alignment == Qt::AlignRight     ? QStringLiteral(" align=\"right\"")
                                      : column.alignment == Qt::AlignHCenter ? QStringLiteral(" align=\"center\"")
                                                                             : QString();
                html += QStringLiteral("<td valign=\"top\"%1>%2</td>").arg(align, inlineHtml(column.cell, recordScope));
            }
            html += QLatin1String("</tr>\n");
        }
        html += QLatin1String("</table>\n");
    } else {
        QString group;
        for (int r = 0; r < rows.size(); ++r) {
            recordScope.set(recordNames, rows.at(r));
            if (r > 0 && report.pageBreakPerRecord)
                html += pageBreak;
            if (!report.group.isEmpty()) {
                const QString value = plainText(report.group, recordScope);
                if (r == 0 || value != group || report.pageBreakPerRecord) {
                    group = value;
                    html += writer.paragraph(QStringLiteral("## ") + report.group, recordScope);
                }
            }
            html += writer.block(report.detail, recordScope);
        }
    }
    html += writer.block(report.footer, headerScope);
    html += QLatin1String("</body></html>\n");

    auto document = std::make_unique<QTextDocument>();
    QFont font = QGuiApplication::font();
    font.setPointSizeF(report.fontSize);
    document->setDefaultFont(font);
    document->setDocumentMargin(0);
    document->setHtml(html);
    document->setMetaInformation(QTextDocument::DocumentTitle, report.title);

    result.ok = true;
    result.document = std::move(document);
    result.title = report.title;
    result.pageHeader = report.pageHeader.isEmpty() ? report.title : plainText(report.pageHeader, headerScope);
    result.orientation = report.orientation;
    result.records = int(rows.size());
    return result;
}

} // namespace quorvik
