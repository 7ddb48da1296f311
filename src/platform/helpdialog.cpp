#include "platform/helpdialog.h"

#include "platform/messages.h"

namespace quorvik {

HelpDialog::HelpDialog(MessageService& messages, QObject* parent) : QObject(parent), m_messages(messages) {}

HelpDialog::~HelpDialog() = default;

bool HelpDialog::showHelp(QWidget* caller)
{
    m_messages.warning(caller, QStringLiteral("Help is not available yet."));
    return false;
}

bool HelpDialog::showContents(QWidget* caller)
{
    return showHelp(caller);
}

} // namespace quorvik
