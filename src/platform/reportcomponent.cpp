#include "platform/reportcomponent.h"

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/reportpreview.h"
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
    for (const QPointer<ReportPreview>& preview : std::as_const(m_previews))
        delete preview.data();
}

void ReportComponent::setAction(int action)
{
    if (action == 1)
        run();
}

bool ReportComponent::run()
{
    const qint64 row = std::exchange(m_selectedRow, 0);
    RenderResult result = renderReport(m_reportFile, m_databasePath, row);
    if (!result.ok) {
        // The window that asked for the report, which may be another than the (possibly hidden) owner.
        QWidget* caller = QApplication::activeWindow() ? QApplication::activeWindow() : m_owner;
        m_messages.warning(caller, reportProblem(m_reportFile, result.error), QStringLiteral("Print Preview"));
        return false;
    }
    if (!m_files) {
        m_ownFiles = std::make_unique<QtFileDialogService>();
        m_files = m_ownFiles.get();
    }
    auto* preview = new ReportPreview(std::move(result.document), result.title, result.pageHeader, result.orientation,
                                      m_messages, *m_files);
    m_previews.removeAll(nullptr);
    m_previews.append(preview);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return true;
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
