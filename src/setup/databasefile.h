#pragma once

#include <QList>
#include <QLocale>
#include <QPair>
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
    // Repair: whether rows had to be recovered past damaged pages, the rows kept in each table, and the
    // name under which the damaged file was kept.
    bool damaged = false;
    QList<QPair<QString, qint64>> rowsKept; // whole and partly kept
    // Repair of a damaged file, per table: rows kept whole, rows kept with the fields that still read (the
    // rest left empty), and rows seen in the file that could not be read.
    struct TableRows
    {
        QString table;
        qint64 kept = 0;
        qint64 partly = 0;
        qint64 lost = 0;
    };
    QList<TableRows> tables;
    QString keptAs;
};

// Writes a consistent copy of the database file as "trelby.mdb" into the folder: copied into a new
// temporary file there, synced, then renamed over the earlier backup. A failure leaves the earlier backup
// as it was and no temporary file.
FileResult backupDatabaseFile(const QString& database, const QString& folder, const FileJob& job = {});

// Replaces the database file with the "trelby.mdb" of the folder: its pages copied beside the database as one
// state (a backup rewritten meanwhile is read again or refused) and checked while they are copied, every page
// of that same state (quick_check) and the copy's schema (nothing but the program's own), synced and renamed
// over it. A file that fails a check changes nothing. A symbolic link is written through to its target. The
// progress only moves forward: copy and check on one scale.
FileResult restoreDatabaseFile(const QString& database, const QString& folder, const FileJob& job = {});

// The name of repair's compacted copy, beside the database file.
QString repairFilePath(const QString& database);

// Compacts a sound database file into "trelby2.mdb" beside it. A damaged one (pages, header or free-page
// list) is rebuilt there from the program's own schema with every row its pages still hold, read from the
// pages themselves (rows below a damaged inner page too), with its rowid; the indexes are built anew. The new
// file must pass integrity_check and start-up's checks and hold at least the rows SQLite reads from the
// damaged one; it is then synced and renamed over the database, and the damaged file is kept beside it
// under a dated name. Otherwise the database file stays as it was and the reason is given.
// A left-over "trelby2.mdb" of a killed repair is removed first.
FileResult repairDatabaseFile(const QString& database, const FileJob& job = {});

// Removes what a killed restore or repair left beside the database: copies in the making and repair's file
// with its journal, when no running operation holds them.
void removeLeftovers(const QString& database);

// fsync of a file, and of a folder (so that a rename in it lasts).
bool syncFile(const QString& path, QString* error = nullptr);
bool syncFolder(const QString& folder, QString* error = nullptr);

// A file's length as the utility shows it: bytes / 1024 in the general number form of the locale, no
// thousands separator, followed by " KB".
QString fileSizeText(qint64 bytes, const QLocale& locale = QLocale());

} // namespace quorvik
