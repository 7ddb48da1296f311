/*
 * Turns failures of the SQLite-backed data layer into the fixed sentences shown to the user.
 * fromSql finds the most precise result code it can and passes it, with the engine's own message,
 * to fromCode, which picks the sentence by the code's kind. The other functions return fixed or
 * lightly filled texts for states the data layer detects itself.
 */
#include "data/failuretext.h"

#include <QSqlError>
#include <QStringList>

#include <sqlite3.h>

namespace quorvik::failure {

QString fromCode(int code, const QString& engineText)
{
    // Masking to the low byte turns an extended code into its primary one, so SQLITE_IOERR_READ
    // (266) falls under SQLITE_IOERR (10).
    switch (code & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral("The database file is read-only, so nothing can be changed in it.");
    case SQLITE_FULL:
        return QStringLiteral("The disk is full. Make room on it and try again.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Another program is using the database file and keeps it locked. "
                              "Try again when that program is done with it.");
    case SQLITE_IOERR:
        return QStringLiteral("The disk that holds the database file could not be read or written.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("The database file is damaged.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("The database file cannot be opened: it was moved, removed or its folder "
                              "cannot be written.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("The database file may not be written: permission denied.");
    // Only a refused change and the fallback carry the engine's message; an empty message leaves
    // the sentence without a colon.
    case SQLITE_CONSTRAINT:
        return engineText.isEmpty() ? QStringLiteral("The database file refused the change.")
                                    : QStringLiteral("The database file refused the change: %1.").arg(engineText);
    default:
        break;
    }
    return engineText.isEmpty() ? QStringLiteral("The database file could not be used.")
                                : QStringLiteral("The database file could not be used: %1.").arg(engineText);
}

QString fromSql(const QSqlError& error, sqlite3* handle)
{
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok);
    // A native code that is not a number, or is only the generic SQLITE_ERROR, is replaced by the
    // connection's last extended code when a handle is given. A last code of OK, ROW or DONE is no
    // failure and leaves the code as it was, which then reaches fromCode's fallback sentence.
    if (handle && (!ok || code == SQLITE_ERROR)) {
        const int last = sqlite3_extended_errcode(handle);
        if (last != SQLITE_OK && last != SQLITE_ROW && last != SQLITE_DONE)
            code = last;
        ok = true;
    }
    // Without a handle, an unreadable native code is read as SQLITE_ERROR, which also gives the
    // fallback sentence.
    return fromCode(ok ? code : SQLITE_ERROR, error.databaseText());
}

QString notOpen()
{
    return QStringLiteral("The database file is not open.");
}

QString noCurrentRow()
{
    return QStringLiteral("No row is shown: the list is before its first or after its last row.");
}

QString emptyTable()
{
    return QStringLiteral("The table is empty: it holds no row.");
}

QString rowDeleted()
{
    return QStringLiteral("The row was deleted in another window or program.");
}

QString noSuchTable(const QString& table)
{
    return QStringLiteral("The database file has no table \"%1\".").arg(table);
}

QString noSuchField(const QString& table, const QString& field)
{
    return QStringLiteral("The table \"%1\" has no field \"%2\".").arg(table, field);
}

QString nothingPending()
{
    return QStringLiteral("Nothing is being added or changed, so there is nothing to save or cancel.");
}

QString rowPending()
{
    return QStringLiteral("A row is being added or changed: save or cancel it first.");
}

QString typedTextKept(const QStringList& boxes, const QString& why)
{
    // Box names are joined as a list: one name stands alone, and "A", "B", "C" become "A, B and
    // C".
    const QString what = boxes.isEmpty() ? QStringLiteral("What you typed could not be stored.")
                         : boxes.size() == 1
                             ? QStringLiteral("What you typed into %1 could not be stored.").arg(boxes.first())
                             : QStringLiteral("What you typed into %1 could not be stored.")
                                   .arg(boxes.mid(0, boxes.size() - 1).join(QStringLiteral(", ")) +
                                        QStringLiteral(" and ") + boxes.last());
    // The result is three lines: what failed, the given reason, and that the text stays in its
    // box.
    return what + QLatin1Char('\n') + why + QLatin1Char('\n') +
           QStringLiteral("The text is still in its box and is stored when you leave this row.");
}

QString firstLines(const QStringList& results, int most)
{
    QStringList lines;
    // Each result is split into its own lines and empty lines are dropped, so the counts below are
    // of visible lines.
    for (const QString& result : results)
        lines << result.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line more is shown rather than counted.
    if (lines.size() <= most + 1)
        return lines.join(QLatin1Char('\n'));
    // With most = 3, four lines are shown as they are, while six become the first three and "and 3
    // more.".
    const qsizetype more = lines.size() - most;
    lines.resize(most);
    lines << QStringLiteral("and %1 more.").arg(more);
    return lines.join(QLatin1Char('\n'));
}

} // namespace quorvik::failure
