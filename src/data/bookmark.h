#pragma once

#include <QtGlobal>

namespace quorvik {

// A row's place in its table: its rowid.
using Bookmark = qint64;

} // namespace quorvik
