/*
 * Desktop actions go through a Shell, whose openUrl, findProgram and startDetached DesktopShell
 * hands straight to Qt. The helpers below work on any Shell, so they reach the desktop only
 * through those three calls.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace quorvik {

bool DesktopShell::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopShell::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString DesktopShell::findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

QUrl mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address literally and lets QUrl encode it, so '%' in an address is not
    // read as an escape.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

bool sendMail(Shell& shell, const QString& address)
{
    return shell.openUrl(mailtoUrl(address));
}

// Tries the names in order; a program that is not found or fails to start moves on to the next,
// and false means none could be started.
bool startCalculator(Shell& shell)
{
    static const QStringList calculators = {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                            QStringLiteral("galculator"),       QStringLiteral("mate-calc"),
                                            QStringLiteral("qalculate-gtk"),    QStringLiteral("xcalc")};
    for (const QString& name : calculators) {
        const QString path = shell.findProgram(name);
        if (!path.isEmpty() && shell.startDetached(path, {}))
            return true;
    }
    return false;
}

bool openWebAddress(Shell& shell, const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    // fromUserInput gives a bare host name an http scheme; the checks that follow refuse results
    // without a host, such as file paths, and any scheme other than http or https.
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return shell.openUrl(url);
}

} // namespace quorvik
