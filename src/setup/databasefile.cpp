#include "setup/databasefile.h"

#include "data/database.h"
#include "data/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik {

namespace {

QString shown(const QString& path)
{
    return QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(path));
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void report(const FileJob& job, int percent)
{
    if (job.progress)
        job.progress(percent == FileJob::kWorking ? percent : qBound(0, percent, 100));
}

// One plain connection to a file, closed when it goes.
class Connection final
{
public:
    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open(const QString& path, int flags, QString* error)
    {
        const QByteArray native = QFile::encodeName(path);
        const int rc = sqlite3_open_v2(native.constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            *error = QStringLiteral("%1 cannot be opened: %2").arg(shown(path), message(rc));
            close();
            return false;
        }
        sqlite3_busy_timeout(m_db, 3000);
        return true;
    }
    void close()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // A read transaction that has read the schema, so the file stays one consistent image until it ends.
    bool beginRead(const QString& what, QString* error)
    {
        int rc = exec("BEGIN");
        if (rc == SQLITE_OK)
            rc = exec("SELECT COUNT(*) FROM sqlite_master");
        if (rc != SQLITE_OK)
            *error = QStringLiteral("%1 cannot be read: %2").arg(what, message(rc));
        return rc == SQLITE_OK;
    }
    QString message(int rc) const
    {
        return QString::fromUtf8(m_db && sqlite3_errcode(m_db) != SQLITE_OK ? sqlite3_errmsg(m_db)
                                                                            : sqlite3_errstr(rc));
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A new empty file beside `target`, made exclusively so that no other file is ever taken over, and locked
// for as long as the operation runs. A file of this kind that no one holds was left by a run that was
// killed; the next run in that folder removes it.
class Temporary final
{
public:
    Temporary() = default;
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    bool make(const QString& target, QString* error)
    {
        removeAbandoned(target);
        QByteArray pattern = QFile::encodeName(target) + ".XXXXXX" + kSuffix;
        m_fd = ::mkstemps(pattern.data(), static_cast<int>(std::strlen(kSuffix)));
        if (m_fd < 0) {
            *error = QStringLiteral("The folder %1 cannot be written: %2")
                         .arg(shown(QFileInfo(target).absolutePath()), systemError(errno));
            return false;
        }
        ::flock(m_fd, LOCK_EX);
        m_path = QFile::decodeName(pattern);
        return true;
    }
    const QString& path() const { return m_path; }

private:
    static constexpr const char* kSuffix = ".quorvik-part";

    static void removeAbandoned(const QString& target)
    {
        const QFileInfo info(target);
        const QDir dir = info.absoluteDir();
        const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(info.fileName()) +
                                      QStringLiteral("\\.[A-Za-z0-9]{6}") +
                                      QRegularExpression::escape(QString::fromLatin1(kSuffix)) + QLatin1Char('$'));
        const QStringList names =
            dir.entryList({info.fileName() + QStringLiteral(".*") + QString::fromLatin1(kSuffix)}, QDir::Files);
        for (const QString& name : names) {
            if (!ours.match(name).hasMatch())
                continue;
            const QByteArray path = QFile::encodeName(dir.filePath(name));
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.constData());
            ::close(fd);
        }
    }

    QString m_path;
    int m_fd = -1;
};

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Gives the new file the permissions of the one it replaces.
void keepPermissions(const QString& from, const QString& to)
{
    if (QFileInfo::exists(from))
        QFile::setPermissions(to, QFile::permissions(from));
}

// Copies every page of the open source database into the file at `target` with SQLite's backup API.
bool copyPages(sqlite3* source, const QString& target, const FileJob& job, int from, int to, QString* error)
{
    Connection dest;
    if (!dest.open(target, SQLITE_OPEN_READWRITE, error))
        return false;
    // The copy is synced and checked as a whole before it is used; a copy cut short is thrown away.
    dest.exec("PRAGMA journal_mode = OFF");
    dest.exec("PRAGMA synchronous = OFF");
    // Pages go to the file as they are copied rather than all at the end, which keeps memory small.
    dest.exec("PRAGMA cache_size = 8");
    sqlite3_backup* backup = sqlite3_backup_init(dest.handle(), "main", source, "main");
    if (!backup) {
        *error = dest.message(SQLITE_ERROR);
        return false;
    }
    int rc = SQLITE_OK;
    int busy = 0;
    const int step = job.pagesPerStep > 0 ? job.pagesPerStep : -1;
    do {
        rc = sqlite3_backup_step(backup, step);
        const int total = sqlite3_backup_pagecount(backup);
        if (total > 0)
            report(job,
                   from + static_cast<int>(qint64(to - from) * (total - sqlite3_backup_remaining(backup)) / total));
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > 150)
                break;
            sqlite3_sleep(20);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        *error = dest.message(rc != SQLITE_DONE ? rc : finish);
        return false;
    }
    dest.close();
    return true;
}

// Copies the file of the open source database byte for byte into `target`. The caller holds a read
// transaction on the source, so no one commits to it meanwhile and the copy is one consistent image. A
// database in WAL mode keeps part of itself in its -wal file and is copied page by page instead.
bool copyDatabase(sqlite3* source, const QString& sourcePath, const QString& target, const FileJob& job, int from,
                  int to, QString* error)
{
    const int in = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(shown(sourcePath), systemError(errno));
        return false;
    }
    // Closing this descriptor drops the process's locks on the file; by then the copy is complete.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closeIn{in};
    unsigned char header[20] = {};
    if (::pread(in, header, sizeof header, 0) == sizeof header && (header[18] == 2 || header[19] == 2))
        return copyPages(source, target, job, from, to, error);

    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(shown(target), systemError(errno));
        return false;
    }
    Closer closeOut{out};
    struct stat info;
    if (::fstat(in, &info) != 0) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(shown(sourcePath), systemError(errno));
        return false;
    }
    const qint64 total = info.st_size;
    const qint64 chunk = job.pagesPerStep > 0 ? qint64(job.pagesPerStep) * 4096 : qint64(8) << 20;
    bool inKernel = true;
    QByteArray buffer;
    qint64 done = 0;
    while (done < total) {
        const size_t want = static_cast<size_t>(qMin(chunk, total - done));
        ssize_t n;
        if (inKernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false; // across file systems, or not offered: plain reads and writes
                continue;
            }
        } else {
            buffer.resize(static_cast<qsizetype>(want));
            n = ::read(in, buffer.data(), want);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer.constData() + written, static_cast<size_t>(n - written));
                if (w < 0 && errno != EINTR) {
                    n = -1;
                    break;
                }
                written += qMax<ssize_t>(w, 0);
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = QStringLiteral("%1 cannot be written: %2").arg(shown(target), systemError(errno));
            return false;
        }
        if (n == 0) {
            *error = QStringLiteral("%1 became shorter while it was copied.").arg(shown(sourcePath));
            return false;
        }
        done += n;
        report(job, from + static_cast<int>(qint64(to - from) * done / total));
    }
    return true;
}

// Renames `from` over `to` in one step and syncs the folder, so the rename survives a power cut. Once the
// rename is done the file is replaced, whatever the folder's sync says.
bool replaceFile(const QString& from, const QString& to, QString* error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QStringLiteral("%1 cannot be replaced: %2").arg(shown(to), systemError(errno));
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// Holds the database file exclusively while it is replaced, so that no other connection is in the middle
// of reading or writing it; an unfinished write of the old file is rolled back first, so that its journal
// never meets the new file. A file that is not a database at all needs no lock, unless it has a journal.
bool lockForReplace(const QString& database, Connection* lock, QString* error)
{
    if (!QFileInfo::exists(database))
        return true;
    if (!lock->open(database, SQLITE_OPEN_READWRITE, error))
        return false;
    const int rc = lock->exec("BEGIN EXCLUSIVE");
    if (rc == SQLITE_OK)
        return true;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        *error = QStringLiteral("The database file %1 is in use by another program.").arg(shown(database));
        return false;
    }
    const QString why = lock->message(rc);
    lock->close();
    if (QFileInfo(database + QStringLiteral("-journal")).size() > 0) {
        *error = QStringLiteral("The database file %1 cannot be locked: %2").arg(shown(database), why);
        return false;
    }
    return true;
}

bool singleOk(sqlite3* db, const char* sql, QString* error)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    QStringList lines;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE)
        lines << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (lines == QStringList{QStringLiteral("ok")})
        return true;
    *error = lines.mid(0, 3).join(QLatin1Char('\n'));
    return false;
}

struct VacuumProgress
{
    const FileJob* job;
    QByteArray target;
    qint64 sourceSize;
};

int vacuumProgress(void* context)
{
    const auto* p = static_cast<const VacuumProgress*>(context);
    struct stat info;
    if (p->sourceSize > 0 && ::stat(p->target.constData(), &info) == 0)
        report(*p->job, static_cast<int>(qMin<qint64>(80, info.st_size * 80 / p->sourceSize)));
    return 0;
}

} // namespace

bool syncFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int why = errno;
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("%1 cannot be written to the disk: %2").arg(shown(path), systemError(why));
        return false;
    }
    ::close(fd);
    return true;
}

bool syncFolder(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be opened: %2").arg(shown(folder), systemError(errno));
        return false;
    }
    // Some file systems cannot sync a folder (EINVAL); their renames are as lasting as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    const int why = errno;
    ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("The folder %1 cannot be written to the disk: %2").arg(shown(folder), systemError(why));
    return ok;
}

QString fileSizeText(qint64 bytes, const QLocale& locale)
{
    QLocale general = locale;
    general.setNumberOptions(QLocale::OmitGroupSeparator);
    return general.toString(static_cast<double>(bytes) / 1024.0, 'g', 15) + QStringLiteral(" KB");
}

FileResult backupDatabaseFile(const QString& database, const QString& folder, const FileJob& job)
{
    FileResult result;
    const QFileInfo dir(folder);
    if (!dir.isDir()) {
        result.error = QStringLiteral("The folder %1 does not exist.").arg(shown(folder));
        return result;
    }
    const QString target = QDir(folder).absoluteFilePath(QString::fromLatin1(kDatabaseFileName));
    if (sameFile(target, database)) {
        result.error = QStringLiteral("The backup would replace the database itself. Choose another folder.");
        return result;
    }
    report(job, 0);

    // A read transaction on the live file keeps the copy one consistent image.
    Connection source;
    if (!source.open(database, SQLITE_OPEN_READWRITE, &result.error) ||
        !source.beginRead(QStringLiteral("The database file %1").arg(shown(database)), &result.error))
        return result;

    Temporary made;
    if (!made.make(target, &result.error))
        return result;
    const QString& temp = made.path();
    if (!copyDatabase(source.handle(), database, temp, job, 0, 95, &result.error) || !syncFile(temp, &result.error)) {
        QFile::remove(temp);
        return result;
    }
    source.exec("ROLLBACK");
    source.close();
    keepPermissions(database, temp);
    if (!replaceFile(temp, target, &result.error)) {
        QFile::remove(temp);
        return result;
    }
    report(job, 100);
    result.ok = true;
    return result;
}

FileResult restoreDatabaseFile(const QString& database, const QString& folder, const FileJob& job)
{
    FileResult result;
    const QString backup = QDir(folder).absoluteFilePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo(backup).isFile()) {
        result.error = QStringLiteral("There is no backup %1.").arg(shown(backup));
        return result;
    }
    report(job, 0);

    // The backup is only read: a damaged one stays as it was.
    Connection source;
    if (!source.open(backup, SQLITE_OPEN_READONLY, &result.error) ||
        !source.beginRead(QStringLiteral("The backup %1").arg(shown(backup)), &result.error))
        return result;
    Temporary made;
    if (!made.make(database, &result.error))
        return result;
    const QString& temp = made.path();
    auto fail = [&](const QString& why) {
        QFile::remove(temp);
        result.error = why;
        return result;
    };
    QString why;
    if (!copyDatabase(source.handle(), backup, temp, job, 0, 70, &why))
        return fail(QStringLiteral("The backup %1 cannot be copied: %2").arg(shown(backup), why));
    source.exec("ROLLBACK");
    source.close();

    // The copy is what start-up will open: it gets the same checks.
    QFile header(temp);
    if (header.open(QIODevice::ReadOnly) && header.read(20).mid(18, 2).contains('\x02')) {
        header.close();
        Connection settle;
        if (settle.open(temp, SQLITE_OPEN_READWRITE, &why))
            settle.exec("PRAGMA journal_mode = DELETE");
    }
    header.close();
    report(job, FileJob::kWorking);
    if (const auto problem = Database::check(temp)) {
        QString text = *problem;
        text.replace(QDir::toNativeSeparators(QFileInfo(temp).absoluteFilePath()), QDir::toNativeSeparators(backup));
        return fail(text);
    }
    report(job, 90);
    keepPermissions(database, temp);
    if (!syncFile(temp, &why))
        return fail(why);

    Connection lock;
    if (!lockForReplace(database, &lock, &why) || !replaceFile(temp, database, &why))
        return fail(why);
    lock.exec("ROLLBACK");
    report(job, 100);
    result.ok = true;
    return result;
}

QString repairFilePath(const QString& database)
{
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral("trelby2.mdb"));
}

FileResult repairDatabaseFile(const QString& database, const FileJob& job)
{
    FileResult result;
    const QString temp = repairFilePath(database);
    const QFileInfo tempInfo(temp);
    if (tempInfo.exists() || tempInfo.isSymLink()) {
        result.error = QStringLiteral("%1 is left from an earlier repair.").arg(shown(temp));
        return result;
    }
    if (!QFileInfo(database).isFile()) {
        result.error = QStringLiteral("The database file %1 does not exist.").arg(shown(database));
        return result;
    }
    report(job, 0);

    QString why;
    auto fail = [&](const QString& text) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        result.error = text;
        return result;
    };
    {
        Connection live;
        if (!live.open(database, SQLITE_OPEN_READWRITE, &result.error))
            return result;
        live.exec("PRAGMA mmap_size = 1073741824");
        VacuumProgress progress{&job, QFile::encodeName(temp), QFileInfo(database).size()};
        if (job.progress)
            sqlite3_progress_handler(live.handle(), 4096, vacuumProgress, &progress);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(live.handle(), "VACUUM INTO ?", -1, &stmt, nullptr);
        const QByteArray name = QFile::encodeName(temp);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        sqlite3_progress_handler(live.handle(), 0, nullptr, nullptr);
        if (rc != SQLITE_DONE)
            return fail(
                QStringLiteral("The database file %1 cannot be compacted: %2").arg(shown(database), live.message(rc)));
    }
    report(job, FileJob::kWorking);
    // The copy goes to the disk while it is checked: both must be done before it replaces the database.
    QString syncError;
    auto synced = std::async(std::launch::async, [&temp, &syncError] { return syncFile(temp, &syncError); });
    bool sound;
    {
        Connection copy;
        sound = copy.open(temp, SQLITE_OPEN_READONLY, &why);
        // Mapped, the check reads the pages without copying them: nearly twice as fast on a large file.
        if (sound)
            copy.exec("PRAGMA mmap_size = 1073741824");
        if (sound && !singleOk(copy.handle(), "PRAGMA integrity_check", &why)) {
            why = QStringLiteral("The compacted copy %1 is damaged: %2").arg(shown(temp), why);
            sound = false;
        }
    }
    const bool onDisk = synced.get();
    if (!sound)
        return fail(why);
    if (!onDisk)
        return fail(syncError);
    report(job, 95);
    keepPermissions(database, temp);
    Connection lock;
    if (!lockForReplace(database, &lock, &why) || !replaceFile(temp, database, &why))
        return fail(why);
    lock.exec("ROLLBACK");
    report(job, 100);
    result.ok = true;
    return result;
}

} // namespace quorvik
