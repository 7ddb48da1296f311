/*
 * Splits one HTML help file into topics and judges whether each topic can be laid out in
 * reasonable time. load reads the file within a byte bound and passes the text to fromHtml, which
 * removes comments, keeps the first style block and cuts the body at each anchor named "contents"
 * or by digits. topicPage wraps one topic with that style and keeps the wording for the user's
 * decimal sign. topicProblem scans a topic's tags with shapeOf and refuses it by size, nesting
 * depth or element count. load treats a file with no topics as an error, so a file it returns
 * holds at least one topic.
 */
#include "platform/helpfile.h"

#include "platform/boundedread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace quorvik {

namespace {

QString fileLabel(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

bool isTopicName(const QString& name)
{
    // Only "contents" or a run of ASCII digits names a topic: "400" passes, while "4a" or "-1"
    // does not, so such anchors stay inside the topic they fall in.
    if (name == HelpFile::contentsTopic())
        return true;
    static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
    return number.match(name).hasMatch();
}

// The wording for the user's decimal sign: <span class="decimal-sign"> shows the sign itself; of the
// <span class="decimal-period"> and <span class="decimal-other"> texts only the one for the sign stays.
QString forDecimalSign(QString html, const QLocale& locale)
{
    // The sign span must hold no tags, while the period and other spans match lazily, across
    // lines, up to the first "</span>" that follows.
    static const QRegularExpression sign(QStringLiteral("<span\\s+class\\s*=\\s*\"decimal-sign\"\\s*>[^<]*</span>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression period(QStringLiteral("<span\\s+class\\s*=\\s*\"decimal-period\"\\s*>.*?</span>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression other(QStringLiteral("<span\\s+class\\s*=\\s*\"decimal-other\"\\s*>.*?</span>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // With "," as the sign, every decimal-sign span becomes "," and the decimal-period spans are
    // removed, leaving the decimal-other text; with "." the decimal-other spans go instead.
    const QString point = locale.decimalPoint();
    html.replace(sign, point.toHtmlEscaped());
    html.remove(point == QLatin1String(".") ? other : period);
    return html;
}

// The elements that hold blocks of their own and can be nested one in another.
bool isNesting(QStringView tag)
{
    static const QStringList tags = {QStringLiteral("table"), QStringLiteral("ul"),         QStringLiteral("ol"),
                                     QStringLiteral("dl"),    QStringLiteral("blockquote"), QStringLiteral("div"),
                                     QStringLiteral("dir"),   QStringLiteral("menu"),       QStringLiteral("center")};
    for (const QString& name : tags) {
        if (tag.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Counts from one pass over a topic: all opening tags, the deepest stack of open nesting elements,
// and the most tables open at once.
struct Shape
{
    int elements = 0;
    int nesting = 0;
    int tableNesting = 0;
};

// Reads the tags of a page in one pass, as the document's parser nests them: a closing tag closes every
// element opened since its own; one that closes nothing open is ignored.
Shape shapeOf(const QString& html)
{
    Shape shape;
    QList<QString> open;
    int tables = 0;
    const qsizetype size = html.size();
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        ++i;
        // A "<" as the very last character gives an empty name, and that tag is skipped below.
        const bool closing = i < size && html.at(i) == QLatin1Char('/');
        if (closing)
            ++i;
        const qsizetype nameStart = i;
        // The name is the run of letters and digits after "<" or "</". "<!DOCTYPE" or "<!--" gives
        // an empty name; such a tag is still read to its ">" and then skipped.
        while (i < size && (html.at(i).isLetterOrNumber()))
            ++i;
        const QStringView name = QStringView(html).mid(nameStart, i - nameStart);
        // The rest of the tag, quoted attribute values included.
        QChar quote;
        // Quotes are tracked so that a ">" inside an attribute value does not end the tag. If no
        // ">" follows, i reaches the end and the outer search stops.
        while (i < size) {
            const QChar c = html.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++i;
        }
        if (name.isEmpty())
            continue;
        // Each opening tag counts as an element, but only nesting tags go onto the open stack, so
        // void tags such as <br> never deepen it.
        if (!closing) {
            ++shape.elements;
            if (isNesting(name)) {
                open.append(name.toString().toLower());
                if (open.constLast() == QLatin1String("table"))
                    ++tables;
                shape.nesting = qMax(shape.nesting, int(open.size()));
                shape.tableNesting = qMax(shape.tableNesting, tables);
            }
        } else if (isNesting(name)) {
            const QString tag = name.toString().toLower();
            // A closing tag pops back through the last open element of its own name, dropping any
            // left unclosed inside it. With no match, at is -1 and nothing changes. With open
            // [table, ul, div], "</table>" empties the stack and lowers tables by one.
            const qsizetype at = open.lastIndexOf(tag);
            for (qsizetype k = open.size() - 1; at >= 0 && k >= at; --k) {
                if (open.at(k) == QLatin1String("table"))
                    --tables;
                open.removeLast();
            }
        }
    }
    return shape;
}

} // namespace

QString HelpFile::topicProblem(const QString& topic) const
{
    const auto it = m_topics.constFind(topic);
    // An unknown topic reports no problem; open in the help dialog checks hasTopic before asking.
    if (it == m_topics.constEnd())
        return {};
    const QString what = topic == contentsTopic() ? QStringLiteral("The contents page of the help file")
                                                  : QStringLiteral("The help topic %1").arg(topic);
    // The length check comes before shapeOf, so an oversized topic is never scanned. The later
    // checks run as table depth, then nesting, then elements, and only the first that fails is
    // reported.
    if (it->size() > kMaxTopicChars)
        return QStringLiteral("%1 is larger than %2 characters; it is not shown.").arg(what).arg(kMaxTopicChars);
    const Shape shape = shapeOf(*it);
    if (shape.tableNesting > kMaxTableNesting)
        return QStringLiteral("%1 has tables nested more than %2 deep; it is not shown.")
            .arg(what)
            .arg(kMaxTableNesting);
    if (shape.nesting > kMaxNesting)
        return QStringLiteral("%1 has lists, tables or quotes nested more than %2 deep; it is not shown.")
            .arg(what)
            .arg(kMaxNesting);
    if (shape.elements > kMaxElements)
        return QStringLiteral("%1 holds more than %2 elements; it is not shown.").arg(what).arg(kMaxElements);
    return {};
}

std::optional<HelpFile> HelpFile::load(const QString& path, QString* error)
{
    QByteArray bytes;
    // readRegularFile reads at most kMaxFileBytes; each refusal becomes its own sentence naming
    // the file by its absolute native path.
    switch (readRegularFile(path, kMaxFileBytes, &bytes)) {
    case ReadRefusal::None:
        break;
    case ReadRefusal::Missing:
        *error = QStringLiteral("The help file %1 was not found.").arg(fileLabel(path));
        return std::nullopt;
    case ReadRefusal::TooLarge:
        *error = QStringLiteral("The help file %1 is larger than %2 MB; it is no help file.")
                     .arg(fileLabel(path))
                     .arg(kMaxFileBytes >> 20);
        return std::nullopt;
    case ReadRefusal::NotAFile:
    case ReadRefusal::Unreadable:
        *error = QStringLiteral("The help file %1 cannot be read.").arg(fileLabel(path));
        return std::nullopt;
    }
    // The bytes are decoded as UTF-8 whatever encoding the page declares.
    HelpFile help = fromHtml(QString::fromUtf8(bytes));
    if (help.m_order.isEmpty()) {
        *error = QStringLiteral("The help file %1 holds no help topics.").arg(fileLabel(path));
        return std::nullopt;
    }
    // The folder is set only here, so a HelpFile built by fromHtml alone has an empty folder, and
    // the help browser then resolves no pictures or style sheets for it.
    help.m_folder = QFileInfo(path).absolutePath();
    return help;
}

HelpFile HelpFile::fromHtml(const QString& source)
{
    HelpFile help;
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString html = source;
    // Comments are removed first, so anchors, style blocks or body tags inside them are never
    // seen.
    html.remove(comment);
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    // Only the first style block is kept; topicPage puts it in the head of every topic page.
    if (const auto match = style.match(html); match.hasMatch())
        help.m_style = match.captured(0);

    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*\\bname\\s*=\\s*\"([^\"]*)\"[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyEnd(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyStart(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Without "</body>" topics run to the end of the text; without "<body>" anchors are sought
    // from the start.
    qsizetype end = html.indexOf(bodyEnd);
    if (end < 0)
        end = html.size();
    const auto body = bodyStart.match(html);
    const qsizetype begin = body.hasMatch() ? body.capturedEnd() : 0;

    QList<QPair<QString, qsizetype>> starts;
    // Each kept anchor records where its "<a" begins, so a topic's text starts with its own anchor
    // tag. Anchors found after the body's end are dropped.
    auto it = anchor.globalMatch(html, begin);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedStart() < end && isTopicName(match.captured(1)))
            starts.append({match.captured(1), match.capturedStart()});
    }
    for (int i = 0; i < starts.size(); ++i) {
        const QString& name = starts.at(i).first;
        // A repeated name keeps its first text, but the duplicate's start still ends the topic
        // before it. With anchors 10, 20, 10, 30, topic 10 runs to 20 and topic 20 runs to the
        // second 10, and the text from there to 30 belongs to no topic.
        if (help.m_topics.contains(name))
            continue;
        const qsizetype from = starts.at(i).second;
        const qsizetype to = i + 1 < starts.size() ? starts.at(i + 1).second : end;
        help.m_topics.insert(name, html.mid(from, to - from));
        help.m_order.append(name);
    }
    return help;
}

QString HelpFile::topicPage(const QString& topic) const
{
    const auto it = m_topics.constFind(topic);
    if (it == m_topics.constEnd())
        return {};
    // QLocale() is the current default locale, read on each call, so a page follows the locale in
    // force when it is built.
    return QStringLiteral("<html><head>%1</head><body>%2</body></html>").arg(m_style, forDecimalSign(*it, QLocale()));
}

QString HelpFile::topicTitle(const QString& topic) const
{
    // Only h1 to h3 count, and the first such heading in the topic wins. Its markup becomes plain
    // text with the whitespace collapsed, so "<h2>Printing <b>pictures</b></h2>" gives "Printing
    // pictures". An unknown topic gives an empty title.
    static const QRegularExpression heading(QStringLiteral("<h[1-3][^>]*>(.*?)</h[1-3]>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const auto match = heading.match(m_topics.value(topic));
    if (!match.hasMatch())
        return {};
    return QTextDocumentFragment::fromHtml(match.captured(1)).toPlainText().simplified();
}

} // namespace quorvik
