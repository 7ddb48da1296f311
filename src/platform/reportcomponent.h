#pragma once

#include "platform/reportquery.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QWidget;

namespace quorvik {

class FileDialogService;
class MessageService;
class ReportPreview;

// The report component: a window names a template file and runs it; the report opens in a preview
// window titled "Print Preview" from which the user prints or saves a PDF.
class ReportComponent final : public QObject
{
    Q_OBJECT
public:
    ReportComponent(MessageService& messages, const QString& databasePath, QWidget* owner);
    ~ReportComponent() override;

    void setReportFileName(const QString& path) { m_reportFile = path; }
    QString reportFileName() const { return m_reportFile; }

    // A record selection for the next run: the rowid of the one row of the template's table to print.
    // Cleared by every run.
    void setSelectedRow(qint64 rowid) { m_selectedRow = rowid; }
    qint64 selectedRow() const { return m_selectedRow; }

    // Where the preview asks for the PDF file's name; without it the real file dialog is used.
    void setFileDialogs(FileDialogService* files) { m_files = files; }

    // Action 1 runs the report. A missing or broken template shows a warning naming the file; so does a query
    // that fails or passes its limits while the preview lays out the pages (the preview then closes).
    void setAction(int action);
    bool run();

    // How long and how large the template's queries may grow before they are stopped.
    void setLimits(const ReportLimits& limits) { m_limits = limits; }
    ReportLimits limits() const { return m_limits; }

    // The preview windows still open, the newest last.
    QList<ReportPreview*> previews() const;

private:
    QWidget* caller() const;

    MessageService& m_messages;
    QString m_databasePath;
    QWidget* m_owner;
    QString m_reportFile;
    qint64 m_selectedRow = 0;
    ReportLimits m_limits = ReportLimits();
    FileDialogService* m_files = nullptr;
    std::unique_ptr<FileDialogService> m_ownFiles;
    QList<QPointer<ReportPreview>> m_previews;
};

} // namespace quorvik
