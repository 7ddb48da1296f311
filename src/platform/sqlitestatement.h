#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <string_view>

namespace quorvik {

// One plain SQLite connection, closed when it goes. Statements still open keep it alive until they end.
class SqlConnection final
{
public:
    SqlConnection() = default;
    ~SqlConnection() { close(); }
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens the file at path with the sqlite3_open_v2 flags; the result code. A connection that failed to
    // open stays until close() so that message() can tell why.
    int open(const QString& path, int flags);
    int open(const char* utf8Path, int flags);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3* handle() const { return m_db; }
    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // Why the last call failed: the connection's message while it holds an error, else the text of rc.
    QString message(int rc) const;

private:
    sqlite3* m_db = nullptr;
};

// One prepared statement, finalized when it goes.
class SqlStatement final
{
public:
    enum class Step { Row, Done, Error };

    SqlStatement() = default;
    // Prepares the first statement of the UTF-8 text; valid() tells whether it compiled.
    SqlStatement(sqlite3* db, const char* utf8) { prepare(db, utf8); }
    SqlStatement(sqlite3* db, const QByteArray& utf8) { prepare(db, utf8); }
    SqlStatement(sqlite3* db, const QString& sql) { prepare(db, sql); }
    ~SqlStatement() { sqlite3_finalize(m_stmt); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;

    // Finalizes what it held and prepares the first statement of the text (up to its first NUL): the result code.
    int prepare(sqlite3* db, const char* utf8) { return prepare(db, utf8, -1, nullptr); }
    int prepare(sqlite3* db, const QByteArray& utf8) { return prepare(db, utf8.constData(), -1, nullptr); }
    int prepare(sqlite3* db, const QString& sql) { return prepare(db, sql.toUtf8()); }
    // The same for text that need not end in a NUL; the bytes of the text that the statement took (with what
    // precedes it) go to *used.
    int prepare(sqlite3* db, std::string_view utf8, size_t* used)
    {
        return prepare(db, utf8.data(), static_cast<int>(utf8.size()), used);
    }
    void finalize();

    bool valid() const { return m_stmt != nullptr; }
    explicit operator bool() const { return valid(); }
    sqlite3* connection() const { return m_db; }
    // The result code of the last prepare or step.
    int code() const { return m_code; }
    // The connection's message for the last failure.
    QString errorText() const;

    Step step()
    {
        m_code = sqlite3_step(m_stmt);
        return m_code == SQLITE_ROW ? Step::Row : m_code == SQLITE_DONE ? Step::Done : Step::Error;
    }
    // Steps once: true while it gives a row.
    bool next() { return step() == Step::Row; }
    void reset() { sqlite3_reset(m_stmt); }

    int bind(int index, qint64 value) { return sqlite3_bind_int64(m_stmt, index, value); }
    int bind(int index, int value) { return sqlite3_bind_int(m_stmt, index, value); }
    // The text is copied.
    int bind(int index, std::string_view utf8)
    {
        return sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    int bind(int index, const QByteArray& utf8) { return bind(index, std::string_view(utf8.constData(), utf8.size())); }
    int bindNull(int index) { return sqlite3_bind_null(m_stmt, index); }
    // A column of the other statement's current row, as it is stored.
    int bindColumn(int index, const SqlStatement& row, int column)
    {
        return sqlite3_bind_value(m_stmt, index, sqlite3_column_value(row.m_stmt, column));
    }
    // The index of a named parameter (":row"), 0 when the statement has none of that name.
    int parameterIndex(const char* name) const { return sqlite3_bind_parameter_index(m_stmt, name); }

    int columnCount() const { return sqlite3_column_count(m_stmt); }
    QString columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, column)); }
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    // The column's text as SQLite holds it, valid until the next step; empty for NULL.
    std::string_view bytes(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
    }
    // The column's text; a null string for NULL.
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    bool readOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }

private:
    int prepare(sqlite3* db, const char* utf8, int bytes, size_t* used);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    int m_code = SQLITE_OK;
};

} // namespace quorvik
