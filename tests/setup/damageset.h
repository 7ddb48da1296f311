/*
 * Builds one deterministic database file for repair tests and lists named ways to damage copies of
 * it. makeDamageSet creates the program's database and fills it in a single SQL transaction. Each
 * entry of damageKinds spoils a file in place. The spoils find their targets through pagesOf and
 * fields of the SQLite header, and they address pages with pageStart, which assumes pages of
 * kSetPageSize bytes. A spoil returns false when its target is missing, for example too few leaf
 * or overflow pages, so a caller can tell damage that was not applied from damage that was.
 */
#pragma once

// The damage set: one generated database file (bookings with every field filled, some with long notes on
// overflow pages, contacts, reminders, a free-page list with deleted bookings on it) and the damage done to
// copies of it, each deterministic.

#include "dbfiles.h"

#include <QFile>
#include <QStringList>

#include <functional>

namespace quorvik::test {

// Ten long notes follow from the update below: rows 150, 450, and so on up to 2850 are the rowids
// up to kSetBookings that satisfy rowid % 300 = 150.
constexpr int kSetBookings = 3000;
constexpr int kSetLongNotes = 10;
constexpr int kSetContacts = 300;
constexpr int kSetReminders = 300;
// Only pageStart uses this size, so every offset computed from a page number is right only if the
// file really has pages of this size.
constexpr int kSetPageSize = 4096;

// Every field of every booking filled; ten of them with 21,500-character notes; 600 more bookings deleted
// again, so that free pages hold deleted rows.
inline bool makeDamageSet(const QString& path, QString* error = nullptr)
{
    if (!Database::createDelivered(path, error))
        return false;
    // Builds one INSERT … SELECT over a recursive counter n that runs from 1 to rows, so each
    // table is filled by a single statement.
    auto filled = [](const QString& table, int rows) {
        QStringList columns, values;
        for (const QString& field : Database::fieldNames(table)) {
            columns << Database::quoted(field);
            // Date takes month 1 + i % 12 and day 1 + i % 28, so i = 13 gives month 2 and day 14.
            // Every other field holds the field name, a space and i. Apostrophes are removed from
            // a copy of the name so that the SQL literal stays valid.
            values << (field == QLatin1String("Date")
                           ? QStringLiteral("printf('2026-%02d-%02d', 1 + i % 12, 1 + i % 28)")
                           : QStringLiteral("'%1 ' || i").arg(QString(field).replace(QLatin1Char('\''), QString())));
        }
        return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO %2 (%3) SELECT %4 FROM n;")
            .arg(rows)
            .arg(Database::quoted(table), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    };
    // The .arg calls bind only to the last literal, so the text that filled() produced is never
    // scanned for placeholders again. The whole script runs between one BEGIN and COMMIT. The
    // UPDATE puts 21,500 repeated characters into the notes of the ten rows, which forces overflow
    // pages. The DELETE removes the rows above kSetBookings + 1 and leaves their pages free.
    const QString sql = QStringLiteral("BEGIN;") + filled(QStringLiteral("Booking"), kSetBookings + 600) +
                        filled(QStringLiteral("Phone"), kSetContacts) +
                        filled(QStringLiteral("Reminder"), kSetReminders) +
                        QStringLiteral("UPDATE Booking SET Notes = 'long ' || rowid || printf('%.*c', 21500, 'n') "
                                       "WHERE rowid % 300 = 150 AND rowid <= %1;"
                                       "DELETE FROM Booking WHERE rowid > %2; COMMIT;")
                            .arg(kSetBookings)
                            .arg(kSetBookings + 1);
    return execOn(path, sql, error);
}

inline bool overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile file(path);
    // The file is opened for read and write without truncation, so only the given bytes change.
    // The result is false if the open or seek fails, or if the write is short.
    return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
}

inline QByteArray readAt(const QString& path, qint64 at, int length)
{
    // Returns an empty array on failure. Near the end of the file the result can be shorter than
    // length.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at))
        return {};
    return file.read(length);
}

inline quint32 bigEndian32(const QByteArray& b)
{
    // Reads four bytes as a big-endian number, the way the SQLite header stores its integers. At
    // least four bytes must be present.
    return (quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 8) |
           quint32(quint8(b[3]));
}

inline qint64 pageStart(int page)
{
    // Pages are numbered from 1: pageStart(1) is 0 and pageStart(3) is 8192.
    return qint64(page - 1) * kSetPageSize;
}

// A Booking leaf page in the middle of its tree.
inline int middleBookingLeaf(const QString& path)
{
    const QList<int> pages = pagesOf(path, QStringLiteral("Booking"), "leaf");
    // A result of 0 means there is no suitable page, because page numbers start at 1. The callers
    // test for it before writing.
    return pages.size() > 10 ? pages.at(pages.size() / 2) : 0;
}

// The overflow pages of Booking (the long notes), in the order of the tree.
inline QList<int> bookingOverflowPages(const QString& path)
{
    return pagesOf(path, QStringLiteral("Booking"), "overflow");
}

struct DamageKind
{
    const char* name;
    std::function<bool(const QString& path)> spoil;
};

inline QList<DamageKind> damageKinds()
{
    return {
        {"cut inside a page",
         [](const QString& path) {
             QFile file(path);
             // For a file of 10,000,000 bytes, 7,000,000 is rounded down to 1708 pages, which is
             // 6,995,968 bytes. Adding 1000 gives 6,996,968, so the file ends partway into a page.
             return file.resize(file.size() * 7 / 10 / kSetPageSize * kSetPageSize + 1000);
         }},
        {"a leaf page end zeroed",
         [](const QString& path) {
             const int page = middleBookingLeaf(path);
             // pageStart(page + 1) - 1024 is the first of the last 1024 bytes of the page.
             return page > 0 && overwrite(path, pageStart(page + 1) - 1024, QByteArray(1024, '\0'));
         }},
        {"0xff over the cell pointers of a Booking leaf",
         [](const QString& path) {
             const int page = middleBookingLeaf(path);
             // In a b-tree page other than page 1, the leaf header takes 8 bytes, so the cell
             // pointer array starts at byte 8.
             return page > 0 && overwrite(path, pageStart(page) + 8, QByteArray(64, '\xff'));
         }},
        {"last 1000 bytes missing",
         [](const QString& path) {
             QFile file(path);
             return file.resize(file.size() - 1000);
         }},
        {"page size byte 8192", [](const QString& path) { return overwrite(path, 16, QByteArray("\x20\x00", 2)); }},
        {"page size byte 1024", [](const QString& path) { return overwrite(path, 16, QByteArray("\x04\x00", 2)); }},
        {"first 100 bytes zeroed", [](const QString& path) { return overwrite(path, 0, QByteArray(100, '\0')); }},
        {"an interior page of Booking",
         [](const QString& path) {
             // The first inner page below the root.
             const QList<int> pages = pagesOf(path, QStringLiteral("Booking"), "internal");
             return pages.size() > 1 && spoilPage(path, pages.at(1));
         }},
        {"an overflow page of a long Notes",
         [](const QString& path) {
             const QList<int> pages = bookingOverflowPages(path);
             // Spoils the middle page of the list, and only when there are more than twenty
             // overflow pages.
             return pages.size() > 20 && spoilPage(path, pages.at(pages.size() / 2));
         }},
        {"an overflow chain that points back to itself",
         [](const QString& path) {
             // The link of the first overflow page of a chain leads to that page again.
             const QList<int> pages = bookingOverflowPages(path);
             if (pages.size() < 20)
                 return false;
             // The first four bytes of an overflow page hold the number of the next page,
             // big-endian. Writing the page's own number there makes the chain lead back to
             // itself.
             const int page = pages.at(0);
             QByteArray link(4, '\0');
             for (int b = 0; b < 4; ++b)
                 link[b] = char(page >> (24 - 8 * b));
             return overwrite(path, pageStart(page), link);
         }},
        {"the free-page list's first trunk",
         [](const QString& path) {
             // Header offset 32 holds the first freelist trunk page, and 0 there means no free
             // pages. The write goes to offset 4 of the trunk, its count of leaf pages.
             const quint32 trunk = bigEndian32(readAt(path, 32, 4));
             return trunk > 1 && overwrite(path, pageStart(int(trunk)) + 4, QByteArray("\x7f\xff\xff\xff", 4));
         }},
    };
}

} // namespace quorvik::test
