#include "app/windowfactories.h"

namespace quorvik {

QWidget* makeContactEditor(Services&)
{
    return nullptr;
}

} // namespace quorvik
