#pragma once

#include <QString>

class QSqlError;
struct sqlite3;

namespace quorvik {

// Why a step on the database file failed, in words for the person at the keyboard: one sentence,
// ending with a full stop. Every failure text of the data layer comes from here.
namespace failure {

// From the error of a failed statement; `handle` (when given) tells the kind of failure precisely.
QString fromSql(const QSqlError& error, sqlite3* handle = nullptr);
// From an SQLite result code and the engine's own message.
QString fromCode(int code, const QString& engineText);

QString notOpen();      // the data source or the file is not open
QString noCurrentRow(); // nothing is shown: before the first or after the last row
QString emptyTable();   // the table holds no row
QString rowDeleted();   // the row went away through another window or program
QString noSuchTable(const QString& table);
QString noSuchField(const QString& table, const QString& field);
QString nothingPending(); // Update or CancelUpdate with no row being added or changed
QString rowPending();     // a step that needs the row's changes saved or cancelled first

// The sentence shown when text typed into boxes could not be stored: what was kept and why.
QString typedTextKept(const QStringList& boxes, const QString& why);

// The first lines of what a check of the file found (each result may itself hold several lines), and how
// many more there are: a message box shows a few lines, never a screenful.
QString firstLines(const QStringList& results, int most = 3);

} // namespace failure
} // namespace quorvik
