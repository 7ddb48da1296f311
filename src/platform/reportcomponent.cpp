#include "platform/reportcomponent.h"

#include "platform/messages.h"

namespace quorvik {

ReportComponent::ReportComponent(MessageService& messages, const QString& databasePath, QWidget* owner)
    : QObject(nullptr), m_messages(messages), m_databasePath(databasePath), m_owner(owner)
{
}

ReportComponent::~ReportComponent() = default;

void ReportComponent::setAction(int action)
{
    if (action == 1)
        run();
}

bool ReportComponent::run()
{
    m_selectedRow = 0;
    m_messages.warning(m_owner, QStringLiteral("Printing is not available yet."));
    return false;
}

} // namespace quorvik
