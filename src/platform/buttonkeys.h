#pragma once

namespace quorvik {

// Enter and Return on a focused push button or tool button click it, as Space does, in every window of the
// program. Keys on other controls are left alone, so a window's default button keeps its role. Installed
// once on the application; calling it again does nothing.
void installButtonKeys();

} // namespace quorvik
