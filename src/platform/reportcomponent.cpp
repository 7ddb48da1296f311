/*
 * Runs a named report template against the database and shows each result in its own preview
 * window, tracking the open previews through QPointer so windows that close on their own drop out.
 * run() takes the selected row, has ReportJob::prepare build a job and either warns with the
 * file's name or opens a preview wired to warn and close if layout later fails. Warnings go to
 * whichever window asked, not a preview.
 */
#include "platform/reportcomponent.h"

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/reportpreview.h"
#include "platform/reportquery.h"
#include "platform/reportrenderer.h"

#include <QApplication>
#include <QWidget>

#include <utility>

namespace quorvik {

ReportComponent::ReportComponent(MessageService& messages, const QString& databasePath, QWidget* owner)
    : QObject(nullptr), m_messages(messages), m_databasePath(databasePath), m_owner(owner)
{
}

ReportComponent::~ReportComponent()
{
    // Previews still open are deleted first; a QPointer to a closed one yields null, and deleting
    // null does nothing.
    for (const QPointer<ReportPreview>& preview : std::as_const(m_previews))
        delete preview.data();
    waitForStoppingReports();
}

void ReportComponent::setAction(int action)
{
    if (action == 1)
        run();
}

bool ReportComponent::run()
{
    // The selection is cleared before the job is prepared, so the next run prints every row unless
    // a row is set again.
    const qint64 row = std::exchange(m_selectedRow, 0);
    const QString path = m_reportFile;
    QString why;
    std::unique_ptr<ReportJob> job = ReportJob::prepare(path, m_databasePath, row, m_limits, &why);
    if (!job) {
        m_messages.warning(caller(), reportProblem(path, why), QStringLiteral("Print Preview"));
        return false;
    }
    // The real dialog service is made once, on the first run that has none set, and kept for later
    // runs.
    if (!m_files) {
        m_ownFiles = std::make_unique<QtFileDialogService>();
        m_files = m_ownFiles.get();
    }
    auto* preview = new ReportPreview(std::move(job), m_messages, *m_files);
    connect(preview, &ReportPreview::failed, this, [this, preview, path](const QString& why) {
        preview->close();
        m_messages.warning(caller(), reportProblem(path, why), QStringLiteral("Print Preview"));
    });
    // Entries of previews already gone are dropped, so the list grows only with open windows.
    m_previews.removeAll(nullptr);
    m_previews.append(preview);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return true;
}

QWidget* ReportComponent::caller() const
{
    // The window that asked for the report, which may be another than the (possibly hidden) owner.
    QWidget* active = QApplication::activeWindow();
    // A preview that holds focus would hide the warning behind itself when closed, so the owner is
    // used instead.
    if (active && active->objectName() != QLatin1String("PrintPreview"))
        return active;
    return m_owner;
}

QList<ReportPreview*> ReportComponent::previews() const
{
    QList<ReportPreview*> open;
    for (const QPointer<ReportPreview>& preview : m_previews) {
        if (preview)
            open << preview.data();
    }
    return open;
}

} // namespace quorvik
