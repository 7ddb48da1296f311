#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QWidget>

#include <memory>

class QPrintPreviewWidget;
class QTextDocument;

namespace quorvik {

class FileDialogService;
class MessageService;

// Draws a report on the pages of a printer: the page header at the top of every page, "Page n of m" at the
// bottom. False when the printer could not be started (for a PDF: the file could not be written).
bool printReport(const QTextDocument& document, const QString& pageHeader, QPrinter* printer);

// The preview window of a report, titled "Print Preview": the pages as they will print, with Print and
// Save as PDF. Modeless; it deletes itself when closed.
class ReportPreview final : public QWidget
{
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<QTextDocument> document, const QString& title, const QString& pageHeader,
                  QPageLayout::Orientation orientation, MessageService& messages, FileDialogService& files);
    ~ReportPreview() override;

    const QTextDocument& document() const { return *m_document; }
    QString reportTitle() const { return m_title; }
    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    // The number of pages as laid out for the printer.
    int pageCount() const;

    // Writes the report as a PDF file; false (after a warning) when the file could not be written.
    bool saveAsPdf(const QString& path);

public Q_SLOTS:
    void print();
    void savePdf();

private:
    std::unique_ptr<QTextDocument> m_document;
    QString m_title;
    QString m_pageHeader;
    MessageService& m_messages;
    FileDialogService& m_files;
    QPrinter m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
};

} // namespace quorvik
