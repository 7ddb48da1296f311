#pragma once

#include "platform/reportdocument.h"

#include <QPrinter>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;

namespace quorvik {

class FileDialogService;
class MessageService;
class ReportJob;
class ReportPageView;

// Draws a report's pages one after the other on a printer or PDF writer, each page from its own content.
// Stops early (false) when cancel is set; false too when the device could not be started.
bool printReport(const ReportDocument& document, QPagedPaintDevice* device, const std::atomic<bool>* cancel = nullptr,
                 std::atomic<int>* pagesDone = nullptr);

// Waits for the layouts of closed previews to end (they stop on their own soon after the close).
void waitForStoppingReports();

// The preview window of a report, titled "Print Preview": the pages as they will print, with Print and
// Save as PDF. Modeless; it deletes itself when closed. With a job, the job runs on a thread of its own and
// the pages show as they are laid out, with a progress bar and Cancel; a cancelled report closes the window.
class ReportPreview final : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<ReportJob> job, MessageService& messages, FileDialogService& files);
    ReportPreview(std::shared_ptr<ReportDocument> document, MessageService& messages, FileDialogService& files);
    ~ReportPreview() override;

    const ReportDocument& document() const { return *m_document; }
    QString reportTitle() const { return m_document->title(); }
    ReportPageView* pageView() const { return m_view; }
    // The number of pages, once laid out (waits for the layout).
    int pageCount() const;
    // Whether the pages are still being laid out or written.
    bool isBusy() const;

    // Writes the report as a PDF file on this thread, once laid out; false (after a warning) when the file
    // could not be written.
    bool saveAsPdf(const QString& path);

public Q_SLOTS:
    void print();
    void savePdf();
    // Stops the layout or the writing under way.
    void cancel();

Q_SIGNALS:
    // The layout stopped on an error (a query that failed or passed its limits); why tells what happened.
    void failed(const QString& why);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void poll();
    void startOutput(std::unique_ptr<QPagedPaintDevice> device, const QString& path);
    void stopThreads();

    std::shared_ptr<ReportDocument> m_document;
    std::shared_ptr<ReportJob> m_job;
    MessageService& m_messages;
    FileDialogService& m_files;
    QPrinter m_printer;

    QThread* m_layoutThread = nullptr;
    QThread* m_outputThread = nullptr;
    // Shared with the layout thread, which a closed window leaves to stop on its own.
    std::shared_ptr<std::atomic<bool>> m_cancelLayout = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> m_cancelOutput{false};
    std::atomic<int> m_pagesWritten{0};
    std::atomic<bool> m_outputOk{true};
    std::unique_ptr<QPagedPaintDevice> m_outputDevice;
    QString m_outputPath; // empty when printing
    bool m_reported = false;

    ReportPageView* m_view = nullptr;
    QSpinBox* m_pageNumber = nullptr;
    QLabel* m_pageTotal = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QAction* m_print = nullptr;
    QAction* m_savePdf = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace quorvik
