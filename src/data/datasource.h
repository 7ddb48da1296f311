#pragma once

#include "data/bookmark.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;
class QSqlError;
class QSqlQuery;

namespace quorvik {

class Database;
class FieldBinding;
class RowLinesModel;

// A bookmark names one row of one table: its rowid. 0 names no row.

// A hidden data source of a window, opened on one whole table by name: a current row that moves by
// rowid seeks, an optional pending row (AddNew or Edit), a live RecordCount, and the controls bound to it.
// Every operation returns false on failure, with lastError() saying why; nothing is reported here.
class DataSource final : public QObject
{
    Q_OBJECT
public:
    enum class EditMode { None, Editing, Adding };

    DataSource(Database& database, const QString& table, QObject* parent = nullptr);
    ~DataSource() override;

    // Opens the table and makes the first row current (BOF and EOF both true on an empty table).
    bool open();
    // The unload rule: a pending row is dropped; a bound box changed while nothing was pending is written.
    void close();
    bool isOpen() const { return m_open; }

    const QString& table() const { return m_table; }
    const QStringList& fields() const { return m_fields; }
    Database& database() const { return m_db; }
    // The window of the widget that holds the data source, or nullptr.
    QWidget* window() const;

    bool addNew();
    bool edit();
    bool update();
    bool cancelUpdate();
    bool deleteRow();
    bool moveFirst();
    bool moveLast();
    bool movePrevious();
    bool moveNext();
    bool refresh();

    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool hasCurrentRow() const { return m_rowid != 0 && !m_bof && !m_eof && !m_deleted; }
    EditMode editMode() const { return m_mode; }
    bool isPending() const { return m_mode != EditMode::None; }

    // Whether a data source of another window is editing this one's current row (Edit pending on it).
    bool editedInAnotherWindow() const;

    // The rows the table holds now, -1 when the count fails.
    int recordCount() const;

    Bookmark bookmark() const { return hasCurrentRow() ? m_rowid : 0; }
    bool setBookmark(Bookmark bookmark);
    Bookmark lastModified() const { return m_lastModified; }

    // The value of a field of the pending row, else of the current row ("" with no row).
    QString value(const QString& field) const;
    // Sets a field of the pending row; bound controls of that field show it.
    bool setValue(const QString& field, const QString& value);

    // Every value of a field in table order (reference lists of drop-downs).
    QStringList columnValues(const QString& field, QString* error = nullptr) const;

    QString lastError() const { return m_error; }

    // Binds a label, line edit, text edit, plain text edit, combo box or date edit to a field. The control
    // shows the current or pending row from then on.
    void bind(QWidget* control, const QString& field);
    // Writes the fields of the bound boxes changed while nothing was pending (done when the row is left and
    // when the window unloads). On failure the boxes keep their text, still marked changed, and lastError()
    // says what was kept and why.
    bool writeChangedBoxes();
    // A bound box holds text changed while nothing was pending and not yet written.
    bool hasTypedText() const;

    // Lists and grids register their models; a Refresh fills them again, a Delete removes the row's line.
    void attachModel(RowLinesModel* model);

Q_SIGNALS:
    // The row shown by the bound controls changed (move, bookmark write, AddNew, Update, CancelUpdate...).
    void currentChanged();
    // The table was opened afresh: lists, drop-downs and grids refill.
    void refreshed();
    void rowDeleted(quorvik::Bookmark bookmark);

private:
    bool fail(const QString& message);
    bool failNotOpen();
    bool loadRow(Bookmark rowid);
    bool seek(bool forward, Bookmark from, bool* found);
    bool readRow(QSqlQuery& query, Bookmark rowid, bool* found);
    QSqlQuery& statement(std::unique_ptr<QSqlQuery>& slot, const QString& sql);
    void setEmpty();
    bool failSql(const QSqlError& error);
    // False, with the reason, when the row is not in the table (or cannot be read).
    bool rowExists(Bookmark rowid);
    bool leaveRow();
    void dropPending();
    // Fills the bound controls; with keepTyped, boxes holding unwritten typed text keep it.
    void showRow(bool keepTyped = false);
    QString pendingValueFor(const QString& field) const;
    // The fields of a pending edited row that this window changed, with their values.
    void changedFields(QStringList* fields, QStringList* values) const;
    // Why no row is current: deleted, an empty table, or before the first or after the last row.
    QString noRowReason() const;

    Database& m_db;
    QString m_table;
    QStringList m_fields;
    QString m_columnList;
    bool m_open = false;

    // Position: on a row (m_rowid), before the first (BOF), after the last (EOF), or on a deleted row.
    Bookmark m_rowid = 0;
    bool m_bof = true;
    bool m_eof = true;
    bool m_deleted = false;
    QStringList m_values;

    EditMode m_mode = EditMode::None;
    QHash<QString, QString> m_pending;
    QStringList m_original;    // the row as read when Edit began
    QSet<QString> m_setByCode; // fields given by setValue since the row became pending
    struct Position
    {
        Bookmark rowid = 0;
        bool bof = true, eof = true, deleted = false;
    } m_beforePending;
    Bookmark m_lastModified = 0;

    // Prepared once per opening: the next row, the previous row, a row by rowid.
    std::unique_ptr<QSqlQuery> m_nextQuery, m_previousQuery, m_rowQuery;

    std::vector<std::unique_ptr<FieldBinding>> m_bindings;
    QList<QPointer<RowLinesModel>> m_models;
    bool m_filling = false;
    QString m_error;
    QString m_openError; // why the last open() failed
};

// Runs the unload rule on every data source of a window. Each window calls it while its controls still live.
void unloadDataSources(QObject* window);

} // namespace quorvik
