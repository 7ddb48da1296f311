#pragma once

#include <QString>

namespace quorvik {

// Puts every shipped file that is missing into the folder, and makes the delivered database when
// trelby.mdb is missing. Existing files are never overwritten. Returns false with a message on failure.
bool installShippedFiles(const QString& folder, QString* error);

} // namespace quorvik
