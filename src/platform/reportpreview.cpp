#include "platform/reportpreview.h"

#include "data/programfolder.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace quorvik {

bool printReport(const QTextDocument& document, const QString& pageHeader, QPrinter* printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    std::unique_ptr<QTextDocument> doc(document.clone());
    doc->documentLayout()->setPaintDevice(printer);

    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    QFont small = doc->defaultFont();
    small.setPointSizeF(qMax(6.0, small.pointSizeF() * 0.8));
    const QFontMetricsF metrics(small, printer);
    const qreal band = metrics.height() * 2;
    const QSizeF body(paper.width(), qMax(paper.height() - 2 * band, paper.height() / 2));
    doc->setPageSize(body);
    const int pages = doc->pageCount();

    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer->newPage();
        painter.save();
        painter.translate(0, band - page * body.height());
        const QRectF view(0, page * body.height(), body.width(), body.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();

        painter.setFont(small);
        painter.setPen(Qt::black);
        const QRectF top(0, 0, paper.width(), metrics.height());
        painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, pageHeader);
        painter.drawLine(QPointF(0, metrics.height() * 1.3), QPointF(paper.width(), metrics.height() * 1.3));
        const QRectF bottom(0, paper.height() - metrics.height(), paper.width(), metrics.height());
        painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
    }
    return painter.end();
}

ReportPreview::ReportPreview(std::unique_ptr<QTextDocument> document, const QString& title, const QString& pageHeader,
                             QPageLayout::Orientation orientation, MessageService& messages, FileDialogService& files)
    : QWidget(nullptr, Qt::Window), m_document(std::move(document)), m_title(title), m_pageHeader(pageHeader),
      m_messages(messages), m_files(files), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_printer.setDocName(title);
    m_printer.setPageOrientation(orientation);
    m_printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { printReport(*m_document, m_pageHeader, printer); });

    auto add = [&](const char* name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = toolbar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("actionPrint", QStringLiteral("&Print..."), QKeySequence::Print, &ReportPreview::print);
    add("actionSavePdf", QStringLiteral("Save as P&DF..."), QKeySequence(), &ReportPreview::savePdf);
    toolbar->addSeparator();
    add("actionZoomIn", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    add("actionZoomOut", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] { m_preview->zoomOut(); });
    add("actionFitWidth", QStringLiteral("Fit &Width"), QKeySequence(), [this] { m_preview->fitToWidth(); });
    add("actionFitPage", QStringLiteral("Whole P&age"), QKeySequence(), [this] { m_preview->fitInView(); });
    toolbar->addSeparator();
    add("actionClose", QStringLiteral("&Close"), QKeySequence(Qt::Key_Escape), &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_preview, 1);
    resize(orientation == QPageLayout::Landscape ? QSize(1000, 760) : QSize(820, 900));
    m_preview->fitToWidth();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const
{
    m_preview->updatePreview();
    return m_preview->pageCount();
}

void ReportPreview::print()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printReport(*m_document, m_pageHeader, &m_printer))
        m_messages.warning(this, QStringLiteral("The report could not be sent to the printer."));
}

void ReportPreview::savePdf()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.filter = QStringLiteral("PDF files (*.pdf);;All files (*)");
    request.startFolder = documentsFolder();
    request.fileName = m_title + QStringLiteral(".pdf");
    request.fileMustExist = false;
    request.askBeforeReplacing = true;
    QString path = m_files.saveFile(this, request);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    saveAsPdf(path);
}

bool ReportPreview::saveAsPdf(const QString& path)
{
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setPageLayout(m_printer.pageLayout());
    pdf.setDocName(m_title);
    pdf.setCreator(QStringLiteral("Quorvik"));
    if (!printReport(*m_document, m_pageHeader, &pdf)) {
        m_messages.warning(this,
                           QStringLiteral("The file \"%1\" could not be written.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

} // namespace quorvik
