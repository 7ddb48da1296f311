#pragma once

#include "data/bookmark.h"
#include "platform/twips.h"

#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QPushButton;
class QLabel;
class QWidget;

namespace quorvik {

struct Services;
class DateBox;
class MessageService;

// Pieces of layout and behaviour that the windows share.
namespace controls {

using quorvik::px;

// The window's object name, its title and the program's picture as its icon.
void nameWindow(QWidget* window, const QString& name, const QString& title);
// A command button with that object name; with autoDefault, Enter on the focused button presses it.
QPushButton* commandButton(const QString& name, const QString& text, QWidget* parent, bool autoDefault = false);
// A date box with that object name.
DateBox* dateBox(MessageService& messages, const QString& name, QWidget* parent);

// Sizes a window to its client area in twips and places it in the middle of the screen.
void placeCentred(QWidget* window, int widthTwips, int heightTwips);
// Places a window, at its present size, in the middle of its screen.
void centreOnScreen(QWidget* window);

// A drop-down whose text is the value: the user picks an entry or types any text, which stays as typed.
void makeTypeable(QComboBox* combo);

// The strip across the top of an editor: a text and a picture at its left or right end.
QWidget* headerStrip(QWidget* parent, QLabel* text, const QString& picture, bool pictureFirst);

// Runs a report template of the program folder through the main window's report component, on one row of
// its table when selectedRow is not 0; returns false when there is no report component.
bool printReport(Services& services, const QString& templateName, Bookmark selectedRow = 0);
// Opens the help file at a topic through the main window's help dialog.
void showHelp(Services& services, int topic, QWidget* caller);
// A multi-line box with a vertical scroll bar; Tab moves on to the next control.
void makeNoteBox(QWidget* box);
// A white panel carrying pictures of the program, one under the other (or side by side).
QWidget* picturePanel(QWidget* parent, const QString& name, const QStringList& pictures,
                      Qt::Orientation orientation = Qt::Vertical);

} // namespace controls
} // namespace quorvik
