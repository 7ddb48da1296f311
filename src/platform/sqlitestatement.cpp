/*
 * Thin owners of SQLite handles: SqlConnection opens and closes one connection, and SqlStatement
 * prepares one statement on it and records the result code of the last prepare or step. The
 * statement also keeps the connection it was prepared on, so errorText can ask that connection for
 * its message. Moving a statement hands over all three members and leaves the source empty with
 * SQLITE_OK.
 */
#include "platform/sqlitestatement.h"

#include <QFile>

#include <utility>

namespace quorvik {

int SqlConnection::open(const QString& path, int flags)
{
    return open(QFile::encodeName(path).constData(), flags);
}

int SqlConnection::open(const char* utf8Path, int flags)
{
    // Any handle already held is closed first, so opening again replaces the earlier connection
    // instead of keeping two.
    close();
    return sqlite3_open_v2(utf8Path, &m_db, flags, nullptr);
}

void SqlConnection::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

QString SqlConnection::message(int rc) const
{
    // With no handle, or with a handle that reports no error, the message falls back to SQLite's
    // generic text for rc.
    return QString::fromUtf8(m_db && sqlite3_errcode(m_db) != SQLITE_OK ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_code(std::exchange(other.m_code, SQLITE_OK))
{
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before the other's is taken; sqlite3_finalize
        // accepts a null statement.
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_code = std::exchange(other.m_code, SQLITE_OK);
    }
    return *this;
}

int SqlStatement::prepare(sqlite3* db, const char* utf8, int bytes, size_t* used)
{
    finalize();
    m_db = db;
    // With no connection the statement stays empty after finalize(), so valid() is false and
    // errorText gives the text of SQLITE_MISUSE.
    if (!db) {
        m_code = SQLITE_MISUSE;
        return m_code;
    }
    const char* tail = nullptr;
    m_code = sqlite3_prepare_v2(db, utf8, bytes, &m_stmt, &tail);
    // The count runs from the start of the text to where SQLite stopped: for "SELECT 1; SELECT 2"
    // it is 9, covering the first statement and its semicolon.
    if (used)
        *used = tail ? static_cast<size_t>(tail - utf8) : static_cast<size_t>(bytes);
    return m_code;
}

void SqlStatement::finalize()
{
    // Finalizing also resets the code, so code() reads SQLITE_OK on an empty statement.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_code = SQLITE_OK;
}

QString SqlStatement::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(m_code));
}

} // namespace quorvik
