#include "platform/reportlayout.h"

#include <algorithm>

namespace quorvik {

namespace {

constexpr qreal kFit = 0.5;           // dots of slack when text is compared with its box
constexpr qsizetype kLookAhead = 256; // characters looked at first when text may not fit its line
constexpr quint32 kBorder = 0xff808080;
constexpr qreal kLineHalf = kReportDpi / 400; // half the width of a drawn line

// About how many characters of text, from the start, fit in the width: the sum of their own widths.
qsizetype estimatedFit(QStringView text, quint8 style, qreal width, TextMeasure& measure)
{
    qreal sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        sum += measure.width(QString(text.at(i)), style);
        if (sum > width)
            return i;
    }
    return text.size();
}

// The number of characters of text, from the start, that fit in the width: at a blank if one fits, else
// whole characters (at least one on an empty line). atBlank tells which.
qsizetype fitPrefix(const QString& text, quint8 style, qreal width, bool lineEmpty, TextMeasure& measure, bool* atBlank)
{
    QList<qsizetype> blanks; // ends of words
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') && text.at(i - 1) != QLatin1Char(' '))
            blanks << i;
    }
    auto fits = [&](qsizetype n) { return measure.width(text.left(n), style) <= width + kFit; };
    // Widths grow with the prefix: the last blank that fits by bisection.
    qsizetype lo = 0, hi = blanks.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (fits(blanks.at(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0) {
        *atBlank = true;
        return blanks.at(lo - 1);
    }
    *atBlank = false;
    if (!lineEmpty)
        return 0;
    // A guess from the widths of the single characters, then a few steps to the exact count; bisection
    // only when the guess is far off (text whose shaping differs from its characters').
    qsizetype a = 1, b = text.size();
    const qsizetype guess = qBound<qsizetype>(1, estimatedFit(text, style, width, measure), text.size());
    if (fits(guess)) {
        a = guess;
        for (int step = 0; step < 4 && a < b; ++step) {
            if (!fits(a + 1)) {
                b = a;
                break;
            }
            ++a;
        }
    } else {
        b = guess - 1;
        for (int step = 0; step < 4 && a < b; ++step) {
            if (fits(b)) {
                a = b;
                break;
            }
            --b;
        }
    }
    while (a < b) {
        const qsizetype mid = (a + b + 1) / 2;
        if (fits(mid))
            a = mid;
        else
            b = mid - 1;
    }
    if (a < text.size() && a > 1 && text.at(a - 1).isHighSurrogate())
        --a;
    return a;
}

} // namespace

TextMeasure::TextMeasure(const ReportFonts& fonts, const std::atomic<bool>* cancel) : m_fonts(fonts), m_cancel(cancel)
{
}

QFontMetricsF& TextMeasure::metrics(quint8 style)
{
    auto& slot = m_metrics[style & 63];
    if (!slot)
        slot.emplace(m_fonts.font(style));
    return *slot;
}

qreal TextMeasure::width(const QString& text, quint8 style)
{
    auto& cache = m_widths[style & 63];
    if (text.size() <= 48) {
        const auto it = cache.constFind(text);
        if (it != cache.constEnd())
            return *it;
    }
    const qreal w = metrics(style).horizontalAdvance(text);
    m_measured += text.size();
    if (text.size() <= 48) {
        if (cache.size() > 50'000)
            cache.clear();
        cache.insert(text, w);
    }
    return w;
}

QList<LaidLine> layoutText(const RichText& text, qreal width, TextMeasure& measure)
{
    const quint8 base = TextStyle::level(text.heading) | (text.italic ? TextStyle::Italic : 0);
    QList<LaidLine> out;
    LaidLine line;
    qreal x = 0;
    auto endLine = [&](PageOp::Tail tail) {
        line.tail = tail;
        line.height = measure.lineHeight(base);
        line.ascent = measure.ascent(base);
        for (const LaidLine::Piece& piece : std::as_const(line.pieces)) {
            line.height = qMax(line.height, measure.lineHeight(piece.style));
            line.ascent = qMax(line.ascent, measure.ascent(piece.style));
        }
        const qreal spare = qMax<qreal>(0, width - x);
        const qreal shift = text.align & Qt::AlignRight ? spare : text.align & Qt::AlignHCenter ? spare / 2 : 0;
        for (LaidLine::Piece& piece : line.pieces)
            piece.x += shift;
        out << line;
        line = LaidLine();
        x = 0;
    };
    for (const QList<TextRun>& runs : text.lines) {
        for (const TextRun& run : runs) {
            const quint8 style = base | (run.bold ? TextStyle::Bold : 0);
            const QString& all = run.text;
            qsizetype pos = 0; // the rest of the run starts here
            auto skipBlanks = [&] {
                while (pos < all.size() && all.at(pos) == QLatin1Char(' '))
                    ++pos;
            };
            while (pos < all.size() && !measure.cancelled()) {
                // Only as much of the rest as can reach the end of the line is measured: a window that grows
                // until it is wider than the line, so a long word costs in proportion to its length.
                const qsizetype left = all.size() - pos;
                const qsizetype guess =
                    estimatedFit(QStringView(all).mid(pos, qMin(left, 4 * kLookAhead)), style, width - x, measure);
                qsizetype look = qMin(left, qMax<qsizetype>(16, guess + guess / 4 + 8));
                while (look < left && measure.width(all.mid(pos, look), style) <= width - x + kFit)
                    look = qMin(left, 2 * look);
                const QString rest = all.mid(pos, look);
                if (look == left) {
                    const qreal w = measure.width(rest, style);
                    if (x + w <= width + kFit) {
                        line.pieces.append({x, style, rest});
                        x += w;
                        break;
                    }
                }
                bool atBlank = false;
                const qsizetype n = fitPrefix(rest, style, width - x, line.pieces.isEmpty(), measure, &atBlank);
                if (n == 0) {
                    // Nothing of this run fits after what the line holds: it starts the next line.
                    const bool blank =
                        rest.startsWith(QLatin1Char(' ')) ||
                        (!line.pieces.isEmpty() && line.pieces.constLast().text.endsWith(QLatin1Char(' ')));
                    endLine(blank ? PageOp::Space : PageOp::None);
                    skipBlanks();
                    continue;
                }
                line.pieces.append({x, style, rest.left(n)});
                x += measure.width(rest.left(n), style);
                pos += n;
                if (atBlank)
                    skipBlanks();
                endLine(atBlank ? PageOp::Space : PageOp::None);
            }
        }
        endLine(PageOp::NewLine);
    }
    return out;
}

qreal LayoutRow::height() const
{
    if (kind != Cells)
        return kind == PageBreak ? 0 : space;
    qreal tallest = 0;
    for (const LayoutCell& cell : cells) {
        qreal h = 0;
        for (const LaidLine& line : cell.lines)
            h += line.height;
        tallest = qMax(tallest, h);
    }
    return tallest + 2 * padding;
}

Paginator::Paginator(ReportDocument& document, qreal width, qreal height)
    : m_document(document), m_width(width), m_height(height)
{
}

void Paginator::add(const LayoutRow& row)
{
    if (row.kind == LayoutRow::PageBreak) {
        for (const LayoutRow& pending : std::exchange(m_pending, {}))
            place(pending);
        if (m_content)
            newPage();
        return;
    }
    if (row.keepWithNext) {
        m_pending << row;
        return;
    }
    if (!m_pending.isEmpty()) {
        qreal together = 0;
        for (const LayoutRow& pending : std::as_const(m_pending))
            together += pending.height();
        together += qMin(row.height(), m_height / 4);
        if (m_content && m_y + together > m_height + kFit)
            newPage();
        for (const LayoutRow& pending : std::exchange(m_pending, {}))
            place(pending);
    }
    place(row);
}

void Paginator::place(const LayoutRow& row)
{
    if (row.kind == LayoutRow::Space && !m_content)
        return; // no blank space at the top of a page
    const qreal h = row.height();
    if (m_y + h <= m_height + kFit) {
        put(row);
        return;
    }
    const qreal repeated = m_repeat ? m_repeat->height() : 0;
    if (m_content && (h <= m_height - repeated + kFit || row.kind != LayoutRow::Cells)) {
        newPage();
        if (row.kind != LayoutRow::Space)
            place(row);
        return;
    }
    // Taller than a page: it goes on over as many pages as it needs, line by line.
    LayoutRow rest = row;
    for (;;) {
        auto [first, next] = split(rest, m_height - m_y);
        if (first.height() <= 2 * first.padding) {
            if (m_content) {
                newPage();
                continue;
            }
            put(rest); // not one line fits on an empty page: it is drawn as it is
            return;
        }
        put(first);
        if (next.height() <= 2 * next.padding)
            return;
        newPage();
        rest = next;
        if (m_y + rest.height() <= m_height + kFit) {
            put(rest);
            return;
        }
    }
}

std::pair<LayoutRow, LayoutRow> Paginator::split(const LayoutRow& row, qreal height)
{
    LayoutRow first = row, rest = row;
    for (qsizetype c = 0; c < row.cells.size(); ++c) {
        const QList<LaidLine>& lines = row.cells.at(c).lines;
        qreal used = 2 * row.padding;
        qsizetype n = 0;
        while (n < lines.size() && used + lines.at(n).height <= height + kFit)
            used += lines.at(n++).height;
        first.cells[c].lines = lines.mid(0, n);
        rest.cells[c].lines = lines.mid(n);
    }
    return {first, rest};
}

void Paginator::put(const LayoutRow& row, bool content)
{
    const qreal h = row.height();
    if (row.kind == LayoutRow::Rule) {
        const qint32 y = qRound(m_y + h / 2);
        m_ops.append({PageOp::Line, 0, PageOp::None, kBorder, 0, y, qRound(m_width), y, {}});
    } else if (row.kind == LayoutRow::Cells && !row.cells.isEmpty()) {
        const qreal left = row.cells.constFirst().x;
        const qreal right = row.cells.constLast().x + row.cells.constLast().width;
        if (row.fill)
            m_ops.append({PageOp::Fill,
                          0,
                          PageOp::None,
                          row.fill,
                          qRound(left),
                          qRound(m_y + kLineHalf),
                          qRound(right - left),
                          qRound(h - 2 * kLineHalf),
                          {}});
        if (row.borders) {
            // A grid: the line above only where no bordered row is above, then the line below and the sides.
            const qint32 y0 = qRound(m_y), y1 = qRound(m_y + h);
            if (!m_bordered)
                m_ops.append({PageOp::Line, 0, PageOp::None, kBorder, qRound(left), y0, qRound(right), y0, {}});
            m_ops.append({PageOp::Line, 0, PageOp::None, kBorder, qRound(left), y1, qRound(right), y1, {}});
            for (const LayoutCell& cell : row.cells)
                m_ops.append({PageOp::Line, 0, PageOp::None, kBorder, qRound(cell.x), y0, qRound(cell.x), y1, {}});
            m_ops.append({PageOp::Line, 0, PageOp::None, kBorder, qRound(right), y0, qRound(right), y1, {}});
        }
        for (const LayoutCell& cell : row.cells) {
            qreal y = m_y + row.padding;
            for (const LaidLine& line : cell.lines) {
                for (qsizetype p = 0; p < line.pieces.size(); ++p) {
                    const LaidLine::Piece& piece = line.pieces.at(p);
                    m_ops.append({PageOp::Text, piece.style, p + 1 == line.pieces.size() ? line.tail : PageOp::None,
                                  0xff000000, qRound(cell.x + row.padding + piece.x), qRound(y + line.ascent), 0, 0,
                                  piece.text});
                }
                y += line.height;
            }
        }
    }
    m_y += h;
    m_bordered = row.kind == LayoutRow::Cells && row.borders;
    if (content)
        m_content = true;
}

void Paginator::newPage()
{
    m_ok = m_document.appendPage(m_ops) && m_ok;
    ++m_pages;
    m_ops.clear();
    m_y = 0;
    m_content = false;
    m_bordered = false;
    if (m_repeat)
        put(*m_repeat, false);
}

bool Paginator::finish()
{
    for (const LayoutRow& pending : std::exchange(m_pending, {}))
        place(pending);
    if (m_content || m_pages == 0) {
        m_ok = m_document.appendPage(m_ops) && m_ok;
        ++m_pages;
        m_ops.clear();
    }
    return m_ok;
}

} // namespace quorvik
