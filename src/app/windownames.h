/*
 * Names each window once, as a Latin-1 character array: startup.cpp registers each factory under
 * its name, the registry's add() gives the name to a window that has no object name, and
 * showMainIfLoaded() looks up kMain.
 */
#pragma once

namespace quorvik::windownames {

// The registry name and object name of each window of the program, spelled here only.
inline constexpr char kMain[] = "frmMain";
// Keep every name distinct: the factory table keeps only the last factory inserted under a name,
// and find() returns the first loaded window with that name.
inline constexpr char kBooking[] = "frmBooking";
inline constexpr char kContact[] = "frmAddcontact";
inline constexpr char kTrip[] = "frmAddtrip";
inline constexpr char kReminderList[] = "frmReminder";
inline constexpr char kReminder[] = "frmAddreminder";
inline constexpr char kCalendar[] = "frmCalendar";
inline constexpr char kPicture[] = "frmPicture";
inline constexpr char kAbout[] = "frmAbout";
inline constexpr char kUpdate[] = "frmUpdate";
inline constexpr char kSetup[] = "frmSetup";
inline constexpr char kInvoice[] = "frmInvoice";
inline constexpr char kSearch[] = "frmFind";
inline constexpr char kDbUtility[] = "frmDbutility";
inline constexpr char kGear[] = "frmFgear";
inline constexpr char kPatterns[] = "frmPatterns";
inline constexpr char kLog[] = "frmDiary";
inline constexpr char kPageFinder[] = "frmFinddiary";

} // namespace quorvik::windownames
