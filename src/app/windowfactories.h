#pragma once

#include "app/windownames.h"

class QWidget;

namespace quorvik {

struct Services;

// One factory per window of the program; each lives beside its window. A factory that returns nullptr
// leaves the window out (the commands that open it do nothing).
QWidget* makeMainWindow(Services& services);      // frmMain
QWidget* makeBookingEditor(Services& services);   // frmBooking
QWidget* makeContactEditor(Services& services);   // frmAddcontact
QWidget* makeTripSummary(Services& services);     // frmAddtrip
QWidget* makeReminderList(Services& services);    // frmReminder
QWidget* makeReminderEditor(Services& services);  // frmAddreminder
QWidget* makeCalendar(Services& services);        // frmCalendar
QWidget* makePictureWindow(Services& services);   // frmPicture
QWidget* makeAboutBox(Services& services);        // frmAbout
QWidget* makeUpdateWindow(Services& services);    // frmUpdate
QWidget* makeSetupWindow(Services& services);     // frmSetup
QWidget* makeInvoice(Services& services);         // frmInvoice
QWidget* makeSearchWindow(Services& services);    // frmFind
QWidget* makeDatabaseUtility(Services& services); // frmDbutility
QWidget* makeGearWindow(Services& services);      // frmFgear
QWidget* makePatternsWindow(Services& services);  // frmPatterns
QWidget* makeLogWindow(Services& services);       // frmDiary
QWidget* makePageFinder(Services& services);      // frmFinddiary

} // namespace quorvik
