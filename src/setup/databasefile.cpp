#include "setup/databasefile.h"

#include "data/database.h"
#include "data/failuretext.h"
#include "platform/programfolder.h"
#include "platform/sqlitestatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Opens a plain connection to a file, waiting a while for another program's lock.
bool openFile(SqlConnection& connection, const QString& path, int flags, QString* error)
{
    const int rc = connection.open(path, flags);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(shown(path), connection.message(rc));
        connection.close();
        return false;
    }
    sqlite3_busy_timeout(connection.handle(), 3000);
    return true;
}

// A read transaction that has read the schema, so the file stays one consistent image until it ends.
bool beginRead(SqlConnection& connection, const QString& what, QString* error)
{
    int rc = connection.exec("BEGIN");
    if (rc == SQLITE_OK)
        rc = connection.exec("SELECT COUNT(*) FROM sqlite_master");
    if (rc != SQLITE_OK)
        *error = QStringLiteral("%1 cannot be read: %2").arg(what, connection.message(rc));
    return rc == SQLITE_OK;
}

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

public:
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

private:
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

// Sends a file being written to the disk as it grows: each new part is started on its way at once and the one
// before it waited for, so that the copy's progress is what has reached the disk and the closing sync has little
// left to do. Write errors show here or in that sync.
class WriteBehind final
{
public:
    explicit WriteBehind(int fd) : m_fd(fd) {}

    bool written(qint64 end)
    {
        if (end <= m_started)
            return true;
        if (::sync_file_range(m_fd, m_started, end - m_started, SYNC_FILE_RANGE_WRITE) != 0)
            return unsupported();
        if (m_started > m_waited &&
            ::sync_file_range(m_fd, m_waited, m_started - m_waited,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
            return unsupported();
        m_waited = m_started;
        m_started = end;
        return true;
    }

private:
    // A file system that does not take the hint is synced as a whole at the end.
    bool unsupported() const { return errno == EINVAL || errno == ENOSYS || errno == ESPIPE || errno == EOPNOTSUPP; }

    int m_fd;
    qint64 m_started = 0;
    qint64 m_waited = 0;
};

// How far a copy has come, 0 to 1.
using Share = std::function<void(double)>;

// Copies every page of the open source database into the file at `target` with SQLite's backup API, and syncs it.
bool copyPages(sqlite3* source, const QString& target, const FileJob& job, const Share& copied, QString* error)
{
    SqlConnection dest;
    if (!openFile(dest, target, SQLITE_OPEN_READWRITE, error))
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
    const int side = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    WriteBehind behind(side);
    int rc = SQLITE_OK;
    int busy = 0;
    const int step = job.pagesPerStep > 0 ? job.pagesPerStep : -1;
    do {
        rc = sqlite3_backup_step(backup, step);
        const int total = sqlite3_backup_pagecount(backup);
        if (side >= 0) {
            struct stat info;
            if (::fstat(side, &info) == 0)
                behind.written(info.st_size);
        }
        if (total > 0)
            copied(double(total - sqlite3_backup_remaining(backup)) / total);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > 150)
                break;
            sqlite3_sleep(20);
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    const bool whole = rc == SQLITE_DONE && finish == SQLITE_OK;
    if (!whole)
        *error = dest.message(rc != SQLITE_DONE ? rc : finish);
    dest.close();
    // Closed after the connection: closing a descriptor of the file drops the process's locks on it.
    if (side >= 0)
        ::close(side);
    return whole && syncFile(target, error);
}

// Copies the file of the open source database byte for byte into `target` and syncs it. The caller holds a read
// transaction on the source, so no one commits to it meanwhile and the copy is one consistent image. A
// database in WAL mode keeps part of itself in its -wal file and is copied page by page instead.
bool copyDatabase(sqlite3* source, const QString& sourcePath, const QString& target, const FileJob& job,
                  const Share& copied, QString* error, qint64 length = -1, int* keptOpen = nullptr)
{
    const int in = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(shown(sourcePath), systemError(errno));
        return false;
    }
    // Closing this descriptor drops the process's locks on the file, the read transaction's among them: by then
    // the copy is complete. A caller still reading the file in that transaction closes it itself (keptOpen).
    struct Closer
    {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeIn{in};
    if (keptOpen) {
        *keptOpen = in;
        closeIn.fd = -1;
    }
    unsigned char header[20] = {};
    if (::pread(in, header, sizeof header, 0) == sizeof header && (header[18] == 2 || header[19] == 2))
        return copyPages(source, target, job, copied, error);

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
    // The database's pages only: bytes past them (a file padded or grown by something else) are not its.
    const qint64 total = length >= 0 ? qMin<qint64>(length, info.st_size) : info.st_size;
    const qint64 chunk = job.pagesPerStep > 0 ? qint64(job.pagesPerStep) * 4096 : qint64(8) << 20;
    bool inKernel = true;
    QByteArray buffer;
    WriteBehind behind(out);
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
        if (!behind.written(done)) {
            *error = QStringLiteral("%1 cannot be written to the disk: %2").arg(shown(target), systemError(errno));
            return false;
        }
        copied(double(done) / double(total));
    }
    // On the descriptor that wrote it, so that no write error of the copy goes unseen.
    if (::fsync(out) != 0) {
        *error = QStringLiteral("%1 cannot be written to the disk: %2").arg(shown(target), systemError(errno));
        return false;
    }
    return true;
}

// Progress that only moves forward: a step back (a share estimated low) is not shown.
class ForwardProgress final
{
public:
    explicit ForwardProgress(const FileJob& job) : m_job(job) {}
    void operator()(int percent)
    {
        if (percent <= m_last)
            return;
        m_last = percent;
        report(m_job, percent);
    }
    // Part of the scale from `from` to `to`.
    void operator()(int from, int to, double share) { (*this)(from + int((to - from) * qBound(0.0, share, 1.0))); }

private:
    const FileJob& m_job;
    int m_last = -1;
};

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
bool lockForReplace(const QString& database, SqlConnection* lock, QString* error)
{
    if (!QFileInfo::exists(database))
        return true;
    if (!openFile(*lock, database, SQLITE_OPEN_READWRITE, error))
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
    SqlStatement q(db, sql);
    if (q.code() != SQLITE_OK) {
        *error = q.errorText();
        return false;
    }
    QStringList lines;
    while (q.next())
        lines << q.text(0);
    if (q.code() != SQLITE_DONE)
        lines << q.errorText();
    q.finalize();
    if (lines == QStringList{QStringLiteral("ok")})
        return true;
    *error = failure::firstLines(lines);
    return false;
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
    ForwardProgress progress(job);
    progress(0);

    // A read transaction on the live file keeps the copy one consistent image.
    SqlConnection source;
    if (!openFile(source, database, SQLITE_OPEN_READWRITE, &result.error) ||
        !beginRead(source, QStringLiteral("The database file %1").arg(shown(database)), &result.error))
        return result;

    Temporary made;
    if (!made.make(target, &result.error))
        return result;
    const QString& temp = made.path();
    if (!copyDatabase(
            source.handle(), database, temp, job, [&progress](double share) { progress(0, 95, share); },
            &result.error)) {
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
    progress(100);
    result.ok = true;
    return result;
}

namespace {

// The file a database path stands for: the target of a symbolic link, so that a restore or repair writes
// through the link instead of replacing it with a file.
QString resolvedTarget(const QString& database)
{
    const QFileInfo info(database);
    if (!info.isSymLink())
        return database;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? info.symLinkTarget() : target;
}

struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec changed{};
    timespec modified{};
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.changed = info.st_ctim;
    stamp.modified = info.st_mtim;
    return stamp;
}

double secondsSince(const timespec& when)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec - when.tv_sec) + double(now.tv_nsec - when.tv_nsec) / 1e9;
}

// The file's stamp once nothing has written to it for a moment: file times move in steps of a few
// milliseconds, so a write within the same step as the stamp would not show in a later stamp. Nothing when
// the file keeps changing.
std::optional<FileStamp> settledStamp(const QString& path)
{
    for (int wait = 0; wait < 100; ++wait) {
        const auto stamp = stampOf(path);
        if (!stamp)
            return std::nullopt;
        if (secondsSince(stamp->changed) > 0.05)
            return stamp;
        ::usleep(20000);
    }
    return std::nullopt;
}

// Runs integrity_check or quick_check on a file; true when it says "ok".
bool fileIsSound(const QString& path, const char* pragma, QString* why)
{
    SqlConnection copy;
    if (!openFile(copy, path, SQLITE_OPEN_READONLY, why))
        return false;
    // Mapped, the check reads the pages without copying them: nearly twice as fast on a large file.
    copy.exec("PRAGMA mmap_size = 1073741824");
    return singleOk(copy.handle(), pragma, why);
}

// Syncs `temp` while it is checked as start-up checks the database (the whole file and its schema); both
// must be done before it replaces anything. The reason names `shownAs` in place of the temporary file.
bool checkAndSync(const QString& temp, const QString& shownAs, const char* pragma, QString* why)
{
    QString syncError;
    auto synced = std::async(std::launch::async, [&temp, &syncError] { return syncFile(temp, &syncError); });
    QString problem;
    bool sound = true;
    // The schema first: a field of another type also shows as values the whole-file check calls wrong, and
    // the schema's check says what is foreign.
    if (const auto refused = Database::check(temp, Database::Depth::Schema)) {
        problem = *refused;
        problem.replace(QDir::toNativeSeparators(QFileInfo(temp).absoluteFilePath()),
                        QDir::toNativeSeparators(shownAs));
        sound = false;
    } else if (!fileIsSound(temp, pragma, &problem)) {
        problem = QStringLiteral("The database file %1 is damaged:\n%2").arg(shown(shownAs), problem);
        sound = false;
    }
    const bool onDisk = synced.get();
    if (!sound)
        *why = problem;
    else if (!onDisk)
        *why = syncError;
    return sound && onDisk;
}

// A layer over the default file system of SQLite that notes which pages of a file SQLite has read (read or
// mapped), so that a check that reads every page can show how far it has come.
struct CountedFile
{
    sqlite3_file base; // first: SQLite sees this
    sqlite3_io_methods methods;
    sqlite3_file* real;      // the default file system's file, right behind this one
    std::vector<bool>* seen; // pages read; touched only under the connection's lock
    std::atomic<qint64>* pagesSeen;
};

constexpr const char* kCountedVfs = "quorvik-counted";

CountedFile* counted(sqlite3_file* file)
{
    return reinterpret_cast<CountedFile*>(file);
}

void notePages(CountedFile* f, sqlite3_int64 offset, int amount)
{
    // Whole pages only: the header read at the start is 100 bytes.
    if (amount < 512 || !f->seen)
        return;
    const auto page = static_cast<size_t>(offset / amount);
    if (page >= f->seen->size())
        f->seen->resize(page + 1 + f->seen->size() / 2);
    if (!(*f->seen)[page]) {
        (*f->seen)[page] = true;
        f->pagesSeen->fetch_add(1, std::memory_order_relaxed);
    }
}

const sqlite3_io_methods& countedMethods()
{
    static const sqlite3_io_methods methods = {
        3,
        [](sqlite3_file* f) {
            CountedFile* c = counted(f);
            const int rc = c->real->pMethods ? c->real->pMethods->xClose(c->real) : SQLITE_OK;
            delete c->seen;
            delete c->pagesSeen;
            return rc;
        },
        [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
            CountedFile* c = counted(f);
            notePages(c, offset, amount);
            return c->real->pMethods->xRead(c->real, data, amount, offset);
        },
        [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            return counted(f)->real->pMethods->xWrite(counted(f)->real, data, amount, offset);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
            return counted(f)->real->pMethods->xTruncate(counted(f)->real, size);
        },
        [](sqlite3_file* f, int flags) { return counted(f)->real->pMethods->xSync(counted(f)->real, flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
            return counted(f)->real->pMethods->xFileSize(counted(f)->real, size);
        },
        [](sqlite3_file* f, int lock) { return counted(f)->real->pMethods->xLock(counted(f)->real, lock); },
        [](sqlite3_file* f, int lock) { return counted(f)->real->pMethods->xUnlock(counted(f)->real, lock); },
        [](sqlite3_file* f, int* out) { return counted(f)->real->pMethods->xCheckReservedLock(counted(f)->real, out); },
        [](sqlite3_file* f, int op, void* arg) {
            return counted(f)->real->pMethods->xFileControl(counted(f)->real, op, arg);
        },
        [](sqlite3_file* f) { return counted(f)->real->pMethods->xSectorSize(counted(f)->real); },
        [](sqlite3_file* f) { return counted(f)->real->pMethods->xDeviceCharacteristics(counted(f)->real); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return counted(f)->real->pMethods->xShmMap(counted(f)->real, region, size, extend, out);
        },
        [](sqlite3_file* f, int offset, int n, int flags) {
            return counted(f)->real->pMethods->xShmLock(counted(f)->real, offset, n, flags);
        },
        [](sqlite3_file* f) { counted(f)->real->pMethods->xShmBarrier(counted(f)->real); },
        [](sqlite3_file* f, int deleteFlag) {
            return counted(f)->real->pMethods->xShmUnmap(counted(f)->real, deleteFlag);
        },
        [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            CountedFile* c = counted(f);
            const int rc = c->real->pMethods->xFetch(c->real, offset, amount, out);
            if (rc == SQLITE_OK && *out)
                notePages(c, offset, amount);
            return rc;
        },
        [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return counted(f)->real->pMethods->xUnfetch(counted(f)->real, offset, page);
        },
    };
    return methods;
}

// Registers the counting layer once; false when the default file system cannot carry it.
bool countedVfsReady()
{
    static const bool ready = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        if (!real || real->iVersion < 1)
            return false;
        static sqlite3_vfs vfs = {};
        vfs.iVersion = 1;
        vfs.szOsFile = int(sizeof(CountedFile)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kCountedVfs;
        vfs.pAppData = real;
        vfs.xOpen = [](sqlite3_vfs* v, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            CountedFile* c = counted(file);
            c->base.pMethods = nullptr;
            c->real = reinterpret_cast<sqlite3_file*>(c + 1);
            c->real->pMethods = nullptr;
            c->seen = nullptr;
            c->pagesSeen = nullptr;
            const int rc = r->xOpen(r, name, c->real, flags, outFlags);
            if (c->real->pMethods) {
                c->methods = countedMethods();
                c->methods.iVersion = qMin(3, c->real->pMethods->iVersion);
                // Only the database file itself is counted, not its journal.
                if (flags & SQLITE_OPEN_MAIN_DB) {
                    c->seen = new std::vector<bool>;
                    c->pagesSeen = new std::atomic<qint64>(0);
                }
                c->base.pMethods = &c->methods;
            }
            return rc;
        };
        vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xDelete(r, name, syncDir);
        };
        vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xAccess(r, name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xFullPathname(r, name, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xDlOpen(r, name);
        };
        vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            r->xDlError(r, size, out);
        };
        vfs.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xDlSym(r, handle, symbol);
        };
        vfs.xDlClose = [](sqlite3_vfs* v, void* handle) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            r->xDlClose(r, handle);
        };
        vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xRandomness(r, size, out);
        };
        vfs.xSleep = [](sqlite3_vfs* v, int micro) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xSleep(r, micro);
        };
        vfs.xCurrentTime = [](sqlite3_vfs* v, double* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xCurrentTime(r, out);
        };
        vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
            sqlite3_vfs* r = static_cast<sqlite3_vfs*>(v->pAppData);
            return r->xGetLastError ? r->xGetLastError(r, size, out) : 0;
        };
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return ready;
}

// Opens a file read-only through the counting layer (or plainly, where it cannot be had).
bool openCounted(SqlConnection& connection, const QString& path, QString* error)
{
    if (!countedVfsReady())
        return openFile(connection, path, SQLITE_OPEN_READONLY, error);
    const QByteArray uri =
        "file:" + QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded(QUrl::RemoveScheme) +
        "?mode=ro&vfs=" + kCountedVfs;
    const int rc = connection.open(uri.constData(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (rc != SQLITE_OK) {
        *error = QStringLiteral("%1 cannot be opened: %2").arg(shown(path), connection.message(rc));
        connection.close();
        return false;
    }
    sqlite3_busy_timeout(connection.handle(), 3000);
    return true;
}

// quick_check over every page of an open connection, on a thread of its own, in the connection's present
// read transaction. How far it has come is the share of the file's pages it has read.
class PageCheck final
{
public:
    PageCheck(sqlite3* db, qint64 pages) : m_pages(qMax<qint64>(1, pages))
    {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods &&
            file->pMethods->xRead == countedMethods().xRead)
            m_seen = counted(file)->pagesSeen;
        // Mapped, the check reads the pages without copying them.
        sqlite3_exec(db, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
        m_result = std::async(std::launch::async, [db] {
            QString why;
            const bool sound = singleOk(db, "PRAGMA quick_check", &why);
            return std::make_pair(sound, why);
        });
    }
    ~PageCheck()
    {
        if (m_result.valid())
            m_result.wait();
    }

    // 0 to 1; 0 throughout where the pages read are not known.
    double share() const { return m_seen ? double(m_seen->load(std::memory_order_relaxed)) / double(m_pages) : 0; }
    bool waitFor(int msecs) const
    {
        return m_result.wait_for(std::chrono::milliseconds(msecs)) == std::future_status::ready;
    }
    // Waits for the end; true when the file is sound, else why not.
    bool sound(QString* why)
    {
        const auto [ok, problem] = m_result.get();
        if (!ok)
            *why = problem;
        return ok;
    }

private:
    const qint64 m_pages;
    std::atomic<qint64>* m_seen = nullptr;
    std::future<std::pair<bool, QString>> m_result;
};

// Repair's copy and its journal when no repair holds them.
void removeRepairLeftover(const QString& database)
{
    const QString temp = repairFilePath(database);
    const QByteArray native = QFile::encodeName(temp);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(native.constData());
            ::unlink(QFile::encodeName(temp + QStringLiteral("-journal")).constData());
        }
        ::close(fd);
    } else if (QFileInfo(temp).isSymLink()) {
        ::unlink(native.constData());
    } else {
        ::unlink(QFile::encodeName(temp + QStringLiteral("-journal")).constData());
    }
}

} // namespace

void removeLeftovers(const QString& database)
{
    Temporary::removeAbandoned(resolvedTarget(database));
    if (resolvedTarget(database) != database)
        Temporary::removeAbandoned(database);
    removeRepairLeftover(resolvedTarget(database));
}

FileResult restoreDatabaseFile(const QString& databasePath, const QString& folder, const FileJob& job)
{
    FileResult result;
    const QString database = resolvedTarget(databasePath);
    removeLeftovers(databasePath);
    const QString backup = QDir(folder).absoluteFilePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo(backup).isFile()) {
        result.error = QStringLiteral("There is no backup %1.").arg(shown(backup));
        return result;
    }
    QFile raw(backup);
    if (!raw.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The backup %1 cannot be read: %2").arg(shown(backup), raw.errorString());
        return result;
    }
    const QByteArray header = raw.read(16);
    raw.close();
    if (header.isEmpty()) {
        result.error = QStringLiteral("The backup %1 is empty.").arg(shown(backup));
        return result;
    }
    if (header != QByteArray("SQLite format 3\0", 16)) {
        result.error = QStringLiteral("The backup %1 is not a Quorvik database: it is not an SQLite database file.")
                           .arg(shown(backup));
        return result;
    }
    ForwardProgress progress(job);
    progress(0);

    // The backup is read as one state: a file that something rewrites meanwhile is read again, and refused
    // when it does not hold still.
    for (int attempt = 0;; ++attempt) {
        const auto before = settledStamp(backup);
        if (!before) {
            result.error =
                QStringLiteral("The backup %1 keeps changing: another program is writing it.").arg(shown(backup));
            return result;
        }
        // Only read: a damaged backup stays as it was.
        SqlConnection source;
        if (!openCounted(source, backup, &result.error) ||
            !beginRead(source, QStringLiteral("The backup %1").arg(shown(backup)), &result.error))
            return result;
        qint64 pages = -1, pageSize = -1;
        {
            SqlStatement q(source.handle(), "SELECT page_count, page_size FROM pragma_page_count, pragma_page_size");
            if (q && q.next()) {
                pages = q.integer(0);
                pageSize = q.integer(1);
            }
        }
        if (pages <= 0 || pageSize <= 0) {
            result.error =
                QStringLiteral("The backup %1 cannot be read: %2").arg(shown(backup), source.message(SQLITE_ERROR));
            return result;
        }
        const qint64 length = pages * pageSize;
        if (length > before->size) {
            result.error = QStringLiteral("The backup %1 is damaged: it is shorter than its pages.").arg(shown(backup));
            return result;
        }

        Temporary made;
        if (!made.make(database, &result.error))
            return result;
        const QString& temp = made.path();
        auto fail = [&](const QString& why) {
            QFile::remove(temp);
            result.error = why;
            return result;
        };
        bool wal = false;
        {
            QFile file(backup);
            wal = file.open(QIODevice::ReadOnly) && file.read(20).mid(18, 2).contains('\x02');
        }

        // A plain backup is checked while it is copied: the check reads, in the same read transaction, the
        // state the copy is taken from, and the file holds still meanwhile (the transaction keeps writers out,
        // the stamp shows any other), so the copy is byte for byte what was checked. A backup in WAL mode is
        // copied page by page through the connection, and its copy is checked after.
        std::optional<PageCheck> check;
        if (!wal)
            check.emplace(source.handle(), pages);
        auto copying = [&](double copied) {
            progress(0, 95, wal ? copied / 2 : (copied + (check ? check->share() : 0)) / 2);
        };
        QString why;
        int copiedFrom = -1; // closed once the check is done, since closing it drops the read transaction's lock
        const bool copiedWhole =
            copyDatabase(source.handle(), backup, temp, job, copying, &why, length, check ? &copiedFrom : nullptr);
        bool sound = true;
        QString problem;
        if (check) {
            if (!copiedWhole)
                sqlite3_interrupt(source.handle());
            while (!check->waitFor(200))
                copying(1);
            sound = check->sound(&problem);
            check.reset();
        }
        source.exec("ROLLBACK");
        source.close();
        if (copiedFrom >= 0)
            ::close(copiedFrom);
        const bool held = stampOf(backup) == before;
        if (!copiedWhole && held)
            return fail(QStringLiteral("The backup %1 cannot be copied: %2").arg(shown(backup), why));
        if (!held) {
            QFile::remove(temp);
            if (attempt < 3)
                continue;
            result.error = QStringLiteral("The backup %1 changed while it was read: another program is writing it.")
                               .arg(shown(backup));
            return result;
        }

        if (wal) {
            // A backup in WAL mode becomes a plain file, as the program keeps it.
            {
                SqlConnection settle;
                if (openFile(settle, temp, SQLITE_OPEN_READWRITE, &why))
                    settle.exec("PRAGMA journal_mode = DELETE");
            }
            SqlConnection copy;
            if (!openCounted(copy, temp, &why))
                return fail(why);
            PageCheck copyCheck(copy.handle(), pages);
            while (!copyCheck.waitFor(200))
                progress(0, 95, 0.5 + copyCheck.share() / 2);
            sound = copyCheck.sound(&problem);
            copy.close();
            if (sound && !syncFile(temp, &why))
                return fail(why);
        }
        // What start-up will open: the program's own schema, and every page sound. The schema first: a field
        // of another type also shows as values the whole-file check calls wrong, and the schema's check says
        // what is foreign.
        if (auto refused = Database::check(temp, Database::Depth::Schema)) {
            refused->replace(QDir::toNativeSeparators(QFileInfo(temp).absoluteFilePath()),
                             QDir::toNativeSeparators(backup));
            return fail(*refused);
        }
        if (!sound)
            return fail(QStringLiteral("The database file %1 is damaged:\n%2").arg(shown(backup), problem));
        progress(95);
        keepPermissions(database, temp);

        SqlConnection lock;
        if (!lockForReplace(database, &lock, &why) || !replaceFile(temp, database, &why))
            return fail(why);
        lock.exec("ROLLBACK");
        progress(100);
        result.ok = true;
        return result;
    }
}

QString repairFilePath(const QString& database)
{
    return QFileInfo(database).absoluteDir().filePath(QStringLiteral("trelby2.mdb"));
}

namespace {

// Copies the rows of one table of the damaged file into the same table of the new file, rowids kept. The
// rows go over in chunks inside SQLite (the file is attached to the new file's connection as "old"); a chunk
// that meets damage is rolled back whole and taken again row by row through a connection of its own
// (`source`), which passes over what cannot be read: it seeks on by rowid past the damaged part of the
// table's tree and goes on with the rows after it.
struct TableCopy
{
    qint64 rows = 0;
    bool damaged = false;
};

constexpr int kRowsPerChunk = 8192;
constexpr int kRowsAfterDamage = 256; // rows taken one by one after damage before chunks resume

bool copyTable(sqlite3* source, sqlite3* db, const QString& table, const QStringList& fields, TableCopy* copy,
               QString* error)
{
    QStringList columns;
    for (const QString& field : fields)
        columns << Database::quoted(field);
    const QString list = columns.join(QStringLiteral(", "));
    const QString name = Database::quoted(table);
    const QByteArray chunkSql =
        QStringLiteral("INSERT INTO main.%1 (rowid, %2) SELECT rowid, %2 FROM old.%1 NOT INDEXED WHERE rowid >= ? "
                       "ORDER BY rowid LIMIT %3")
            .arg(name, list)
            .arg(kRowsPerChunk)
            .toUtf8();
    const QByteArray lastSql = QStringLiteral("SELECT max(rowid) FROM main.%1").arg(name).toUtf8();
    const QByteArray select =
        QStringLiteral("SELECT rowid, %1 FROM main.%2 NOT INDEXED WHERE rowid >= ? ORDER BY rowid")
            .arg(list, name)
            .toUtf8();
    const QByteArray probe =
        QStringLiteral("SELECT rowid FROM main.%1 NOT INDEXED WHERE rowid >= ? ORDER BY rowid LIMIT 1")
            .arg(name)
            .toUtf8();
    QStringList marks;
    for (int i = 0; i <= fields.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray insert = QStringLiteral("INSERT INTO main.%1 (rowid, %2) VALUES (%3)")
                                  .arg(name, list, marks.join(QStringLiteral(", ")))
                                  .toUtf8();
    SqlStatement chunk;
    SqlStatement last;
    SqlStatement read;
    SqlStatement seek;
    SqlStatement write;
    auto finish = [&](bool ok, sqlite3* failed = nullptr) {
        if (!ok && error->isEmpty())
            *error = QString::fromUtf8(sqlite3_errmsg(failed ? failed : db));
        return ok;
    };
    if (read.prepare(source, select.constData()) != SQLITE_OK || seek.prepare(source, probe.constData()) != SQLITE_OK)
        return finish(false, source);
    if (chunk.prepare(db, chunkSql.constData()) != SQLITE_OK || last.prepare(db, lastSql.constData()) != SQLITE_OK ||
        write.prepare(db, insert.constData()) != SQLITE_OK)
        return finish(false);
    // Whether a read from `from` on gets past the damage: done (a row or the end), or fails again.
    auto readable = [&](qint64 from) {
        seek.reset();
        seek.bind(1, from);
        return seek.step() != SqlStatement::Step::Error;
    };
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    qint64 next = std::numeric_limits<qint64>::min();
    for (;;) {
        // A chunk inside SQLite; rolled back whole when it meets damage.
        chunk.reset();
        chunk.bind(1, next);
        chunk.step();
        const int rc = chunk.code();
        if (rc == SQLITE_DONE) {
            const int added = sqlite3_changes(db);
            if (added == 0)
                return finish(true);
            copy->rows += added;
            last.reset();
            if (!last.next())
                return finish(false);
            const qint64 top = last.integer(0);
            last.reset();
            if (top == kLast)
                return finish(true);
            next = top + 1;
            continue;
        }
        if (rc != SQLITE_CORRUPT && rc != SQLITE_NOTADB && rc != SQLITE_ERROR)
            return finish(false); // the new file cannot be written (no room, no permission) or no memory
        chunk.reset();

        // Row by row from the chunk's start, past the damage, then on for some rows before chunks resume.
        if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return finish(false);
        qint64 sinceDamage = -1; // rows since the last damage; -1 before any
        bool ended = false;
        while (!ended && (sinceDamage < 0 || sinceDamage < kRowsAfterDamage)) {
            read.reset();
            read.bind(1, next);
            int step = SQLITE_ROW;
            while (read.next()) {
                const qint64 rowid = read.integer(0);
                // The program's rows are numbered from 1: a row numbered otherwise was read from a page of
                // garbage (a page past a cut end reads as zeros).
                if (rowid <= 0) {
                    copy->damaged = true;
                    sinceDamage = 0;
                    next = rowid + 1;
                    continue;
                }
                write.reset();
                for (int i = 0; i <= fields.size(); ++i)
                    write.bindColumn(i + 1, read, i);
                if (write.step() != SqlStatement::Step::Done) {
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                    return finish(false);
                }
                ++copy->rows;
                if (sinceDamage >= 0)
                    ++sinceDamage;
                if (rowid == kLast) {
                    step = SQLITE_DONE;
                    break;
                }
                next = rowid + 1;
                if (sinceDamage >= kRowsAfterDamage)
                    break;
            }
            if (step == SQLITE_ROW)
                step = read.code(); // SQLITE_ROW still when it stopped after a row
            read.reset();
            if (step == SQLITE_DONE) {
                ended = true;
                break;
            }
            if (step == SQLITE_ROW)
                break; // enough rows after the damage: chunks again
            if (step == SQLITE_NOMEM || step == SQLITE_IOERR || step == SQLITE_INTERRUPT) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return finish(false, source);
            }
            copy->damaged = true;
            sinceDamage = 0;
            // Past the damage: steps that double until a read gets through, then halving back to the first
            // rowid from which it does.
            const qint64 failed = next;
            qint64 passed = failed;
            bool found = false;
            for (qint64 stride = 1;; stride *= 2) {
                if (failed > kLast - stride)
                    break;
                if (readable(failed + stride)) {
                    passed = failed + stride;
                    found = true;
                    break;
                }
                if (stride > kLast / 2)
                    break;
            }
            if (!found) {
                ended = true; // nothing readable after the damage
                break;
            }
            qint64 low = failed; // fails
            while (passed - low > 1) {
                const qint64 middle = low + (passed - low) / 2;
                (readable(middle) ? passed : low) = middle;
            }
            next = passed;
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return finish(false);
        if (ended)
            return finish(true);
    }
}

// Takes the lock that marks repair's copy as in use (see removeRepairLeftover); -1 when it cannot be made.
int makeRepairFile(const QString& temp)
{
    return ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

FileResult repairDatabaseFile(const QString& databasePath, const FileJob& job)
{
    FileResult result;
    const QString database = resolvedTarget(databasePath);
    // What a killed repair or restore left goes first; it never stops this one.
    removeLeftovers(databasePath);
    const QString temp = repairFilePath(database);
    const QFileInfo info(database);
    if (!info.isFile()) {
        result.error = QStringLiteral("The database file %1 does not exist.").arg(shown(database));
        return result;
    }
    {
        QFile raw(database);
        if (!raw.open(QIODevice::ReadOnly)) {
            result.error =
                QStringLiteral("The database file %1 cannot be read: %2").arg(shown(database), raw.errorString());
            return result;
        }
        const QByteArray header = raw.read(16);
        if (header.isEmpty()) {
            result.error = QStringLiteral("The database file %1 is empty: there is nothing in it to repair. Restore a "
                                          "backup copy.")
                               .arg(shown(database));
            return result;
        }
        if (header != QByteArray("SQLite format 3\0", 16)) {
            result.error = QStringLiteral("The database file %1 is not an SQLite database file: there is nothing in "
                                          "it to repair. Restore a backup copy.")
                               .arg(shown(database));
            return result;
        }
    }
    report(job, 0);

    // A write cut short leaves a journal: rolled back first, as any open of the file would.
    if (QFileInfo(database + QStringLiteral("-journal")).size() > 0) {
        SqlConnection settle;
        QString ignored;
        if (openFile(settle, database, SQLITE_OPEN_READWRITE, &ignored))
            settle.exec("SELECT COUNT(*) FROM sqlite_master");
    }

    const int held = makeRepairFile(temp);
    if (held < 0) {
        result.error = QStringLiteral("%1 cannot be made: %2").arg(shown(temp), systemError(errno));
        return result;
    }
    ::flock(held, LOCK_EX);
    struct Held
    {
        int fd;
        ~Held() { ::close(fd); }
    } holdTemp{held};
    auto fail = [&](const QString& text) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        result.error = text;
        return result;
    };

    const QList<Database::SchemaObject>& schema = Database::programSchema();
    QList<QPair<QString, TableCopy>> kept;
    bool damaged = false;
    QString why;

    // A sound file of the program's own schema is compacted by the engine, as fast as it goes; the copy must
    // then pass integrity_check (a damaged index would come along). Anything else is rebuilt below.
    bool compacted = false;
    if (!Database::check(database, Database::Depth::Schema)) {
        {
            SqlConnection live;
            if (openFile(live, database, SQLITE_OPEN_READONLY, &why)) {
                live.exec("PRAGMA mmap_size = 1073741824");
                SqlStatement vacuum;
                int rc = vacuum.prepare(live.handle(), "VACUUM INTO ?");
                if (rc == SQLITE_OK)
                    rc = vacuum.bind(1, QFile::encodeName(temp));
                if (rc == SQLITE_OK) {
                    vacuum.step();
                    rc = vacuum.code();
                }
                compacted = rc == SQLITE_DONE;
            }
        }
        report(job, 60);
        if (compacted) {
            report(job, FileJob::kWorking);
            compacted = checkAndSync(temp, temp, "PRAGMA integrity_check", &why);
        }
        if (!compacted) {
            // Damaged: rebuilt from the rows, and the original is kept.
            damaged = true;
            if (::ftruncate(held, 0) != 0)
                return fail(QStringLiteral("%1 cannot be written: %2").arg(shown(temp), systemError(errno)));
        }
    }
    if (!compacted) {
        // The new file is made from the program's own schema; the rows of the 17 tables are copied into it.
        {
            // The damaged file on a connection of its own, only read, for the rows taken one by one. Its read
            // transaction lasts over the whole copy, so no one can write the file meanwhile: it is read as one state.
            SqlConnection old;
            if (!openFile(old, database, SQLITE_OPEN_READONLY, &why))
                return fail(why);
            // Reads a file whose length falls short of its pages (a cut tail) instead of refusing it whole.
            old.exec("PRAGMA writable_schema = ON");
            old.exec("PRAGMA mmap_size = 1073741824");
            if (old.exec("BEGIN") != SQLITE_OK || old.exec("SELECT COUNT(*) FROM sqlite_master") != SQLITE_OK)
                return fail(QStringLiteral("The list of tables of the database file %1 is damaged, so its rows cannot "
                                           "be told apart (%2). Restore a backup copy.")
                                .arg(shown(database), old.message(SQLITE_CORRUPT)));
            SqlConnection fresh;
            if (!openFile(fresh, temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, &why))
                return fail(why);
            // A chunk that meets damage is rolled back: the new file needs its journal, in memory (it is synced
            // and checked as a whole before it is used).
            fresh.exec("PRAGMA journal_mode = MEMORY");
            fresh.exec("PRAGMA synchronous = OFF");
            fresh.exec("PRAGMA writable_schema = ON");
            sqlite3* db = fresh.handle();
            {
                const QByteArray uri =
                    "file:" + QUrl::fromLocalFile(database).toEncoded(QUrl::RemoveScheme) + "?mode=ro";
                SqlStatement attach;
                int rc = attach.prepare(db, "ATTACH ? AS old");
                if (rc == SQLITE_OK)
                    rc = attach.bind(1, uri);
                if (rc == SQLITE_OK) {
                    attach.step();
                    rc = attach.code();
                }
                attach.finalize();
                if (rc != SQLITE_DONE)
                    return fail(QStringLiteral("The database file %1 cannot be opened: %2")
                                    .arg(shown(database), fresh.message(rc)));
                fresh.exec("PRAGMA old.mmap_size = 1073741824");
            }
            for (const Database::SchemaObject& object : schema)
                if (object.type == QLatin1String("table") &&
                    sqlite3_exec(db, object.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    return fail(
                        QStringLiteral("%1 cannot be written: %2").arg(shown(temp), fresh.message(SQLITE_ERROR)));
            const QStringList& tables = Database::tableNames();
            for (int t = 0; t < tables.size(); ++t) {
                const QString& table = tables.at(t);
                // The fields the damaged file still has; one it lacks stays empty.
                QStringList present;
                {
                    SqlStatement info(old.handle(), "SELECT name FROM pragma_table_info(?)");
                    if (info) {
                        info.bind(1, table.toUtf8());
                        while (info.next())
                            present << info.text(0);
                    }
                }
                if (present.isEmpty())
                    return fail(QStringLiteral("The database file %1 lacks the table \"%2\", so it cannot be repaired. "
                                               "Restore a backup copy.")
                                    .arg(shown(database), table));
                QStringList fields;
                for (const QString& field : Database::fieldNames(table))
                    if (present.contains(field))
                        fields << field;
                TableCopy copy;
                QString error;
                if (!copyTable(old.handle(), db, table, fields, &copy, &error))
                    return fail(QStringLiteral("%1 cannot be written: %2").arg(shown(temp), error));
                damaged = damaged || copy.damaged;
                kept.append({table, copy});
                report(job, 5 + 70 * (t + 1) / static_cast<int>(tables.size()));
            }
            fresh.exec("DETACH old");
            old.exec("ROLLBACK");
            old.close();
            // The indexes are built anew from the rows: a damaged index is mended by this alone.
            for (const Database::SchemaObject& object : schema)
                if (object.type == QLatin1String("index") &&
                    sqlite3_exec(db, object.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    return fail(
                        QStringLiteral("%1 cannot be written: %2").arg(shown(temp), fresh.message(SQLITE_ERROR)));
        }
        report(job, FileJob::kWorking);
        if (!checkAndSync(temp, temp, "PRAGMA integrity_check", &why))
            return fail(why);
    }
    report(job, 95);
    keepPermissions(database, temp);

    SqlConnection lock;
    if (!lockForReplace(database, &lock, &why))
        return fail(why);
    if (damaged) {
        // The damaged file stays beside the new one under a dated name: nothing of it is lost.
        const QString dated = QFileInfo(database).absoluteDir().filePath(
            QStringLiteral("trelby-damaged-%1.mdb")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"))));
        if (::link(QFile::encodeName(database).constData(), QFile::encodeName(dated).constData()) != 0 &&
            !QFile::copy(database, dated))
            return fail(QStringLiteral("The damaged file %1 cannot be kept as %2: %3")
                            .arg(shown(database), shown(dated), systemError(errno)));
        result.keptAs = dated;
    }
    if (!replaceFile(temp, database, &why)) {
        if (!result.keptAs.isEmpty())
            QFile::remove(result.keptAs);
        return fail(why);
    }
    lock.exec("ROLLBACK");
    report(job, 100);
    result.ok = true;
    result.damaged = damaged;
    for (const auto& [table, copy] : kept)
        result.rowsKept.append({table, copy.rows});
    return result;
}

} // namespace quorvik
