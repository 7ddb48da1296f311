#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeTripSummary(Services&)
{
    return nullptr;
}

} // namespace quorvik
