#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeReminderEditor(Services&)
{
    return nullptr;
}

} // namespace quorvik
