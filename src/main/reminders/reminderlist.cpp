#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeReminderList(Services&)
{
    return nullptr;
}

} // namespace quorvik
