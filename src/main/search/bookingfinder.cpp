#include "main/search/bookingfinder.h"

#include "data/database.h"
#include "data/datetext.h"
#include "data/failuretext.h"

#include <QFile>

#include <cstring>
#include <string>

#include <sqlite3.h>

namespace quorvik {

const char* const kBookingDateSet = "\"Date\" IS NOT NULL AND trim(\"Date\") <> '' AND \"Date\" <> '1899-12-30'";

namespace {

constexpr char16_t kSharpS = 0x00DF;

// The word of a search, folded once per statement and kept by SQLite beside it.
struct Needle
{
    explicit Needle(const QString& word) : folded(searchFolded(word))
    {
        ascii = true;
        for (QChar c : std::as_const(folded))
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            asciiBytes = folded.toLatin1();
    }
    QString folded;
    QByteArray asciiBytes;
    bool ascii = false;
};

bool contains(const Needle& needle, const char* text, int bytes)
{
    if (bytes <= 0)
        return false; // the field holds no value
    if (needle.folded.isEmpty())
        return true;
    // Text of plain ASCII folds to plain ASCII: lower-case it and look for the bytes.
    thread_local std::string lower;
    lower.resize(static_cast<size_t>(bytes));
    bool ascii = true;
    for (int i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        lower[static_cast<size_t>(i)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (ascii) {
        if (!needle.ascii)
            return false;
        return memmem(lower.data(), static_cast<size_t>(bytes), needle.asciiBytes.constData(),
                      static_cast<size_t>(needle.asciiBytes.size())) != nullptr;
    }
    return searchFolded(QString::fromUtf8(text, bytes)).contains(needle.folded);
}

void containsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int bytes = sqlite3_value_bytes(values[0]);
    if (auto* kept = static_cast<Needle*>(sqlite3_get_auxdata(context, 1))) {
        sqlite3_result_int(context, contains(*kept, text, bytes) ? 1 : 0);
        return;
    }
    const auto* word = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
    auto* needle = new Needle(word ? QString::fromUtf8(word, sqlite3_value_bytes(values[1])) : QString());
    sqlite3_result_int(context, contains(*needle, text, bytes) ? 1 : 0);
    // SQLite keeps the folded word for the next rows of the statement, or frees it at once.
    sqlite3_set_auxdata(context, 1, needle, [](void* p) { delete static_cast<Needle*>(p); });
}

} // namespace

QString searchFolded(const QString& text)
{
    QString folded = text.normalized(QString::NormalizationForm_C).toCaseFolded();
    if (folded.contains(QChar(kSharpS)))
        folded.replace(QChar(kSharpS), QStringLiteral("ss"));
    return folded;
}

bool registerSearchFunction(sqlite3* db)
{
    return sqlite3_create_function_v2(db, "quorvik_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, containsFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

BookingFinder::~BookingFinder()
{
    close();
}

QString BookingFinder::engineError() const
{
    if (!m_db)
        return QStringLiteral("The database file is not open.");
    const int code = sqlite3_errcode(m_db);
    // Another program's lock is told in plain words, as every window tells it.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return failure::fromCode(code, {});
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

bool BookingFinder::open(const QString& path, QString* error)
{
    close();
    const QByteArray native = QFile::encodeName(path);
    // Read and write as every connection to the file is, so a write cut short elsewhere can be rolled
    // back; query_only keeps this connection from ever writing.
    int rc = sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        Database::shareLockWait(m_db); // one wait for the user action, counted with the program's others
        rc = sqlite3_exec(m_db, "PRAGMA query_only = ON", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && !registerSearchFunction(m_db))
        rc = SQLITE_ERROR;
    sqlite3_stmt* last = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_db, "SELECT max(rowid) FROM \"Booking\"", -1, &last, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(last);
        if (rc == SQLITE_ROW) {
            m_lastRowid = sqlite3_column_int64(last, 0);
            rc = SQLITE_OK;
        }
    }
    m_locked = m_db && (sqlite3_errcode(m_db) == SQLITE_BUSY || sqlite3_errcode(m_db) == SQLITE_LOCKED);
    if (rc != SQLITE_OK) {
        if (error)
            *error = m_db ? engineError() : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_finalize(last);
        close();
        return false;
    }
    sqlite3_finalize(last);
    m_position = m_lastRowid;
    return true;
}

void BookingFinder::close()
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    sqlite3_finalize(m_line);
    m_line = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_lastRowid = 0;
    m_position = 0;
}

bool BookingFinder::start(const QString& searchField, const QString& word, const QString& shownField, QString* error)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    sqlite3_finalize(m_line);
    m_line = nullptr;
    m_position = m_lastRowid;
    if (!m_db) {
        *error = engineError();
        return false;
    }
    const QStringList fields = Database::fieldNames(QStringLiteral("Booking"));
    if (!fields.contains(shownField) || (!searchField.isEmpty() && !fields.contains(searchField))) {
        *error = QStringLiteral("Booking has no such field.");
        return false;
    }
    QString sql = QStringLiteral("SELECT rowid FROM \"Booking\" WHERE rowid > ?1 AND rowid <= ?2 AND %1")
                      .arg(QString::fromLatin1(kBookingDateSet));
    if (!searchField.isEmpty())
        sql += QStringLiteral(" AND quorvik_contains(%1, ?3)").arg(Database::quoted(searchField));
    sql += QStringLiteral(" ORDER BY rowid LIMIT ?4");
    const QByteArray utf8 = sql.toUtf8();
    const QByteArray line = QStringLiteral("SELECT \"Date\", %1 FROM \"Booking\" WHERE rowid = ?1")
                                .arg(Database::quoted(shownField))
                                .toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &m_statement, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, line.constData(), -1, &m_line, nullptr) != SQLITE_OK) {
        *error = engineError();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        sqlite3_finalize(m_line);
        m_line = nullptr;
        return false;
    }
    m_word = word.toUtf8();
    m_position = 0;
    return true;
}

BookingFinder::Step BookingFinder::scan(qint64 rows, int wanted, std::vector<qint64>* out, QString* error)
{
    if (!m_statement) {
        *error = engineError();
        return Step::Failed;
    }
    if (atEnd())
        return Step::Done;
    const qint64 upper = m_lastRowid - m_position <= rows ? m_lastRowid : m_position + rows;
    sqlite3_bind_int64(m_statement, 1, m_position);
    sqlite3_bind_int64(m_statement, 2, upper);
    // ?3 is an unused slot when the scan lists every row.
    sqlite3_bind_text(m_statement, 3, m_word.constData(), static_cast<int>(m_word.size()), SQLITE_STATIC);
    sqlite3_bind_int(m_statement, 4, wanted);
    int found = 0;
    qint64 lastFound = m_position;
    int rc;
    while ((rc = sqlite3_step(m_statement)) == SQLITE_ROW) {
        lastFound = sqlite3_column_int64(m_statement, 0);
        out->push_back(lastFound);
        ++found;
    }
    if (rc != SQLITE_DONE) {
        *error = engineError();
        sqlite3_reset(m_statement);
        return Step::Failed;
    }
    // Reset ends the read, so nothing is held until the next piece.
    sqlite3_reset(m_statement);
    m_position = found >= wanted ? lastFound : upper;
    return atEnd() ? Step::Done : Step::More;
}

QString BookingFinder::lineText(qint64 rowid)
{
    if (!m_line)
        return {};
    sqlite3_bind_int64(m_line, 1, rowid);
    QString text;
    if (sqlite3_step(m_line) == SQLITE_ROW) {
        const auto column = [this](int i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(m_line, i));
            return t ? QString::fromUtf8(t, sqlite3_column_bytes(m_line, i)) : QString();
        };
        text = displayDate(column(0)) + QStringLiteral("    (") + column(1) + QLatin1Char(')');
    }
    sqlite3_reset(m_line);
    return text;
}

} // namespace quorvik
