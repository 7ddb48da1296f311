#pragma once

#include <QFont>
#include <QList>
#include <QMutex>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QWaitCondition>

#include <memory>

class QIODevice;
class QPainter;

namespace quorvik {

// Reports are laid out in dots of 1/1200 inch, the printer's high resolution.
inline constexpr qreal kReportDpi = 1200;

// Text styles: bold, italic and a heading level (0 for body text) in one byte.
namespace TextStyle {
inline constexpr quint8 Bold = 1;
inline constexpr quint8 Italic = 2;
inline constexpr quint8 Small = 3 << 4; // the page header and the page number
inline constexpr quint8 level(int heading)
{
    return quint8((heading & 3) << 2);
}
} // namespace TextStyle

// The fonts of a report: one family at the template's size, scaled for headings.
struct ReportFonts
{
    QString family;
    qreal pointSize = 10;

    QFont font(quint8 style) const;
};

// One thing drawn on a page, in dots from the top left of the page's body.
struct PageOp
{
    enum Kind : quint8 { Text, Fill, Line };
    enum Tail : quint8 { None, Space, NewLine }; // what follows a text in the plain text of the page
    Kind kind = Text;
    quint8 style = 0;
    Tail tail = None;
    quint32 color = 0xff000000;
    qint32 x = 0, y = 0, w = 0, h = 0; // text: x and baseline y; fill: rect; line: from x,y to w,h
    QString text;
};

// A report laid out in pages. The pages are kept in a temporary file as they are laid out, each page holding
// only what is drawn on it, so that drawing page n reads page n and nothing else. Pages are added by the
// layout run on its own thread while the preview reads and draws the finished ones.
class ReportDocument final
{
public:
    enum class State { Running, Finished, Failed, Cancelled };

    ReportDocument(const QString& title, const QPageLayout& layout, const ReportFonts& fonts);
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    QString title() const { return m_title; }
    QPageLayout pageLayout() const { return m_layout; }
    const ReportFonts& fonts() const { return m_fonts; }
    // The area the page is drawn in (inside the margins), in dots, and the body of it below the page header.
    QRectF paintRect() const;
    QRectF bodyRect() const;

    QString pageHeader() const;
    void setPageHeader(const QString& text);

    // Adds a page; false when the pages cannot be kept.
    bool appendPage(const QList<PageOp>& ops);
    void setProgress(qint64 rowsRead);
    void setRowsExpected(qint64 rows);
    void finish(State state, const QString& error = {}, int records = 0);

    int pageCount() const;
    State state() const;
    bool isFinished() const { return state() != State::Running; }
    QString error() const;
    int records() const;
    qint64 rowsRead() const;
    qint64 rowsExpected() const; // -1 while not known
    // Waits for the layout to end; false when msecs passed first.
    bool waitForFinished(int msecs = -1) const;

    QList<PageOp> page(int index) const;
    // Draws page index (0-based) with its header and number on a painter whose unit is one dot and whose
    // origin is the top left of the paint rect. While laying out, the number of pages is not printed.
    void drawPage(QPainter& painter, int index) const;
    static void drawOps(QPainter& painter, const QList<PageOp>& ops, const ReportFonts& fonts);

    // The text of a page, and of the whole report once laid out (waits for the layout to end).
    QString pageText(int index) const;
    QString toPlainText() const;

private:
    const QString m_title;
    const QPageLayout m_layout;
    const ReportFonts m_fonts;

    mutable QMutex m_mutex;
    mutable QWaitCondition m_done;
    std::unique_ptr<QIODevice> m_store;
    QList<QPair<qint64, qint32>> m_pages; // offset and size in the store
    qint64 m_end = 0;
    QString m_pageHeader;
    State m_state = State::Running;
    QString m_error;
    int m_records = 0;
    qint64 m_rowsRead = 0;
    qint64 m_rowsExpected = -1;
};

} // namespace quorvik
