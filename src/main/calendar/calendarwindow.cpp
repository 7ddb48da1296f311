#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeCalendar(Services&)
{
    return nullptr;
}

} // namespace quorvik
