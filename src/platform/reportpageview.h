#pragma once

#include <QAbstractScrollArea>
#include <QList>
#include <QPair>
#include <QPixmap>

namespace quorvik {

class ReportDocument;

// The pages of a report one below the other, drawn only while in view (a few drawn pages are kept).
class ReportPageView final : public QAbstractScrollArea
{
    Q_OBJECT
public:
    ReportPageView(const ReportDocument& document, QWidget* parent = nullptr);

    // The pages laid out so far.
    void setPageCount(int pages);
    int pageCount() const { return m_pages; }
    // The page at the top of the view, from 0.
    int currentPage() const;
    void showPage(int index);

    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void fitInView();
    // Screen pixels per dot.
    qreal zoom() const { return m_zoom; }
    // Draws the pages again (their number of pages is known now).
    void refresh();
    // How many times a page was drawn, for checking that only pages in view are.
    int pagesDrawn() const { return m_drawn; }
    // How many times the pages were fitted to the view, for checking that an idle view does no work.
    int fitPasses() const { return m_fits; }

Q_SIGNALS:
    void currentPageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class Fit { Width, Page, Zoom };
    void applyFit();
    void updateScrollBars();
    QSizeF pageSize() const; // on screen
    QPixmap pagePixmap(int index);

    const ReportDocument& m_document;
    int m_pages = 0;
    Fit m_fit = Fit::Width;
    qreal m_zoom = 0.08;
    int m_lastCurrent = -1;
    int m_drawn = 0;
    int m_fits = 0;
    QList<QPair<int, QPixmap>> m_cache; // most recently used last
};

} // namespace quorvik
