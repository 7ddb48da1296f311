/*
 * Searches bookings a piece at a time through a read-only SQLite connection of its own.
 * registerSearchFunction adds quorvik_contains, which compares a field with a word after both pass
 * through searchFolded, and keeps the folded word with the statement so each statement folds it
 * only once. BookingFinder is used in order: open records the highest rowid as the end of the
 * scan; start prepares the search and line queries; then scan is called until it returns Done or
 * Failed. Each scan reads one rowid range and resets its statement, and lineText reads one row's
 * display line through the second statement.
 */
#include "main/search/bookingfinder.h"

#include "data/database.h"
#include "platform/datetext.h"
#include "data/failuretext.h"

#include <QFile>

#include <cstring>
#include <string>

#include <sqlite3.h>

namespace quorvik {

// Joined into every scan query, so rows whose Date is null, blank or the one excluded value are
// never returned.
const char* const kBookingDateSet = "\"Date\" IS NOT NULL AND trim(\"Date\") <> '' AND \"Date\" <> '1899-12-30'";

namespace {

constexpr char16_t kSharpS = 0x00DF;

// The word of a search, folded once per statement and kept by SQLite beside it.
struct Needle
{
    // Folds the word once. When the folded word is all ASCII, its bytes are kept for the byte
    // search in contains.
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

// Example: the word "GmbH" folds to "gmbh". The text "ACME GMBH" is all ASCII, so it is lowered to
// "acme gmbh" and searched as bytes, while "Müller GmbH" goes through full folding. An empty field
// never matches, even for an empty word.
bool contains(const Needle& needle, const char* text, int bytes)
{
    if (bytes <= 0)
        return false; // the field holds no value
    if (needle.folded.isEmpty())
        return true;
    // Text of plain ASCII folds to plain ASCII: lower-case it and look for the bytes.
    thread_local std::string lower;
    // One buffer per thread, resized to the field's length and reused row after row.
    lower.resize(static_cast<size_t>(bytes));
    bool ascii = true;
    for (int i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The first byte at or above 0x80 abandons the byte path, and the partly filled buffer is
        // not used.
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        lower[static_cast<size_t>(i)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (ascii) {
        // A folded word with a non-ASCII character cannot occur in folded ASCII text, so the
        // answer is no at once.
        if (!needle.ascii)
            return false;
        return memmem(lower.data(), static_cast<size_t>(bytes), needle.asciiBytes.constData(),
                      static_cast<size_t>(needle.asciiBytes.size())) != nullptr;
    }
    // Both sides are fully folded here, so "STRASSE" matches "Straße".
    return searchFolded(QString::fromUtf8(text, bytes)).contains(needle.folded);
}

void containsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    // A NULL field never matches.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int bytes = sqlite3_value_bytes(values[0]);
    // Slot 1 holds the word's Needle from an earlier row of the same statement, as long as SQLite
    // still keeps it.
    if (auto* kept = static_cast<Needle*>(sqlite3_get_auxdata(context, 1))) {
        sqlite3_result_int(context, contains(*kept, text, bytes) ? 1 : 0);
        return;
    }
    const auto* word = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
    // A NULL word is treated as an empty word, which matches every field that holds a value.
    auto* needle = new Needle(word ? QString::fromUtf8(word, sqlite3_value_bytes(values[1])) : QString());
    sqlite3_result_int(context, contains(*needle, text, bytes) ? 1 : 0);
    // SQLite keeps the folded word for the next rows of the statement, or frees it at once.
    sqlite3_set_auxdata(context, 1, needle, [](void* p) { delete static_cast<Needle*>(p); });
}

} // namespace

// Composes to NFC before folding, so an accented letter folds alike whether it was stored
// precomposed or decomposed. The replace then writes every ß left after folding as "ss".
QString searchFolded(const QString& text)
{
    QString folded = text.normalized(QString::NormalizationForm_C).toCaseFolded();
    if (folded.contains(QChar(kSharpS)))
        folded.replace(QChar(kSharpS), QStringLiteral("ss"));
    return folded;
}

bool registerSearchFunction(sqlite3* db)
{
    // Takes two arguments as UTF-8 text and is marked deterministic, so equal inputs within a
    // statement give equal results.
    return sqlite3_create_function_v2(db, "quorvik_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, containsFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

BookingFinder::~BookingFinder()
{
    close();
}

QString BookingFinder::engineError() const
{
    sqlite3* db = m_db.handle();
    // With no connection there is no engine message to read, so a fixed text is returned.
    if (!db)
        return QStringLiteral("The database file is not open.");
    const int code = sqlite3_errcode(db);
    // Another program's lock is told in plain words, as every window tells it.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return failure::fromCode(code, {});
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool BookingFinder::open(const QString& path, QString* error)
{
    // Any earlier connection and its statements go first, so a failed open leaves nothing open.
    close();
    // Read and write as every connection to the file is, so a write cut short elsewhere can be rolled
    // back; query_only keeps this connection from ever writing.
    int rc = m_db.open(path, SQLITE_OPEN_READWRITE);
    if (rc == SQLITE_OK) {
        Database::shareLockWait(m_db.handle()); // one wait for the user action, counted with the program's others
        rc = m_db.exec("PRAGMA query_only = ON");
    }
    if (rc == SQLITE_OK && !registerSearchFunction(m_db.handle()))
        rc = SQLITE_ERROR;
    // Reads the end of the scan. A missing result row is taken as the statement's error code.
    SqlStatement last;
    if (rc == SQLITE_OK)
        rc = last.prepare(m_db.handle(), "SELECT max(rowid) FROM \"Booking\"");
    if (rc == SQLITE_OK) {
        if (last.next()) {
            m_lastRowid = last.integer(0);
            rc = SQLITE_OK;
        } else {
            rc = last.code();
        }
    }
    sqlite3* db = m_db.handle();
    // Set on every open from the engine's last error code, before close can discard the
    // connection.
    m_locked = db && (sqlite3_errcode(db) == SQLITE_BUSY || sqlite3_errcode(db) == SQLITE_LOCKED);
    if (rc != SQLITE_OK) {
        // The message is read while the connection still exists. Without a connection, only the
        // return code can be described.
        if (error)
            *error = db ? engineError() : QString::fromUtf8(sqlite3_errstr(rc));
        // The statement is finalized before the connection it belongs to is closed.
        last.finalize();
        close();
        return false;
    }
    // The position equals the end, so atEnd holds and scan does nothing until start.
    m_position = m_lastRowid;
    return true;
}

void BookingFinder::close()
{
    m_statement.finalize();
    m_line.finalize();
    m_db.close();
    m_lastRowid = 0;
    m_position = 0;
}

bool BookingFinder::start(const QString& searchField, const QString& word, const QString& shownField, QString* error)
{
    m_statement.finalize();
    m_line.finalize();
    // Set to the end first, so any failure below leaves the finder at its end.
    m_position = m_lastRowid;
    if (!m_db.isOpen()) {
        *error = engineError();
        return false;
    }
    const QStringList fields = Database::fieldNames(QStringLiteral("Booking"));
    // Only names found among Booking's fields reach the SQL text, so the quoted identifiers always
    // name existing columns.
    if (!fields.contains(shownField) || (!searchField.isEmpty() && !fields.contains(searchField))) {
        *error = QStringLiteral("Booking has no such field.");
        return false;
    }
    // ?1 and ?2 bound one piece's rowid range, ?3 is the word and ?4 is the most rows to return.
    QString sql = QStringLiteral("SELECT rowid FROM \"Booking\" WHERE rowid > ?1 AND rowid <= ?2 AND %1")
                      .arg(QString::fromLatin1(kBookingDateSet));
    if (!searchField.isEmpty())
        sql += QStringLiteral(" AND quorvik_contains(%1, ?3)").arg(Database::quoted(searchField));
    sql += QStringLiteral(" ORDER BY rowid LIMIT ?4");
    const QString line =
        QStringLiteral("SELECT \"Date\", %1 FROM \"Booking\" WHERE rowid = ?1").arg(Database::quoted(shownField));
    if (m_statement.prepare(m_db.handle(), sql) != SQLITE_OK || m_line.prepare(m_db.handle(), line) != SQLITE_OK) {
        *error = engineError();
        m_statement.finalize();
        m_line.finalize();
        return false;
    }
    // The word is kept as UTF-8 bytes and bound again on every piece.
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
    // The upper end is the smaller of last and position + rows; comparing the difference first
    // forms the sum only when it stays below last. With last 1000, position 900 and rows 500, 100
    // <= 500 gives 1000; with position 0 it gives 500.
    const qint64 upper = m_lastRowid - m_position <= rows ? m_lastRowid : m_position + rows;
    m_statement.bind(1, m_position);
    m_statement.bind(2, upper);
    // ?3 is an unused slot when the scan lists every row.
    m_statement.bind(3, m_word);
    m_statement.bind(4, wanted);
    int found = 0;
    qint64 lastFound = m_position;
    while (m_statement.next()) {
        lastFound = m_statement.integer(0);
        out->push_back(lastFound);
        ++found;
    }
    // On failure the position does not move, so a later scan reads the same piece again.
    if (m_statement.code() != SQLITE_DONE) {
        *error = engineError();
        m_statement.reset();
        return Step::Failed;
    }
    // Reset ends the read, so nothing is held until the next piece.
    m_statement.reset();
    // When the limit was reached the range may hold more matches, so the next piece starts after
    // the last rowid found. With wanted 3 and matches 10, 40 and 90 in 0..500, the next piece
    // starts above 90; otherwise the whole range was read and the next piece starts at upper.
    m_position = found >= wanted ? lastFound : upper;
    return atEnd() ? Step::Done : Step::More;
}

QString BookingFinder::lineText(qint64 rowid)
{
    // Before start, or after a failed start, there is no line statement and the text is empty.
    if (!m_line)
        return {};
    m_line.bind(1, rowid);
    QString text;
    if (m_line.next())
        text = displayDate(m_line.text(0)) + QStringLiteral("    (") + m_line.text(1) + QLatin1Char(')');
    // Reset on every call so the statement can be bound again for the next row.
    m_line.reset();
    return text;
}

} // namespace quorvik
