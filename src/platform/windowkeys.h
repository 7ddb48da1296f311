#pragma once

namespace quorvik {

// Keys in every window of the program, installed once on the application (calling it again does nothing):
// - Enter and Return on a focused push button or tool button click it, as Space does. Keys on other
//   controls are left alone, so a window's default button keeps its role.
// - Alt or Meta with a character that no access key of the window took is a command that does not exist
//   here: it types nothing into a text box or drop-down.
void installWindowKeys();

} // namespace quorvik
