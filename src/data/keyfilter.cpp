#include "data/keyfilter.h"

#include <Qt>

namespace quorvik {

int characterCode(int qtKey, const QString& text)
{
    if (qtKey == Qt::Key_Backspace)
        return 8;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return 13;
    if (qtKey == Qt::Key_Escape)
        return 27;
    // Delete edits the box like the arrows do; some platforms give it the text DEL (127).
    if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab || qtKey == Qt::Key_Delete)
        return -1;
    if (text.isEmpty())
        return -1;
    return text.at(0).unicode();
}

} // namespace quorvik
