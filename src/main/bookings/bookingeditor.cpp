#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeBookingEditor(Services&)
{
    return nullptr;
}

} // namespace quorvik
