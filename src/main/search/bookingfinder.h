#pragma once

#include "platform/sqlitestatement.h"

#include <QString>

#include <vector>

namespace quorvik {

// The text a search compares: NFC, case-folded, with ß (and ẞ) written "ss", so "STRASSE", "Straße" and
// "straße" are the same word and "ÉTANG" is "étang".
QString searchFolded(const QString& text);

// Adds quorvik_contains(field, word) to a connection: 1 when the field holds a value that contains the
// word as an unbroken piece of its text, compared as searchFolded() texts; every character of the word
// stands for itself. An empty word finds every field that holds a value (not NULL, not empty).
bool registerSearchFunction(sqlite3* db);

// The condition under which a booking's Date counts as set: not empty and not the date value zero.
extern const char* const kBookingDateSet;

// The bookings of the search window, read through a connection of its own that only reads. A scan reads
// the rows whose Date is set, in row order, a bounded piece at a time, and holds no read transaction
// between pieces.
//
// The rows are taken once, when the finder opens, as the highest rowid then: SQLite gives a new row the
// highest rowid + 1, so a booking added later lies above it and is not found until the finder opens
// again. A rowid at or below it is given again only after the newest bookings are deleted; a booking
// added after that, while the window stays open, is found (a rowid names a row only while the row lives,
// as every bookmark of the program does). Bookings changed meanwhile are searched as they are now, and
// deleted ones are not found.
class BookingFinder final
{
public:
    ~BookingFinder();

    // Opens the file (it must exist) and takes the snapshot: the highest rowid of Booking now.
    bool open(const QString& path, QString* error);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    qint64 lastRowid() const { return m_lastRowid; }
    // The last open() failed on another program's lock on the file.
    bool wasLocked() const { return m_locked; }

    // Starts a scan from the first row. searchField empty lists every row; shownField goes in parentheses.
    // Both must be fields of Booking.
    bool start(const QString& searchField, const QString& word, const QString& shownField, QString* error);

    enum class Step { More, Done, Failed };
    // Reads the next rows up to `rows` rowids on, adding the rowids of at most `wanted` rows found.
    Step scan(qint64 rows, int wanted, std::vector<qint64>* out, QString* error);
    // The list line of a row as it is now: the short date, four blanks and the shown field in
    // parentheses; empty when the row is gone or cannot be read.
    QString lineText(qint64 rowid);
    bool atEnd() const { return m_position >= m_lastRowid; }

private:
    QString engineError() const;

    SqlConnection m_db;
    SqlStatement m_statement;
    SqlStatement m_line;
    qint64 m_lastRowid = 0;
    qint64 m_position = 0;
    QByteArray m_word;
    bool m_locked = false;
};

} // namespace quorvik
