#include "setup/databasefile.h"

#include "data/database.h"
#include "data/failuretext.h"
#include "data/pagereader.h"
#include "platform/programfolder.h"
#include "platform/sqlitestatement.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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

// Takes the lock that marks repair's copy as in use (see removeRepairLeftover); -1 when it cannot be made.
int makeRepairFile(const QString& temp)
{
    return ::open(QFile::encodeName(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Repair's progress on one scale: each step has its part of the bar, which only moves forward. A step with a
// measure moves by it; one without creeps towards the end of its part as its expected time goes by, moved
// by a beat of its own at least every quarter of a second.
class RepairProgress final
{
public:
    explicit RepairProgress(const FileJob& job) : m_job(job) { m_clock.start(); }
    ~RepairProgress() { stopBeat(); }

    // The steps that follow take what is left of the bar: their parts are scaled into it.
    void rebase()
    {
        std::lock_guard guard(m_mutex);
        m_base = qMax(0, m_last);
    }
    void phase(int from, int to, double expectedSeconds = 1, std::function<double()> measure = {})
    {
        std::lock_guard guard(m_mutex);
        m_from = qMax(scaled(from), m_last);
        m_to = qMax(scaled(to), m_from);
        m_started = m_clock.elapsed();
        m_expected = qMax(0.05, expectedSeconds);
        m_measure = std::move(measure);
    }
    void at(double fraction)
    {
        std::lock_guard guard(m_mutex);
        move(fraction);
    }
    void set(int percent)
    {
        std::lock_guard guard(m_mutex);
        percent = scaled(percent);
        if (percent > m_last) {
            m_last = percent;
            report(m_job, percent);
        }
    }
    // Runs the beat while `work` runs.
    template <typename Work> auto beating(Work&& work)
    {
        startBeat();
        auto result = work();
        stopBeat();
        return result;
    }

private:
    int scaled(int percent) const { return m_base + (100 - m_base) * percent / 100; }
    void move(double fraction)
    {
        const int percent = m_from + static_cast<int>((m_to - m_from) * qBound(0.0, fraction, 1.0));
        if (percent > m_last) {
            m_last = percent;
            report(m_job, percent);
        }
    }
    void beat()
    {
        std::lock_guard guard(m_mutex);
        if (m_measure) {
            move(m_measure());
            return;
        }
        const double seconds = double(m_clock.elapsed() - m_started) / 1000.0;
        move(1.0 - std::exp(-seconds / m_expected));
    }
    void startBeat()
    {
        m_beating = true;
        m_beat = std::thread([this] {
            std::unique_lock lock(m_beatMutex);
            while (m_beating) {
                m_wake.wait_for(lock, std::chrono::milliseconds(250));
                if (m_beating)
                    beat();
            }
        });
    }
    void stopBeat()
    {
        if (!m_beat.joinable())
            return;
        {
            std::lock_guard lock(m_beatMutex);
            m_beating = false;
        }
        m_wake.notify_all();
        m_beat.join();
    }

    const FileJob& m_job;
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    int m_last = -1;
    int m_base = 0;
    int m_from = 0, m_to = 0;
    qint64 m_started = 0;
    double m_expected = 1;
    std::function<double()> m_measure;
    std::thread m_beat;
    std::mutex m_beatMutex;
    std::condition_variable m_wake;
    bool m_beating = false;
};

// Seconds a whole-file step takes on a file of this length, roughly: it sets the pace of a bar without measure.
double expectedSeconds(qint64 bytes, double megabytesPerSecond)
{
    return double(bytes) / (megabytesPerSecond * 1e6) + 0.2;
}

// The rows SQLite itself reads from each table of the damaged file, up to the first damage, leaving out rows
// with every field empty (what it reads from zeros, as past the end of a cut file): the rebuilt file must hold
// at least as many.
qint64 rowsSqliteReads(const QString& database)
{
    SqlConnection old;
    QString ignored;
    if (!openFile(old, database, SQLITE_OPEN_READONLY, &ignored))
        return 0;
    old.exec("PRAGMA writable_schema = ON");
    if (old.exec("BEGIN") != SQLITE_OK || old.exec("SELECT COUNT(*) FROM sqlite_master") != SQLITE_OK)
        return 0;
    qint64 rows = 0;
    for (const QString& table : Database::tableNames()) {
        // length() stops at a NUL: a text of zeros is empty too.
        QStringList lengths;
        for (const QString& field : Database::fieldNames(table))
            lengths << QStringLiteral("coalesce(length(%1), 0)").arg(Database::quoted(field));
        SqlStatement q(old.handle(), QStringLiteral("SELECT rowid, %1 > 0 FROM %2 NOT INDEXED")
                                         .arg(lengths.join(QStringLiteral(" + ")), Database::quoted(table))
                                         .toUtf8()
                                         .constData());
        while (q && q.next())
            rows += q.integer(0) > 0 && q.integer(1) != 0;
    }
    old.exec("ROLLBACK");
    return rows;
}

// Rebuilds the rows of the damaged file into the new file's tables from the file's pages (see PageReader).
// False with the reason when the new file cannot be written.
bool copyRows(PageReader& pages, sqlite3* db, QList<FileResult::TableRows>* counts, bool* damaged,
              RepairProgress& progress, QString* error)
{
    const QStringList& tables = Database::tableNames();
    QList<PageReader::TableShape> shapes;
    struct Inserts
    {
        std::vector<sqlite3_stmt*> list;
        ~Inserts()
        {
            for (sqlite3_stmt* stmt : list)
                sqlite3_finalize(stmt);
        }
    } inserts;
    for (const QString& table : tables) {
        const QStringList fields = Database::fieldNames(table);
        shapes.append({table, static_cast<int>(fields.size())});
        QStringList columns, marks{QStringLiteral("?")};
        for (const QString& field : fields) {
            columns << Database::quoted(field);
            marks << QStringLiteral("?");
        }
        const QByteArray sql =
            QStringLiteral("INSERT OR IGNORE INTO main.%1 (rowid, %2) VALUES (%3)")
                .arg(Database::quoted(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            return false;
        }
        inserts.list.push_back(stmt);
        FileResult::TableRows count;
        count.table = table;
        counts->append(count);
    }
    // The rowids kept in the tables that have an index, to tell which of the index's rows could not be read.
    std::vector<std::vector<qint64>> keptRowids(static_cast<size_t>(tables.size()));
    QList<qint64> indexRoots;
    for (const QString& table : tables) {
        qint64 root = 0;
        for (const auto& entry : pages.schema())
            if (entry.type == QLatin1String("index") && entry.table == table)
                root = entry.root;
        indexRoots << root;
    }
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    const auto sink = [&](int table, qint64 rowid, const std::vector<PageField>& fields, bool partial,
                          PageReader::Found) {
        sqlite3_stmt* stmt = inserts.list[static_cast<size_t>(table)];
        sqlite3_reset(stmt);
        sqlite3_bind_int64(stmt, 1, rowid);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].kind == PageField::Kind::Text)
                sqlite3_bind_text(stmt, int(i) + 2, fields[i].data, fields[i].size, SQLITE_STATIC);
            else
                sqlite3_bind_null(stmt, int(i) + 2);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        sqlite3_reset(stmt);
        if (sqlite3_changes(db) > 0) {
            FileResult::TableRows& count = (*counts)[table];
            ++(partial ? count.partly : count.kept);
            if (indexRoots.at(table) > 0)
                keptRowids[static_cast<size_t>(table)].push_back(rowid);
        }
        return true;
    };
    const qint64 pageCount = qMax<qint64>(1, pages.pageCount());
    QList<PageReader::TableRead> reads;
    const bool read =
        pages.readTables(shapes, sink, &reads, [&](qint64 done) { progress.at(double(done) / double(pageCount)); });
    if (!read) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    for (int t = 0; t < tables.size(); ++t) {
        FileResult::TableRows& count = (*counts)[t];
        const PageReader::TableRead& r = reads.at(t);
        qint64 missing = 0;
        if (indexRoots.at(t) > 0) {
            std::vector<qint64>& kept = keptRowids[static_cast<size_t>(t)];
            std::sort(kept.begin(), kept.end());
            for (const qint64 rowid : pages.indexRowids(indexRoots.at(t)))
                missing += !std::binary_search(kept.begin(), kept.end(), rowid);
        }
        count.lost = qMax(r.unreadable, missing);
        *damaged = *damaged || r.damaged || count.partly > 0 || count.lost > 0;
    }
    return true;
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
    RepairProgress progress(job);
    progress.set(0);
    bool magic = false;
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
        magic = header == QByteArray("SQLite format 3\0", 16);
    }

    // A write cut short leaves a journal: rolled back first, as any open of the file would.
    if (magic && QFileInfo(database + QStringLiteral("-journal")).size() > 0) {
        SqlConnection settle;
        QString ignored;
        if (openFile(settle, database, SQLITE_OPEN_READWRITE, &ignored))
            settle.exec("SELECT COUNT(*) FROM sqlite_master");
    }

    // The pages as they lie in the file: what the header should say, and the schema's trees.
    PageReader pages;
    QString pagesWhy;
    const bool paged = pages.open(database, &pagesWhy);
    if (!magic) {
        // A header wiped or overwritten: the file is taken for the program's when its pages still hold its schema.
        bool ours = false;
        for (const auto& entry : pages.schema())
            ours = ours || (entry.type == QLatin1String("table") && Database::tableNames().contains(entry.name));
        if (!paged || !ours) {
            result.error = QStringLiteral("The database file %1 is not an SQLite database file: there is nothing in "
                                          "it to repair. Restore a backup copy.")
                               .arg(shown(database));
            return result;
        }
    }
    const bool headerDamaged = !magic || (paged && pages.headerDamaged());
    progress.set(1);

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
    QList<FileResult::TableRows> counts;
    bool damaged = false;
    QString why;
    const qint64 length = info.size();

    // A sound file of the program's own schema is compacted by the engine, as fast as it goes; the copy must
    // then pass integrity_check (a damaged index would come along). Anything else is rebuilt below.
    bool compacted = false;
    bool triedCompaction = false;
    const auto refused = headerDamaged ? std::nullopt : Database::check(database, Database::Depth::Schema);
    // Refused for objects of another program in its schema (a trigger, a view) only: nothing is damaged.
    const bool foreignOnly = refused && refused->contains(QLatin1String("is not a Quorvik database"));
    if (!headerDamaged && !refused) {
        triedCompaction = true;
        // The pages are read on a thread of their own meanwhile: SQLite follows an overflow chain that loops or
        // leads into another row's pages without a word, and its copy would then pass its check.
        auto pagesSound = std::async(std::launch::async, [&database] {
            PageReader check;
            QString ignored;
            if (!check.open(database, &ignored))
                return false;
            check.setAnyValues(true);
            QList<PageReader::TableShape> shapes;
            for (const QString& table : Database::tableNames())
                shapes.append({table, static_cast<int>(Database::fieldNames(table).size())});
            QList<PageReader::TableRead> reads;
            bool partial = false;
            check.readTables(
                shapes,
                [&partial](int, qint64, const std::vector<PageField>&, bool part, PageReader::Found) {
                    partial = partial || part;
                    return !partial;
                },
                &reads);
            if (partial)
                return false;
            for (const PageReader::TableRead& read : reads)
                if (read.damaged || read.unreadable > 0)
                    return false;
            return true;
        });
        progress.phase(1, 55, expectedSeconds(length, 250),
                       [&temp, length] { return double(QFileInfo(temp).size()) / double(qMax<qint64>(1, length)); });
        compacted = progress.beating([&] {
            SqlConnection live;
            if (!openFile(live, database, SQLITE_OPEN_READONLY, &why))
                return false;
            live.exec("PRAGMA mmap_size = 1073741824");
            SqlStatement vacuum;
            int rc = vacuum.prepare(live.handle(), "VACUUM INTO ?");
            if (rc == SQLITE_OK)
                rc = vacuum.bind(1, QFile::encodeName(temp));
            if (rc == SQLITE_OK) {
                vacuum.step();
                rc = vacuum.code();
            }
            return rc == SQLITE_DONE;
        });
        compacted = pagesSound.get() && compacted;
        if (compacted) {
            progress.phase(55, 95, expectedSeconds(length, 300));
            compacted = progress.beating([&] { return checkAndSync(temp, temp, "PRAGMA integrity_check", &why); });
        }
        if (compacted) {
            // Rows and indexes are sound but the list of free pages is not: the copy has none, and the original
            // is kept for what it may still hold.
            damaged = paged && pages.freelistDamaged();
        } else if (::ftruncate(held, 0) != 0) {
            return fail(QStringLiteral("%1 cannot be written: %2").arg(shown(temp), systemError(errno)));
        }
    }
    if (!compacted) {
        // Rebuilt from the program's own schema with every row its pages still hold. A file whose compacted copy
        // failed its check, or whose header, free-page list or rows are damaged, is kept; one that only held
        // objects of another program (a trigger, a view) is not.
        damaged = triedCompaction || headerDamaged || !foreignOnly || (paged && pages.freelistDamaged());
        progress.rebase();
        if (!paged)
            return fail(QStringLiteral("The list of tables of the database file %1 is damaged, so its rows cannot "
                                       "be told apart (%2). Restore a backup copy.")
                            .arg(shown(database), pagesWhy));
        for (const QString& table : Database::tableNames()) {
            bool present = false;
            for (const auto& entry : pages.schema())
                present = present || (entry.type == QLatin1String("table") && entry.name == table);
            if (!present)
                return fail(QStringLiteral("The database file %1 lacks the table \"%2\", so it cannot be repaired. "
                                           "Restore a backup copy.")
                                .arg(shown(database), table));
        }
        // What SQLite reads from the damaged file, counted on a thread of its own while the rows are copied (a
        // return before the count ends waits for it).
        auto readableRows = std::async(std::launch::async, [&database] { return rowsSqliteReads(database); });
        {
            SqlConnection fresh;
            if (!openFile(fresh, temp, SQLITE_OPEN_READWRITE, &why))
                return fail(why);
            // The new file is synced and checked as a whole before it is used: no journal needed.
            fresh.exec("PRAGMA journal_mode = OFF");
            fresh.exec("PRAGMA synchronous = OFF");
            sqlite3* db = fresh.handle();
            for (const Database::SchemaObject& object : schema)
                if (object.type == QLatin1String("table") &&
                    sqlite3_exec(db, object.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    return fail(
                        QStringLiteral("%1 cannot be written: %2").arg(shown(temp), fresh.message(SQLITE_ERROR)));
            progress.phase(2, 60);
            QString error;
            if (!copyRows(pages, db, &counts, &damaged, progress, &error))
                return fail(QStringLiteral("%1 cannot be written: %2").arg(shown(temp), error));
            // The indexes are built anew from the rows: a damaged index is mended by this alone.
            progress.phase(60, 70, expectedSeconds(length, 400));
            const bool indexed = progress.beating([&] {
                for (const Database::SchemaObject& object : schema)
                    if (object.type == QLatin1String("index") &&
                        sqlite3_exec(db, object.sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                        return false;
                return true;
            });
            if (!indexed)
                return fail(QStringLiteral("%1 cannot be written: %2").arg(shown(temp), fresh.message(SQLITE_ERROR)));
        }
        // Never worse than the damaged file: the new one holds at least the rows SQLite reads from it.
        progress.phase(70, 78, expectedSeconds(length, 600));
        const qint64 readable = progress.beating([&] { return readableRows.get(); });
        qint64 kept = 0;
        for (const FileResult::TableRows& count : counts)
            kept += count.kept + count.partly;
        if (kept < readable)
            return fail(QStringLiteral("The rebuilt file would hold fewer rows (%1) than can still be read from the "
                                       "damaged file %2 (%3), so the database file is left as it was. Restore a "
                                       "backup copy.")
                            .arg(kept)
                            .arg(shown(database))
                            .arg(readable));
        progress.phase(78, 95, expectedSeconds(length, 300));
        if (!progress.beating([&] { return checkAndSync(temp, temp, "PRAGMA integrity_check", &why); }))
            return fail(why);
    }
    progress.set(95);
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
    progress.set(100);
    result.ok = true;
    result.damaged = damaged;
    if (counts.isEmpty() && damaged) {
        // Compacted: every row came over.
        SqlConnection now;
        if (openFile(now, database, SQLITE_OPEN_READONLY, &why))
            for (const QString& table : Database::tableNames()) {
                FileResult::TableRows count;
                count.table = table;
                SqlStatement q(
                    now.handle(),
                    QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoted(table)).toUtf8().constData());
                if (q && q.next())
                    count.kept = q.integer(0);
                counts.append(count);
            }
    }
    result.tables = counts;
    for (const FileResult::TableRows& count : counts)
        result.rowsKept.append({count.table, count.kept + count.partly});
    return result;
}

} // namespace quorvik
