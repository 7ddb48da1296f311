/*
 * A print-preview window that lays out a report on a background thread, shows pages as they
 * arrive, and then prints or writes a PDF on a second thread. A 50 ms timer drives poll(), which
 * reads the document's state and page count into the view, the page spin box, the status text and
 * the progress bar, collects a finished output thread, and stops the timer once nothing is left
 * running. Cancelling and closing work through atomic flags shared with the threads. On close, the
 * layout thread goes to a process-wide list and is left to end, while the output thread is waited
 * for. printReport scales the dot-based pages to any paged device and serves both the output
 * thread and the synchronous saveAsPdf.
 */
#include "platform/reportpreview.h"

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/programfolder.h"
#include "platform/reportpageview.h"
#include "platform/reportrenderer.h"
#include "platform/windowkeys.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvik {

namespace {

// Qt's PDF engine (also behind printing) takes two buffers of 10 MB for every page it writes and frees them
// again. With the allocator's default thresholds each pair went back to the system and was faulted in anew for
// the next page, and every hand-back stopped all threads of the program to flush their address space: most of
// the time of a page, and more the busier the program. Blocks of this size are kept for reuse instead.
void keepPageBuffers()
{
#ifdef __GLIBC__
    // Applied once per process through the static's initialisation: with the mmap threshold at 32
    // MB, the 10 MB blocks come from the heap, and with the trim threshold at 64 MB, freed memory
    // stays in the process; mallopt returns 1 on success.
    static const bool kept = [] {
        return mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 64 << 20) == 1;
    }();
    Q_UNUSED(kept);
#endif
}

} // namespace

bool printReport(const ReportDocument& document, QPagedPaintDevice* device, const std::atomic<bool>* cancel,
                 std::atomic<int>* pagesDone)
{
    keepPageBuffers();
    QPainter painter;
    // If the device cannot be opened, nothing is drawn and the caller sees false.
    if (!painter.begin(device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    // Pages are laid out in dots; a device of another resolution or a smaller paper gets them scaled to fit.
    const qreal dpi = device->logicalDpiX();
    const QSizeF target = device->pageLayout().paintRectPixels(int(dpi)).size();
    const QSizeF source = document.paintRect().size() * (dpi / kReportDpi);
    // The fit is never above 1, so pages shrink for smaller paper but are never enlarged: a target
    // 90% as wide and 95% as tall as the source gives 0.9.
    const qreal fit = qMin(1.0, qMin(target.width() / source.width(), target.height() / source.height()));
    // Dots become device pixels, and then the fit is applied on top.
    const qreal scale = dpi / kReportDpi * fit;
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        // The flag is checked before each page, so a cancel takes effect between pages and the
        // call returns false.
        if (cancel && cancel->load())
            return false;
        // begin() already opened the first page; each later page needs newPage(), and a failure
        // stops the output.
        if (page > 0 && !device->newPage())
            return false;
        // save and restore keep the scale from compounding from one page to the next.
        painter.save();
        painter.scale(scale, scale);
        document.drawPage(painter, page);
        painter.restore();
        // The count of finished pages is read by the window's poll() to show progress.
        if (pagesDone)
            pagesDone->store(page + 1);
    }
    // The result of ending the painter decides whether the whole output counts as written.
    return painter.end();
}

namespace {

// Layout threads of closed previews, left to end on their own soon after their cancel.
QList<QPointer<QThread>>& stoppingThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

// A thread left to end on its own is deleted when it has; the program waits for it before it ends.
void letFinish(QThread* thread)
{
    // The thread deletes itself once it finishes, through the event loop.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    // QPointer entries turn null once their thread is deleted; those are pruned here so the list
    // does not grow.
    stoppingThreads().removeAll(nullptr);
    stoppingThreads().append(thread);
    // A thread that already finished before the connection was made will not emit finished again,
    // so it is deleted directly.
    if (thread->isFinished())
        thread->deleteLater();
}

std::unique_ptr<QPdfWriter> pdfWriter(const ReportDocument& document, const QString& path)
{
    // Writing at the report's resolution makes one device unit one dot, with the document's paper,
    // margins and title.
    auto pdf = std::make_unique<QPdfWriter>(path);
    pdf->setResolution(int(kReportDpi));
    pdf->setPageLayout(document.pageLayout());
    pdf->setTitle(document.title());
    pdf->setCreator(QStringLiteral("Quorvik"));
    return pdf;
}

} // namespace

void waitForStoppingReports()
{
    // exchange empties the list before the waits, so the threads are handled only once; each one
    // is deleted directly after it ends, without the event loop.
    for (const QPointer<QThread>& thread : std::exchange(stoppingThreads(), {})) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

ReportPreview::ReportPreview(std::unique_ptr<ReportJob> job, MessageService& messages, FileDialogService& files)
    : ReportPreview(job->document(), messages, files)
{
    m_job = std::move(job);
    // The lambda holds its own copies of m_job and m_cancelLayout, so the job and its flag outlive
    // the window if it closes first.
    m_layoutThread = QThread::create([job = m_job, cancel = m_cancelLayout] { job->run(*cancel); });
    m_layoutThread->start();
    m_timer->start();
    // An immediate poll shows the starting state without waiting 50 ms for the first tick.
    poll();
}

ReportPreview::ReportPreview(std::shared_ptr<ReportDocument> document, MessageService& messages,
                             FileDialogService& files)
    : QWidget(nullptr, Qt::Window), m_document(std::move(document)), m_messages(messages), m_files(files),
      m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    // The window deletes itself when closed; its destructor then stops the threads.
    setAttribute(Qt::WA_DeleteOnClose);
    m_printer.setDocName(m_document->title());
    // The printer starts with the document's page layout, which is what the print dialog then
    // shows.
    m_printer.setPageLayout(m_document->pageLayout());
    build();
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &ReportPreview::poll);
    // Without a job the timer is not started: one poll fills in the page count and status of a
    // document given as it stands.
    poll();
}

ReportPreview::~ReportPreview()
{
    stopThreads();
}

void ReportPreview::build()
{
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_view = new ReportPageView(*m_document, this);
    m_view->setObjectName(QStringLiteral("preview"));

    installWindowKeys(); // Enter on a focused button, unused Alt keys
    QList<QWidget*> tabOrder;
    // Makes a toolbar action, connects it to the slot, and collects its button for the tab order
    // built at the end.
    auto add = [&](const char* name, const QString& text, const QKeySequence& keys, auto slot) {
        QAction* action = toolbar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        // The button shows the text with its access key (Alt and the underlined letter) and takes Tab.
        action->setIconText(text);
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        if (QWidget* button = toolbar->widgetForAction(action)) {
            // Button names mirror the action names, for example "actionPrint" becomes "cmdPrint".
            button->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("action"), QStringLiteral("cmd")));
            button->setFocusPolicy(Qt::TabFocus);
            tabOrder << button;
        }
        return action;
    };
    m_print = add("actionPrint", QStringLiteral("&Print..."), QKeySequence::Print, &ReportPreview::print);
    m_savePdf = add("actionSavePdf", QStringLiteral("Save as P&DF..."), QKeySequence(), &ReportPreview::savePdf);
    toolbar->addSeparator();
    add("actionZoomIn", QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] { m_view->zoomIn(); });
    add("actionZoomOut", QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] { m_view->zoomOut(); });
    add("actionFitWidth", QStringLiteral("Fit &Width"), QKeySequence(), [this] { m_view->fitToWidth(); });
    add("actionFitPage", QStringLiteral("Whole P&age"), QKeySequence(), [this] { m_view->fitInView(); });
    toolbar->addSeparator();
    auto* pageLabel = new QLabel(QStringLiteral("Pa&ge "), toolbar);
    m_pageNumber = new QSpinBox(toolbar);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setRange(1, 1);
    // With keyboard tracking off, typing a page number jumps only on Enter or when focus leaves,
    // not after each digit.
    m_pageNumber->setKeyboardTracking(false);
    m_pageNumber->setMinimumWidth(m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 30);
    pageLabel->setBuddy(m_pageNumber);
    m_pageTotal = new QLabel(toolbar);
    m_pageTotal->setObjectName(QStringLiteral("pageTotal"));
    toolbar->addWidget(pageLabel);
    toolbar->addWidget(m_pageNumber);
    toolbar->addWidget(m_pageTotal);
    toolbar->addSeparator();
    tabOrder << m_pageNumber;
    // Escape closes the window, which also stops the threads through closeEvent.
    add("actionClose", QStringLiteral("&Close"), QKeySequence(Qt::Key_Escape), &QWidget::close);
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int page) {
        // Scrolling happens only when the page differs from the current one, so entering the page
        // already shown leaves the scroll position alone.
        if (m_view->currentPage() != page - 1)
            m_view->showPage(page - 1);
    });
    connect(m_view, &ReportPageView::currentPageChanged, this, [this](int page) {
        // Blocking the spin box's signals keeps this update from calling showPage, which would
        // snap the view to the page's top while the user scrolls.
        const QSignalBlocker block(m_pageNumber);
        m_pageNumber->setValue(page + 1);
    });

    auto* statusRow = new QWidget(this);
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(6, 3, 6, 3);
    m_status = new QLabel(statusRow);
    m_status->setObjectName(QStringLiteral("status"));
    m_progress = new QProgressBar(statusRow);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setMaximumWidth(320);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), statusRow);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ReportPreview::cancel);
    status->addWidget(m_status, 1);
    status->addWidget(m_progress);
    status->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_view, 1);
    layout->addWidget(statusRow);
    const bool landscape = m_document->pageLayout().orientation() == QPageLayout::Landscape;
    resize(landscape ? QSize(1000, 760) : QSize(820, 900));
    // Tab goes along the toolbar, then to the pages and to Cancel.
    tabOrder << m_view << m_cancel;
    // Each widget is chained to the next in the order they were collected.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));
    m_view->setFocus();
}

int ReportPreview::pageCount() const
{
    // Blocks the caller until the layout ends, so the count is final.
    m_document->waitForFinished();
    return m_document->pageCount();
}

bool ReportPreview::isBusy() const
{
    // The window stays busy while either thread exists or the layout has not finished.
    return m_layoutThread || m_outputThread || !m_document->isFinished();
}

void ReportPreview::poll()
{
    const int pages = m_document->pageCount();
    const ReportDocument::State state = m_document->state();
    m_view->setPageCount(pages);
    m_pageNumber->setMaximum(qMax(1, pages));
    // "so far" marks a count that is still growing.
    m_pageTotal->setText(state == ReportDocument::State::Running ? QStringLiteral(" of %1 so far  ").arg(pages)
                                                                 : QStringLiteral(" of %1  ").arg(pages));
    const bool laidOut = state == ReportDocument::State::Finished;
    // Output needs the finished layout and no other output running.
    m_print->setEnabled(laidOut && !m_outputThread);
    m_savePdf->setEnabled(laidOut && !m_outputThread);

    if (m_outputThread && m_outputThread->isFinished()) {
        delete m_outputThread;
        m_outputThread = nullptr;
        // The device is released first, which closes the file before it is removed or reported.
        m_outputDevice.reset(); // closes the file
        // exchange also clears the flag for the next output; a cancelled PDF is deleted, and other
        // failures warn differently for a file and for the printer.
        const bool cancelled = m_cancelOutput.exchange(false);
        if (cancelled && !m_outputPath.isEmpty())
            QFile::remove(m_outputPath);
        else if (!m_outputOk && !m_outputPath.isEmpty())
            m_messages.warning(
                this,
                QStringLiteral("The file \"%1\" could not be written.").arg(QDir::toNativeSeparators(m_outputPath)));
        else if (!m_outputOk)
            m_messages.warning(this, QStringLiteral("The report could not be sent to the printer."));
        m_print->setEnabled(laidOut);
        m_savePdf->setEnabled(laidOut);
    }

    if (m_outputThread) {
        m_status->setText(
            m_outputPath.isEmpty()
                ? QStringLiteral("Printing page %1 of %2...").arg(qMin(pages, m_pagesWritten.load() + 1)).arg(pages)
                : QStringLiteral("Writing page %1 of %2...").arg(qMin(pages, m_pagesWritten.load() + 1)).arg(pages));
        m_progress->setRange(0, qMax(1, pages));
        m_progress->setValue(m_pagesWritten.load());
        m_progress->show();
        m_cancel->show();
        // Returning early keeps the timer running until the output thread is collected.
        return;
    }
    switch (state) {
    case ReportDocument::State::Running: {
        const qint64 expected = m_document->rowsExpected();
        const qint64 rows = m_document->rowsRead();
        if (expected > 0) {
            m_progress->setRange(0, 1000);
            // Progress is shown in thousandths of the expected records: 250 of 1000 gives 250; an
            // unknown total gives a busy bar (range 0 to 0).
            m_progress->setValue(int(qMin<qint64>(1000, rows * 1000 / expected)));
        } else {
            m_progress->setRange(0, 0);
        }
        m_status->setText(QStringLiteral("Laying out the pages: %1 records, %2 pages so far...").arg(rows).arg(pages));
        m_progress->show();
        m_cancel->show();
        return;
    }
    case ReportDocument::State::Finished:
        break;
    case ReportDocument::State::Failed:
        // m_reported ensures the failure is emitted only once, even if poll runs again.
        if (!m_reported) {
            m_reported = true;
            m_timer->stop();
            Q_EMIT failed(m_document->error());
        }
        break;
    case ReportDocument::State::Cancelled:
        m_timer->stop();
        // A cancelled layout closes the window.
        close();
        return;
    }
    if (m_layoutThread) {
        // The layout thread is joined before it is deleted.
        m_layoutThread->wait();
        delete m_layoutThread;
        m_layoutThread = nullptr;
        m_view->refresh(); // the page numbers now give the number of pages
    }
    m_status->setText(pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages));
    m_progress->hide();
    m_cancel->hide();
    // The timer runs only while something is in progress; cancel() and startOutput() start it
    // again.
    m_timer->stop();
}

void ReportPreview::cancel()
{
    // Cancel applies to the output when one runs, and to the layout otherwise.
    if (m_outputThread)
        m_cancelOutput = true;
    else
        *m_cancelLayout = true;
    // The timer is restarted so poll() picks up the thread's end and updates the window.
    m_timer->start();
}

void ReportPreview::stopThreads()
{
    *m_cancelLayout = true;
    // Both flags are set first, so each thread stops at its next check.
    m_cancelOutput = true;
    // The window does not wait for the layout: the thread holds what it needs and ends on its own soon after.
    if (m_layoutThread) {
        letFinish(m_layoutThread);
        m_layoutThread = nullptr;
    }
    for (QThread** thread : {&m_outputThread}) {
        if (*thread) {
            (*thread)->wait();
            delete *thread;
            *thread = nullptr;
        }
    }
    // A device still held here means the output was not collected by poll(), so the file is
    // removed.
    if (m_outputDevice) {
        m_outputDevice.reset();
        if (!m_outputPath.isEmpty())
            QFile::remove(m_outputPath); // a PDF cut short
    }
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    stopThreads();
    event->accept();
}

void ReportPreview::startOutput(std::unique_ptr<QPagedPaintDevice> device, const QString& path)
{
    m_outputDevice = std::move(device);
    m_outputPath = path;
    // A null device means the output goes to the printer.
    QPagedPaintDevice* target = m_outputDevice ? m_outputDevice.get() : &m_printer;
    // Shared state is reset before the thread starts, so it does not see values left from an
    // earlier output.
    m_cancelOutput = false;
    m_pagesWritten = 0;
    m_outputOk = true;
    m_outputThread = QThread::create(
        [this, target] { m_outputOk = printReport(*m_document, target, &m_cancelOutput, &m_pagesWritten); });
    m_outputThread->start();
    // The buttons stay disabled until poll() collects the thread.
    m_print->setEnabled(false);
    m_savePdf->setEnabled(false);
    m_timer->start();
    poll();
}

void ReportPreview::print()
{
    // Does nothing unless the layout has finished and no output is running.
    if (!m_document->isFinished() || m_outputThread)
        return;
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    startOutput(nullptr, QString());
}

void ReportPreview::savePdf()
{
    if (!m_document->isFinished() || m_outputThread)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Save as PDF");
    request.filter = QStringLiteral("PDF files (*.pdf);;All files (*)");
    request.startFolder = documentsFolder();
    request.fileName = m_document->title() + QStringLiteral(".pdf");
    request.fileMustExist = false;
    request.askBeforeReplacing = true;
    QString path = m_files.saveFile(this, request);
    if (path.isEmpty())
        return;
    // A name with no suffix gets ".pdf": "report" becomes "report.pdf", while "report.v2" is kept
    // as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    startOutput(pdfWriter(*m_document, path), path);
}

bool ReportPreview::saveAsPdf(const QString& path)
{
    // Waits for the layout, then writes on the calling thread, with no progress shown and no
    // cancel.
    m_document->waitForFinished();
    bool ok = m_document->state() == ReportDocument::State::Finished;
    if (ok) {
        auto pdf = pdfWriter(*m_document, path);
        ok = printReport(*m_document, pdf.get());
    }
    if (!ok) {
        m_messages.warning(this,
                           QStringLiteral("The file \"%1\" could not be written.").arg(QDir::toNativeSeparators(path)));
    }
    return ok;
}

} // namespace quorvik
