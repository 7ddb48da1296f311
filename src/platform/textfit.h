#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace quorvik {

// Widths that follow the font and the style, so that a control shows its whole text at any font size or
// screen scale.

// The widest amount a money box shows: twelve digits and cents.
QString widestAmount();

// The width a one-line box needs to show sample whole, frame and margins included.
int textBoxWidth(const QLineEdit* box, const QString& sample);
// Gives the box at least that width; with fixed set, exactly that width.
void fitTextBox(QLineEdit* box, const QString& sample, bool fixed = false);

// Gives a label at least the width of sample on one line.
void fitLabel(QLabel* label, const QString& sample);

// The width a drop-down needs to show each of the texts whole, its button included.
int comboWidth(const QComboBox* combo, const QStringList& texts);
// Gives the drop-down at least the width of its longest entry and of the extra texts; it follows entries
// added later too.
void fitComboToEntries(QComboBox* combo, const QStringList& extra = {});

// How much larger than the usual 9 point font the widget's font is (its screen's dots per inch included); 1 at
// that font or a smaller one.
double fontScale(const QWidget* widget);

// Sizes a window to its design size in pixels, for the usual 9 point font; a larger font makes it larger in
// proportion, and it grows further where its contents need more room.
void resizeForFont(QWidget* window, QSize designSize);

// Grows a window to what its layout needs (wrapped texts included), never shrinking it below its size, nor
// growing it beyond the screen.
void fitWindowToContents(QWidget* window);

// Shrinks a window that is larger than the screen's free area to that area.
void keepOnScreen(QWidget* window);

} // namespace quorvik
