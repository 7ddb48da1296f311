#pragma once

#include <QLocale>
#include <QString>

#include <functional>

class QWidget;

namespace quorvik {

// The money and quantity boxes accept Backspace (8) and the codes 46 to 57: the period, the slash
// and the digits. Every other character is refused.
constexpr bool keyPasses(int characterCode)
{
    return characterCode == 8 || (characterCode >= 46 && characterCode <= 57);
}

// As above, and the locale's decimal sign too, so that cents can be typed in every locale.
bool keyPasses(int characterCode, const QLocale& locale);

// The character code that a key press produces, or -1 when it produces none (arrows, shift, F1...).
int characterCode(int qtKey, const QString& text);

// Watches a box's key presses, in every state of the box (an editable drop-down's line edit included): a
// key whose character does not pass the locale's filter is dropped and `refused` runs. Keys held with Alt,
// Ctrl or Meta are commands, never typed characters: Ctrl's go to the box (select, copy, paste, undo), the
// others type nothing; none is refused. The one key filter of every window.
void filterKeys(QWidget* box, std::function<void()> refused);
void filterKeys(QWidget* box, std::function<void()> refused);

} // namespace quorvik
