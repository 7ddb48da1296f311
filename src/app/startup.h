#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace quorvik {

struct Services;

// Registers the factory of every window of the program.
void registerWindows(Services& services);

// Lets the data sources tell the user of failures that no command reports (typed text that could not be
// stored as its window unloads) through the message service.
void installFailureNotice(Services& services);

// Puts the shipped files into the program folder, opens the database file and shows the main window.
// On failure shows a message naming the file and returns false; the file is left as it was.
bool startProgram(Services& services);

// Checks every page of the open database file off the window's thread; a damaged file is reported in a
// warning that says what to do. startProgram() calls it once the main window shows.
void startWholeFileCheck(Services& services);

// The hand-off after the backup question was answered Yes: shows the database utility window, when the
// program has one, once every other window has closed. Returns it, or nullptr.
QWidget* showDatabaseUtility(Services& services);

// Ends the program: every window unloads and the database connection closes.
void endProgram(Services& services);

} // namespace quorvik
