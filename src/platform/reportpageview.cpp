/*
 * Shows a report's pages one below the other in a scroll area, drawing each page into a pixmap at
 * the current zoom only when it comes into view. The scroll ranges come from the page count and
 * the on-screen page size (the whole paper at 1200 dots per inch, times the zoom) plus a fixed
 * gap. paintEvent walks from the first page that can reach the top until a page starts below the
 * viewport, and takes each pixmap from a small most-recently-used list. A zoom change, a fit or
 * refresh() empties that list. The fit modes recompute the zoom on every resize, and scrolling
 * emits the current page only when it changes.
 */
#include "platform/reportpageview.h"

#include "platform/reportdocument.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace quorvik {

namespace {

// Screen pixels between pages and around them; each page's vertical step is its height plus this
// gap.
constexpr int kGap = 16;
// At most this many drawn pages are kept; the one used longest ago is dropped first.
constexpr int kCachedPages = 8;

} // namespace

ReportPageView::ReportPageView(const ReportDocument& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(document)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
}

void ReportPageView::setPageCount(int pages)
{
    // An unchanged count does no work, so polling while the count stays the same stays cheap.
    if (pages == m_pages)
        return;
    const bool wasEmpty = m_pages == 0;
    m_pages = pages;
    updateScrollBars();
    // Repaint only when the first pages arrive or the new ones may be near the view: with page 10
    // current, a count of 12 repaints (13 >= 12) but a count of 14 does not.
    if (wasEmpty || currentPage() + 3 >= m_pages)
        viewport()->update();
}

QSizeF ReportPageView::pageSize() const
{
    // The whole paper, margins included, at 1200 dots per inch, scaled by the zoom into screen
    // pixels.
    return QSizeF(m_document.pageLayout().fullRectPixels(1200).size()) * m_zoom;
}

int ReportPageView::currentPage() const
{
    const qreal step = pageSize().height() + kGap;
    if (m_pages == 0 || step <= 0)
        return 0;
    // The page whose band holds the point a third of the way down the viewport counts as current:
    // with step 1000, scroll value 1900 and viewport height 600, (1900 + 200) / 1000 gives page 2.
    const int page = int((verticalScrollBar()->value() + viewport()->height() / 3.0) / step);
    return qBound(0, page, m_pages - 1);
}

void ReportPageView::showPage(int index)
{
    const qreal step = pageSize().height() + kGap;
    // The index is clamped to the pages there are; value index * step puts the gap above that page
    // at the top of the view.
    verticalScrollBar()->setValue(int(qBound(0, index, qMax(0, m_pages - 1)) * step));
}

void ReportPageView::zoomIn()
{
    m_fit = Fit::Zoom;
    // Each step is 25%, capped at 1.0, one screen pixel per dot: 0.9 becomes 1.0, not 1.125.
    m_zoom = qMin(m_zoom * 1.25, 1.0);
    applyFit();
}

void ReportPageView::zoomOut()
{
    m_fit = Fit::Zoom;
    // The floor of 0.01 keeps the zoom above zero, so the page size never collapses.
    m_zoom = qMax(m_zoom / 1.25, 0.01);
    applyFit();
}

void ReportPageView::fitToWidth()
{
    m_fit = Fit::Width;
    applyFit();
}

void ReportPageView::fitInView()
{
    m_fit = Fit::Page;
    applyFit();
}

void ReportPageView::refresh()
{
    m_cache.clear();
    viewport()->update();
}

void ReportPageView::applyFit()
{
    ++m_fits;
    // The page in view is taken before the zoom changes, so the view returns to it afterwards.
    const int page = currentPage();
    const QSizeF paper = QSizeF(m_document.pageLayout().fullRectPixels(1200).size());
    if (m_fit != Fit::Zoom) {
        // The zoom follows the whole area, whichever scroll bars show: a scroll bar that comes or goes
        // with the new zoom must not change the zoom again (which would make it go or come, endlessly).
        const QSize area = contentsRect().size();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        auto fitted = [&](int width) {
            // At least 50 pixels are used, so a tiny window still gives a positive zoom.
            const qreal byWidth = qMax(50, width - 2 * kGap) / paper.width();
            const qreal byHeight = qMax(50, area.height() - 2 * kGap) / paper.height();
            return m_fit == Fit::Width ? byWidth : qMin(byWidth, byHeight);
        };
        m_zoom = fitted(area.width());
        // Total content height at this zoom; if it exceeds the area, the vertical bar will show,
        // so the width is fitted again without it.
        const qreal height = m_pages * (paper.height() * m_zoom + kGap) + kGap;
        if (height > area.height())
            m_zoom = fitted(area.width() - bar);
    }
    // Cached pixmaps were drawn at the old zoom.
    m_cache.clear();
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void ReportPageView::updateScrollBars()
{
    const QSizeF page = pageSize();
    // One gap above each page plus one below the last, matching where paintEvent places the pages.
    const int height = int(m_pages * (page.height() + kGap) + kGap);
    const int width = int(page.width() + 2 * kGap);
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

QPixmap ReportPageView::pagePixmap(int index)
{
    // Linear search over at most kCachedPages entries; a hit moves to the end to mark it as the
    // most recently used.
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache.at(i).first == index) {
            m_cache.move(i, m_cache.size() - 1);
            return m_cache.constLast().second;
        }
    }
    // The pixmap is sized in device pixels so pages stay sharp on high-density screens.
    const qreal ratio = devicePixelRatioF();
    const QSizeF size = pageSize();
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(m_zoom, m_zoom);
        const QPageLayout layout = m_document.pageLayout();
        // Shifts the origin by the margins, so what drawPage draws starts at the printable area's
        // corner and not at the paper's edge.
        painter.translate(layout.paintRectPixels(1200).topLeft() - layout.fullRectPixels(1200).topLeft());
        m_document.drawPage(painter, index);
    }
    ++m_drawn;
    m_cache.append({index, pixmap});
    // Eviction from the front removes the least recently used pages.
    while (m_cache.size() > kCachedPages)
        m_cache.removeFirst();
    return pixmap;
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    // The viewport is marked opaque, so every pixel is painted here, starting with the grey
    // backdrop.
    painter.fillRect(viewport()->rect(), QColor(0x80, 0x80, 0x80));
    if (m_pages == 0) {
        painter.setPen(Qt::white);
        painter.drawText(viewport()->rect(), Qt::AlignCenter, tr("Laying out the pages..."));
        return;
    }
    const QSizeF page = pageSize();
    const qreal step = page.height() + kGap;
    const int top = verticalScrollBar()->value();
    // First page that can reach the top: with top 2500 and step 1000 this is page 2.
    const int first = qMax(0, int((top - kGap) / step));
    // A page narrower than the viewport is centred; a wider one starts at the gap and follows the
    // horizontal scroll bar.
    const qreal x = qMax<qreal>(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    for (int i = first; i < m_pages; ++i) {
        const qreal y = kGap + i * step - top;
        if (y > viewport()->height())
            break;
        const QRectF target(QPointF(x, y), page);
        // A darker rectangle offset by 3 pixels gives each page a shadow.
        painter.fillRect(target.translated(3, 3), QColor(0x50, 0x50, 0x50));
        painter.drawPixmap(target.topLeft(), pagePixmap(i));
    }
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize changes the area a fit follows and the viewport the scroll ranges depend on, so
    // both are recomputed.
    applyFit();
}

void ReportPageView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        // With no pages this gives -1, which showPage clamps to 0.
        showPage(m_pages - 1);
        return;
    case Qt::Key_PageDown:
        showPage(currentPage() + 1);
        return;
    case Qt::Key_PageUp:
        showPage(currentPage() - 1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ReportPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    // The signal is emitted only when the page changes, not on every scroll step.
    const int current = currentPage();
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        Q_EMIT currentPageChanged(current);
    }
}

} // namespace quorvik
