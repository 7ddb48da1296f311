#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace quorvik {

// Hand-offs to other programs of the desktop. Nothing goes through a command shell.
class Shell
{
public:
    virtual ~Shell() = default;
    // Opens a URL with the program the desktop has for it; false when nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts a program found on PATH, detached; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    // Finds a program on PATH; empty when absent.
    virtual QString findProgram(const QString& name) = 0;
};

class DesktopShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    QString findProgram(const QString& name) override;
};

// The "mailto:" URL of an address, encoded so that the whole address and nothing else reaches the mail
// program; hands it to the shell. False when nothing took it.
QUrl mailtoUrl(const QString& address);
bool sendMail(Shell& shell, const QString& address);

// Starts the first desktop calculator found on PATH (the next one when it will not start); false when none
// could be started.
bool startCalculator(Shell& shell);

// Opens a web address; only http and https are opened. False otherwise or when nothing took it.
bool openWebAddress(Shell& shell, const QString& address);

} // namespace quorvik
