/*
 * Copies each file from the :/shipped resource tree into the folder unless a file of that name is
 * already there, then has Database create the delivered database when its file is absent. The
 * first failure stops the work and returns false, with a message in error when one is given.
 */
#include "data/shippedfiles.h"

#include "data/database.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace quorvik {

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
        // Files from subfolders all land flat in the one folder by name alone, so the first file
        // of a given name wins.
        const QString target = dir.filePath(QFileInfo(source).fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(source, target)) {
            if (error)
                *error = QStringLiteral("The file \"%1\" could not be written.").arg(target);
            return false;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    const QString database = dir.filePath(QString::fromLatin1(kDatabaseFileName));
    // A symlink at the database path is left alone even when it points nowhere and exists() is
    // false.
    if (!QFileInfo::exists(database) && !QFileInfo(database).isSymLink())
        return Database::createDelivered(database, error);
    return true;
}

} // namespace quorvik
