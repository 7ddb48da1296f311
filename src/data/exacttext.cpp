#include "data/exacttext.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace quorvik {

namespace {

constexpr QChar kParagraph(0x2029);

QTextDocument* documentOf(const QWidget* box)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->document();
    if (const auto* rich = qobject_cast<const QTextEdit*>(box))
        return rich->document();
    return nullptr;
}

// The document's characters without the paragraph break that always ends it.
QString documentText(const QTextDocument* document)
{
    return document->toRawText();
}

} // namespace

ExactText::ExactText(QTextDocument* document, QObject* parent) : QObject(parent), m_document(document)
{
    setObjectName(QStringLiteral("exactText"));
    connect(document, &QTextDocument::contentsChange, this, &ExactText::changed);
    rebuild();
}

ExactText* ExactText::follow(QWidget* box)
{
    if (auto* existing = box->findChild<ExactText*>(QStringLiteral("exactText"), Qt::FindDirectChildrenOnly))
        return existing;
    QTextDocument* document = documentOf(box);
    return document ? new ExactText(document, box) : nullptr;
}

QString ExactText::text(const QWidget* box)
{
    if (const auto* exact = box->findChild<ExactText*>(QStringLiteral("exactText"), Qt::FindDirectChildrenOnly))
        return exact->value();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(box))
        return rich->toPlainText();
    return {};
}

void ExactText::setText(QWidget* box, const QString& text)
{
    ExactText* exact = follow(box);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(box))
        rich->setPlainText(text);
    if (exact)
        exact->reset(text);
}

void ExactText::reset(const QString& text)
{
    m_newline = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // Match the text with the document: a paragraph break there stands for CR LF, CR, LF or U+2029 here;
    // every other character is the same on both sides.
    const QString shown = documentText(m_document);
    std::vector<qsizetype> start;
    start.reserve(size_t(shown.size()) + 1);
    qsizetype i = 0;
    for (const QChar c : shown) {
        if (i >= text.size()) {
            rebuild();
            return;
        }
        start.push_back(i);
        const QChar t = text.at(i);
        if (c == kParagraph && (t == QLatin1Char('\r') || t == QLatin1Char('\n') || t == kParagraph)) {
            i += t == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
        } else if (c == t) {
            ++i;
        } else {
            rebuild();
            return;
        }
    }
    if (i != text.size()) {
        rebuild();
        return;
    }
    start.push_back(i);
    m_value = text;
    m_start = std::move(start);
}

void ExactText::rebuild()
{
    const QString shown = documentText(m_document);
    m_value.clear();
    m_start.clear();
    m_start.reserve(size_t(shown.size()) + 1);
    for (const QChar c : shown) {
        m_start.push_back(m_value.size());
        if (c == kParagraph)
            m_value += m_newline;
        else
            m_value += c;
    }
    m_start.push_back(m_value.size());
}

void ExactText::changed(int position, int removed, int added)
{
    // The counts the document reports can take in the paragraph break that ends it; what changed is
    // found from the lengths before and after.
    const qsizetype before = qsizetype(m_start.size()) - 1;
    const qsizetype after = m_document->characterCount() - 1;
    if (position < 0 || position > before) {
        rebuild();
        return;
    }
    const qsizetype gone = qMin<qsizetype>(removed, before - position);
    const qsizetype come = after - before + gone;
    if (come < 0 || come > added + 1 || position + come > after) {
        rebuild();
        return;
    }
    // A few characters typed are read one by one; a large insertion from the document's text at once.
    const QString shown = come > 64 ? documentText(m_document) : QString();
    auto at = [&](qsizetype k) { return shown.isEmpty() ? m_document->characterAt(int(k)) : shown.at(k); };
    QString inserted;
    std::vector<qsizetype> starts;
    starts.reserve(size_t(come));
    const qsizetype from = m_start[size_t(position)];
    for (qsizetype k = 0; k < come; ++k) {
        starts.push_back(from + inserted.size());
        const QChar c = at(position + k);
        if (c == kParagraph)
            inserted += m_newline;
        else
            inserted += c;
    }
    const qsizetype to = m_start[size_t(position + gone)];
    const qsizetype shift = inserted.size() - (to - from);
    m_value.replace(from, to - from, inserted);
    m_start.erase(m_start.begin() + position, m_start.begin() + position + gone);
    m_start.insert(m_start.begin() + position, starts.begin(), starts.end());
    for (size_t k = size_t(position + come); k < m_start.size(); ++k)
        m_start[k] += shift;
    // Both sides must still agree on their lengths; if not, the document is taken as it is.
    if (qsizetype(m_start.size()) != after + 1 || m_start.back() != m_value.size())
        rebuild();
}

QString ExactText::value() const
{
    // The text must stand for what the document shows; should they ever part, the document wins.
    const QString shown = documentText(m_document);
    QString expected;
    expected.reserve(m_value.size());
    for (qsizetype i = 0; i < m_value.size(); ++i) {
        const QChar c = m_value.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == kParagraph) {
            expected += kParagraph;
            if (c == QLatin1Char('\r') && i + 1 < m_value.size() && m_value.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            expected += c;
        }
    }
    if (expected == shown)
        return m_value;
    QString text = shown;
    text.replace(kParagraph, m_newline);
    return text;
}

} // namespace quorvik
