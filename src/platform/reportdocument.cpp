/*
 * Keeps a laid-out report as one serialized list of drawing ops per page in a temporary file, or
 * in memory when none can be made, indexed by each page's offset and size. One mutex guards the
 * store and all progress fields, so the layout thread can append pages and report progress while
 * the preview reads, draws and waits; finish() sets the end state and wakes every waiter. Drawing
 * a page decodes only that page, draws its ops shifted to the body and then adds the header, a
 * rule and the page number.
 */
#include "platform/reportdocument.h"

#include <QBuffer>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryFile>
#include <QVarLengthArray>

#include <array>
#include <optional>

namespace quorvik {

namespace {

// Indexed by the heading level (0 to 3) taken from bits 2 and 3 of a style.
constexpr qreal kHeadingScale[] = {1.0, 1.7, 1.3, 1.1};

// Twice the small font's line height: room for the header line above the body and the page number
// below it.
qreal bandHeight(const ReportFonts& fonts)
{
    return QFontMetricsF(fonts.font(TextStyle::Small)).height() * 2;
}

// Each op is kind, style, tail, colour, x and y, then UTF-8 text for text ops or w and h for the
// others; decode must read the same fields in the same order.
QByteArray encode(const QList<PageOp>& ops)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(ops.size());
    for (const PageOp& op : ops) {
        out << quint8(op.kind) << op.style << quint8(op.tail) << op.color << op.x << op.y;
        if (op.kind == PageOp::Text)
            out << op.text.toUtf8();
        else
            out << op.w << op.h;
    }
    return bytes;
}

QList<PageOp> decode(const QByteArray& bytes)
{
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    QList<PageOp> ops;
    ops.reserve(qMax(0, count));
    QByteArray utf8;
    // A stream error ends the loop, so truncated bytes give fewer ops rather than garbage; a
    // negative count gives none.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        PageOp op;
        quint8 kind = 0, tail = 0;
        in >> kind >> op.style >> tail >> op.color >> op.x >> op.y;
        op.kind = PageOp::Kind(kind);
        op.tail = PageOp::Tail(tail);
        if (op.kind == PageOp::Text) {
            in >> utf8;
            op.text = QString::fromUtf8(utf8);
        } else {
            in >> op.w >> op.h;
        }
        ops << op;
    }
    return ops;
}

} // namespace

QFont ReportFonts::font(quint8 style) const
{
    QFont f(family);
    // Example: level(2) | Bold is 9, so level is 2 and at 10 points the size is 13 points, 13 *
    // 1200 / 72 = 216.7, rounded to 217 pixels.
    const int level = (style >> 2) & 3;
    // Small is both bits 4 and 5; its text is 80 percent of the size but never under 6 points.
    const qreal points =
        (style & TextStyle::Small) == TextStyle::Small ? qMax(6.0, pointSize * 0.8) : pointSize * kHeadingScale[level];
    f.setPixelSize(qMax(1, qRound(points * kReportDpi / 72)));
    // Any heading level makes the font bold, but small text is bold only when asked.
    f.setBold((style & TextStyle::Bold) || ((style & TextStyle::Small) != TextStyle::Small && level > 0));
    f.setItalic(style & TextStyle::Italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

ReportDocument::ReportDocument(const QString& title, const QPageLayout& layout, const ReportFonts& fonts)
    : m_title(title), m_layout(layout), m_fonts(fonts)
{
    auto file = std::make_unique<QTemporaryFile>();
    if (file->open())
        m_store = std::move(file);
    else {
        // No temporary folder to write to: the pages stay in memory.
        m_store = std::make_unique<QBuffer>();
        m_store->open(QIODevice::ReadWrite);
    }
}

ReportDocument::~ReportDocument() = default;

QRectF ReportDocument::paintRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(m_layout.paintRectPixels(int(kReportDpi)).size()));
}

QRectF ReportDocument::bodyRect() const
{
    const QRectF paper = paintRect();
    const qreal band = bandHeight(m_fonts);
    // The body lies between the two bands but keeps at least half the page, so very large fonts on
    // a small page still leave room.
    return QRectF(0, band, paper.width(), qMax(paper.height() - 2 * band, paper.height() / 2));
}

QString ReportDocument::pageHeader() const
{
    QMutexLocker lock(&m_mutex);
    return m_pageHeader;
}

void ReportDocument::setPageHeader(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_pageHeader = text;
}

bool ReportDocument::appendPage(const QList<PageOp>& ops)
{
    // Encoding happens before the lock, so readers are held only for the write.
    const QByteArray bytes = encode(ops);
    QMutexLocker lock(&m_mutex);
    // Seeks every time because page() moves the same device's position when it reads.
    if (!m_store->seek(m_end) || m_store->write(bytes) != bytes.size())
        return false;
    m_pages.append({m_end, qint32(bytes.size())});
    m_end += bytes.size();
    return true;
}

void ReportDocument::setProgress(qint64 rowsRead)
{
    QMutexLocker lock(&m_mutex);
    m_rowsRead = rowsRead;
}

void ReportDocument::setRowsExpected(qint64 rows)
{
    QMutexLocker lock(&m_mutex);
    m_rowsExpected = rows;
}

void ReportDocument::finish(State state, const QString& error, int records)
{
    QMutexLocker lock(&m_mutex);
    m_state = state;
    m_error = error;
    m_records = records;
    // Releases every thread blocked in waitForFinished().
    m_done.wakeAll();
}

int ReportDocument::pageCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pages.size());
}

ReportDocument::State ReportDocument::state() const
{
    QMutexLocker lock(&m_mutex);
    return m_state;
}

QString ReportDocument::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

int ReportDocument::records() const
{
    QMutexLocker lock(&m_mutex);
    return m_records;
}

qint64 ReportDocument::rowsRead() const
{
    QMutexLocker lock(&m_mutex);
    return m_rowsRead;
}

qint64 ReportDocument::rowsExpected() const
{
    QMutexLocker lock(&m_mutex);
    return m_rowsExpected;
}

bool ReportDocument::waitForFinished(int msecs) const
{
    QMutexLocker lock(&m_mutex);
    // A negative msecs waits with no deadline.
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
    while (m_state == State::Running) {
        // On timeout the state is checked once more, since finish() may have run just then.
        if (!m_done.wait(&m_mutex, deadline))
            return m_state != State::Running;
    }
    return true;
}

QList<PageOp> ReportDocument::page(int index) const
{
    QByteArray bytes;
    {
        QMutexLocker lock(&m_mutex);
        if (index < 0 || index >= m_pages.size())
            return {};
        const auto [offset, size] = m_pages.at(index);
        // The seek and read stay under the lock because they share the one device position with
        // appendPage().
        if (!m_store->seek(offset))
            return {};
        bytes = m_store->read(size);
    }
    // Decoding runs outside the lock.
    return decode(bytes);
}

void ReportDocument::drawOps(QPainter& painter, const QList<PageOp>& ops, const ReportFonts& fonts)
{
    // No style is -1, so the first text op always sets a font.
    int style = -1;
    // Only the low six bits of a style affect the font, so 64 slots cover every style.
    std::array<std::optional<QFont>, 64> cache;
    // Lines of one colour are drawn together: far cheaper on a PDF than one by one.
    QVarLengthArray<QLineF, 64> lines;
    quint32 lineColor = 0;
    auto flushLines = [&] {
        if (lines.isEmpty())
            return;
        // Pen width 1200 / 200 = 6 dots, 1/200 inch.
        painter.setPen(QPen(QColor::fromRgba(lineColor), kReportDpi / 200));
        painter.drawLines(lines.constData(), int(lines.size()));
        painter.setPen(QColor(Qt::black));
        lines.clear();
    };
    painter.setPen(QColor(Qt::black));
    for (const PageOp& op : ops) {
        if (op.kind == PageOp::Line) {
            // A colour change flushes the batch so far, so lines keep their drawing order relative
            // to each other.
            if (op.color != lineColor)
                flushLines();
            lineColor = op.color;
            lines.append(QLineF(op.x, op.y, op.w, op.h));
            continue;
        }
        // Flushed before any fill or text, so those are painted over the lines that came before
        // them.
        flushLines();
        if (op.kind == PageOp::Fill) {
            painter.fillRect(QRectF(op.x, op.y, op.w, op.h), QColor::fromRgba(op.color));
            continue;
        }
        if (op.style != style) {
            style = op.style;
            auto& font = cache[style & 63];
            if (!font)
                font = fonts.font(op.style);
            painter.setFont(*font);
        }
        painter.drawText(QPointF(op.x, op.y), op.text);
    }
    flushLines();
}

void ReportDocument::drawPage(QPainter& painter, int index) const
{
    const QList<PageOp> ops = page(index);
    const QRectF paper = paintRect();
    const QRectF body = bodyRect();
    QString header;
    QString number;
    {
        QMutexLocker lock(&m_mutex);
        header = m_pageHeader;
        // While the layout runs the total is not known, so only the page's own number is shown.
        number = m_state == State::Running ? QStringLiteral("Page %1").arg(index + 1)
                                           : QStringLiteral("Page %1 of %2").arg(index + 1).arg(m_pages.size());
    }
    painter.save();
    // Page ops are in dots from the body's top left, so the origin moves there and is put back for
    // the header and number.
    painter.translate(body.topLeft());
    drawOps(painter, ops, m_fonts);
    painter.restore();

    const QFont small = m_fonts.font(TextStyle::Small);
    const qreal line = QFontMetricsF(small).height();
    painter.setFont(small);
    painter.setPen(QPen(Qt::black, kReportDpi / 200));
    painter.drawText(QRectF(0, 0, paper.width(), line), Qt::AlignLeft | Qt::AlignVCenter, header);
    painter.drawLine(QPointF(0, line * 1.3), QPointF(paper.width(), line * 1.3));
    // The page number is centred in the last line of the paint rect.
    painter.drawText(QRectF(0, paper.height() - line, paper.width(), line), Qt::AlignHCenter | Qt::AlignVCenter,
                     number);
}

QString ReportDocument::pageText(int index) const
{
    QString text;
    // Only text ops give text; each one's tail adds the blank or line break that followed it.
    for (const PageOp& op : page(index)) {
        if (op.kind != PageOp::Text)
            continue;
        text += op.text;
        if (op.tail == PageOp::Space)
            text += QLatin1Char(' ');
        else if (op.tail == PageOp::NewLine)
            text += QLatin1Char('\n');
    }
    return text;
}

QString ReportDocument::toPlainText() const
{
    // Waits so that every page is present before counting them.
    waitForFinished();
    QString text;
    const int pages = pageCount();
    for (int i = 0; i < pages; ++i)
        text += pageText(i);
    return text;
}

} // namespace quorvik
