#pragma once

#include <QString>

class QApplication;

namespace quorvik {

struct Services;

// Registers the factory of every window of the program.
void registerWindows(Services& services);

// Puts the shipped files into the program folder, opens the database file and shows the main window.
// On failure shows a message naming the file and returns false; the file is left as it was.
bool startProgram(Services& services);

// Ends the program: every window unloads and the database connection closes.
void endProgram(Services& services);

} // namespace quorvik
