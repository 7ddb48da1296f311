#pragma once

#include <QString>

namespace quorvik {

// The folder that holds the database file, the report templates and the help file:
// $QUORVIK_HOME when set, else the XDG data folder's "Quorvik".
QString programFolder();

// The full path of a file of the program folder.
QString programFile(const QString& folder, const QString& name);

// The user's Documents folder, where the open and save dialogs start.
QString documentsFolder();

inline constexpr const char* kDatabaseFileName = "trelby.mdb";
inline constexpr const char* kHelpFileName = "trelby.hlp";

} // namespace quorvik
