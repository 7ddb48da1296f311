/*
 * Finds where the program keeps its data, the paths of files inside that folder and a documents
 * folder for dialogs, and fills the data folder on first use. installShippedFiles() makes the
 * folder if needed, copies in each file under the resource prefix :/shipped that is not already
 * there, and only then creates the delivered database, so files already in place are never
 * overwritten.
 */
#include "data/programfolder.h"

#include "data/database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvik {

QString programFolder()
{
    // A QUORVIK_HOME value wins outright; otherwise the XDG data folder, or ~/.local/share when
    // that is unset, gets a Quorvik subfolder.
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

bool installShippedFiles(const QString& folder, QString* error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The program folder \"%1\" could not be made.").arg(folder);
        return false;
    }
    QDirIterator it(QStringLiteral(":/shipped"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // Only the file name is kept, so files from subfolders of :/shipped land flat in one
        // folder, and a later file with a name already copied is skipped.
        const QString target = dir.filePath(QFileInfo(source).fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(source, target)) {
            if (error)
                *error = QStringLiteral("The file \"%1\" could not be written.").arg(target);
            return false;
        }
        // A copy of a resource file keeps the resource's read-only mode, so the owner is given
        // write access here.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const QString database = dir.filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo::exists(database) && !QFileInfo(database).isSymLink())
        return Database::createDelivered(database, error);
    return true;
}

} // namespace quorvik
