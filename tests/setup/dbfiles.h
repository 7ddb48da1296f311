#pragma once

// Database files for the utility's tests: made, filled, read back row by row and compared.

#include "data/database.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace quorvik::test {

// Runs SQL on a file with a plain connection; false with the reason on failure.
inline bool execOn(const QString& path, const QString& sql, QString* error = nullptr)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The delivered database with `bookings` more bookings, each marked with `mark`.
inline bool makeDatabase(const QString& path, int bookings, const QString& mark, QString* error = nullptr)
{
    if (!Database::createDelivered(path, error))
        return false;
    return execOn(path,
                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO Booking (Date, Lake, Name, Notes) SELECT '2026-05-01', 'Lake ' || i, "
                                 "'%2 ' || i, printf('%.*c', 200, 'x') FROM n;")
                      .arg(bookings)
                      .arg(mark),
                  error);
}

// Every row of the 17 tables with its rowid, one line per row; an empty list when the file cannot be read.
inline QStringList rowsOf(const QString& path)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    for (const QString& table : Database::tableNames()) {
        const QByteArray sql =
            QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid").arg(Database::quoted(table)).toUtf8();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return {};
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList fields{table};
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                fields << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << fields.join(QLatin1Char('|'));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            sqlite3_close(db);
            return {};
        }
    }
    sqlite3_close(db);
    return rows;
}

// "ok" when the file passes SQLite's whole-file check, else what is wrong.
inline QString integrityOf(const QString& path)
{
    sqlite3* db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
            QStringList lines;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            if (rc != SQLITE_DONE)
                lines << QString::fromUtf8(sqlite3_errmsg(db));
            result = lines.join(QLatin1Char('\n'));
        }
        sqlite3_finalize(stmt);
    }
    if (result.isEmpty())
        result = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return result;
}

inline QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The files of a folder, by name.
inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The pages of one table or index of a file in the order of its tree ("leaf" or "internal"), from dbstat.
inline QList<int> pagesOf(const QString& path, const QString& name, const char* type)
{
    QList<int> pages;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ? AND pagetype = ? ORDER BY path", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            const QByteArray n = name.toUtf8();
            sqlite3_bind_text(stmt, 1, n.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, type, -1, SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                pages << sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return pages;
}

// Overwrites one page (numbered from 1) of a file with garbage, as a bad disk block would.
inline bool spoilPage(const QString& path, int page, int pageSize = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(qint64(page - 1) * pageSize))
        return false;
    QByteArray garbage(pageSize, '\x5a');
    if (page == 1)
        return file.seek(100) && file.write(garbage.left(pageSize - 100)) == pageSize - 100;
    return file.write(garbage) == pageSize;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace quorvik::test
