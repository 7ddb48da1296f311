#pragma once

#include <QString>

namespace quorvik {

class Database;
class MessageService;
class FileDialogService;
class Shell;
class WindowRegistry;
class ReportComponent;
class HelpDialog;
class PicturePrinter;

// What every window is given: the database, the platform services, the window registry and the
// program folder. The main window puts its report component and help dialog here when it loads.
struct Services
{
    Database& database;
    MessageService& messages;
    FileDialogService& files;
    Shell& shell;
    WindowRegistry& windows;
    QString folder;

    ReportComponent* report = nullptr; // CrystalReport1 of the main window
    HelpDialog* help = nullptr;        // dlgHelp of the main window
    PicturePrinter* printer = nullptr; // prints the pictures window's picture
    bool uncleanExit = false;          // the program before this one did not end cleanly (its lock was left)

    QString file(const QString& name) const;
};

} // namespace quorvik
