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
// Left-overs of a killed backup, restore, repair or whole-file check are removed first. When the file
// cannot serve, says why and offers the database utility (Restore or Repair): with Yes shows it alone and
// returns true, with No returns false. The file is left as it was.
bool startProgram(Services& services);

// Checks every page of the open database file off the window's thread; a damaged file is reported in a
// warning that says what to do. At once after a program that did not end cleanly, otherwise only when the
// file has not passed the check for a day. startProgram() calls it once the main window shows.
void startWholeFileCheck(Services& services, bool afterUncleanExit = false);

// The hand-off after the backup question was answered Yes: shows the database utility window, when the
// program has one, once every other window has closed. Returns it, or nullptr.
QWidget* showDatabaseUtility(Services& services);

// Ends the program: every window unloads and the database connection closes. What is stored is what Exit
// stores: text typed into boxes that have no Save (the main window's remarks and notes) is written, a row still
// being added or edited whose Save was not pressed is dropped. Ended by a signal (a logout, Ctrl+C), no one is
// there to answer a question, so a write that fails is not asked about.
void endProgram(Services& services, bool endedBySignal = false);

} // namespace quorvik
