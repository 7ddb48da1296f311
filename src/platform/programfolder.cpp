#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvik {

QString programFolder()
{
    const QString home = qEnvironmentVariable("QUORVIK_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Quorvik"));
}

QString programFile(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

QString documentsFolder()
{
    // A folder that exists: a dialog given a missing one opens elsewhere with the folder's name typed in.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() || !QFileInfo(docs).isDir() ? QDir::homePath() : docs;
}

} // namespace quorvik
