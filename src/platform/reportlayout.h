#pragma once

#include "platform/reportdocument.h"

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <optional>

namespace quorvik {

// A run of text in one weight.
struct TextRun
{
    QString text;
    bool bold = false;
};

// Text with its own lines (each a list of runs), alignment, heading level and slant.
struct RichText
{
    QList<QList<TextRun>> lines;
    Qt::Alignment align = Qt::AlignLeft;
    int heading = 0;
    bool italic = false;
};

// Widths and heights of text in dots; made and used on one thread.
class TextMeasure final
{
public:
    explicit TextMeasure(const ReportFonts& fonts, const std::atomic<bool>* cancel = nullptr);
    // The run was cancelled: text is laid out no further.
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    qreal width(const QString& text, quint8 style);
    qreal lineHeight(quint8 style) { return metrics(style).lineSpacing(); }
    qreal ascent(quint8 style) { return metrics(style).ascent(); }
    qreal em(quint8 style) { return metrics(style).height(); }
    // Characters measured so far (not counting those found in the cache): the work of a layout.
    qint64 measuredChars() const { return m_measured; }

private:
    QFontMetricsF& metrics(quint8 style);

    ReportFonts m_fonts;
    const std::atomic<bool>* m_cancel;
    qint64 m_measured = 0;
    std::array<std::optional<QFontMetricsF>, 64> m_metrics;
    std::array<QHash<QString, qreal>, 64> m_widths;
};

// One line of text placed in its box: the pieces to draw (x from the box's left) and its height.
struct LaidLine
{
    struct Piece
    {
        qreal x = 0;
        quint8 style = 0;
        QString text;
    };
    QList<Piece> pieces;
    qreal height = 0;
    qreal ascent = 0;
    PageOp::Tail tail = PageOp::NewLine;
};

// Breaks text into lines that fit the width, at blanks where it can, in time linear in the text's length.
QList<LaidLine> layoutText(const RichText& text, qreal width, TextMeasure& measure);

// A band across the body: cells side by side (a paragraph is one cell without padding), a rule, a blank
// space or a page break.
struct LayoutCell
{
    qreal x = 0;
    qreal width = 0;
    QList<LaidLine> lines;
};

struct LayoutRow
{
    enum Kind { Cells, Rule, Space, PageBreak } kind = Cells;
    QList<LayoutCell> cells;
    qreal padding = 0;
    bool borders = false;
    quint32 fill = 0; // 0: none
    qreal space = 0;  // the height of a space or a rule
    bool keepWithNext = false;

    qreal height() const;
};

// Places rows on pages and hands each full page to the document.
class Paginator final
{
public:
    Paginator(ReportDocument& document, qreal width, qreal height);

    // A row repeated at the top of every page from the next one on, while set (a list's headings).
    void setRepeatedRow(const std::optional<LayoutRow>& row) { m_repeat = row; }
    void add(const LayoutRow& row);
    // Hands the last page over; false when the document could not keep a page.
    bool finish();
    bool ok() const { return m_ok; }
    int pages() const { return m_pages; }
    qreal width() const { return m_width; }

private:
    void place(const LayoutRow& row);
    void put(const LayoutRow& row, bool content = true);
    void newPage();
    static std::pair<LayoutRow, LayoutRow> split(const LayoutRow& row, qreal height);

    ReportDocument& m_document;
    qreal m_width;
    qreal m_height;
    qreal m_y = 0;
    bool m_content = false;  // the page holds more than its repeated row
    bool m_bordered = false; // the last row drawn has borders
    bool m_ok = true;
    int m_pages = 0;
    QList<PageOp> m_ops;
    QList<LayoutRow> m_pending; // rows kept with the next one
    std::optional<LayoutRow> m_repeat;
};

} // namespace quorvik
