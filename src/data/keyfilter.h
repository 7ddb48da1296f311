#pragma once

#include <QString>

namespace quorvik {

// The money and quantity boxes accept Backspace (8) and the codes 46 to 57: the period, the slash
// and the digits. Every other character is refused.
constexpr bool keyPasses(int characterCode)
{
    return characterCode == 8 || (characterCode >= 46 && characterCode <= 57);
}

// The character code that a key press produces, or -1 when it produces none (arrows, shift, F1...).
int characterCode(int qtKey, const QString& text);

} // namespace quorvik
