#pragma once

#include <QLocale>
#include <QString>

#include <functional>

namespace quorvik {

// How a whole-file operation reports its progress. The callback runs on the thread doing the work.
struct FileJob
{
    static constexpr int kWorking = -1;
    std::function<void(int percent)> progress; // 0 to 100, or kWorking while a check runs that has no measure
    int pagesPerStep = 2048;                   // pages copied between two progress calls
};

struct FileResult
{
    bool ok = false;
    QString error; // why it failed, for the user
};

// Writes a consistent copy of the database file as "trelby.mdb" into the folder: copied into a new
// temporary file there, synced, then renamed over the earlier backup. A failure leaves the earlier backup
// as it was and no temporary file.
FileResult backupDatabaseFile(const QString& database, const QString& folder, const FileJob& job = {});

// Replaces the database file with the "trelby.mdb" of the folder: copied beside the database, checked as
// start-up checks the database, synced and renamed over it. A file that fails a check changes nothing.
FileResult restoreDatabaseFile(const QString& database, const QString& folder, const FileJob& job = {});

// The name of repair's compacted copy, beside the database file.
QString repairFilePath(const QString& database);

// Compacts the database file into "trelby2.mdb" beside it, checks the copy, syncs it and renames it over
// the database. Fails without touching anything while "trelby2.mdb" exists.
FileResult repairDatabaseFile(const QString& database, const FileJob& job = {});

// fsync of a file, and of a folder (so that a rename in it lasts).
bool syncFile(const QString& path, QString* error = nullptr);
bool syncFolder(const QString& folder, QString* error = nullptr);

// A file's length as the utility shows it: bytes / 1024 in the general number form of the locale, no
// thousands separator, followed by " KB".
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale());

} // namespace quorvik
