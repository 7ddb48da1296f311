#pragma once

#include "data/bookmark.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <vector>

namespace quorvik {

class DataSource;
class SqlStatement;

// The lines of a list or grid over a data source's table: one line per row in table order. The true
// line count is known at once; cell texts are read by rowid a page of lines at a time as they are shown
// and kept in a small cache of recently used pages, so memory does not grow with scrolling. Each list or
// grid has its own lines, so sorting one reorders nothing else. Columns appended by a grid's sort hold
// texts of their own.
//
// Work that grows with the table runs on threads of its own, each with its own read-only connection to
// the file: the sorts, and the rowids of a table with deleted rows (so that a line anywhere is one seek).
// The lines keep their order until a sort's new order is ready.
class RowLinesModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    // fields: the columns shown; empty shows every field in field order.
    RowLinesModel(DataSource* source, const QStringList& fields, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    DataSource* source() const { return m_source; }
    const QStringList& fieldColumns() const { return m_fields; }
    Bookmark bookmarkAt(int line) const;
    int lineOf(Bookmark bookmark) const;

    // Fills the lines again from the table as it now is; appended columns go.
    void reload();
    // The line of a deleted row goes at once.
    void removeLine(Bookmark bookmark);

    // A cell's text as shown (dates in the short form).
    QString cellText(int line, int column) const;
    // Every line's text of one column: as shown, or as stored.
    QStringList columnTexts(int column, bool asStored = false);

    int appendColumn();
    bool setExtraText(int line, int column, const QString& text);
    // Fills an appended column, one text per line.
    bool setExtraColumn(int column, const QStringList& texts);
    // Makes an appended column show, on every line, the day number of the date in a field column.
    bool setDayNumberColumn(int column, int dateColumn);
    // Puts the lines in the given order (a permutation of 0..rowCount()-1).
    void reorder(const std::vector<int>& order);

    // Sorts the lines stably by the date in a field column. Returns 0, or 1 + a line whose text does not
    // read as a date (the lines then keep their order).
    int sortByDate(int column);
    // Sorts the lines stably by a column: numerically (a text that is no number counts as 0), or as numbers
    // where both cells read as numbers and as text without regard to case otherwise.
    void sortByColumn(int column, bool numeric);

    // The same sorts off the window's thread: the lines keep their order until the new one is ready, then
    // sortFinished() tells the outcome. A sort started while another runs starts from the order the other
    // gives, so the lines end as if each had waited for the one before; only the last one's order is shown.
    // Field columns only; returns the sort's ticket, or 0 when there is nothing to sort.
    int startSortByDate(int column);
    int startSortByColumn(int column, bool numeric);
    bool isSorting() const { return !m_sorts.empty(); }
    // Waits for the sorts under way and shows the last one's order.
    void finishSorts();

    // Whether the rowids of the lines are known (always, but for a while after a table with deleted rows
    // was read); until then a line far from the lines already read shows empty.
    bool linesIndexed() const;

Q_SIGNALS:
    void sortStarted(int ticket);
    // result: 0, or for a date sort 1 + a line whose text does not read as a date. superseded: a later sort
    // was started meanwhile and its order is the one shown.
    void sortFinished(int ticket, int result, bool superseded);
    // The rowids of a table with deleted rows are known.
    void linesIndexReady();

public:
    static constexpr int kBatch = 64; // lines read at a time
    static constexpr int kCachedPages = 16;
    // How far from a line already read a page is counted while the rowids of the lines are not known.
    static constexpr int kCountedSeek = 4 * kBatch;

    ~RowLinesModel() override;

    // One key per row of the table for a sort, with the rows in the order they were read.
    struct Keys
    {
        std::vector<Bookmark> rowids;
        std::vector<qint32> keys;
        quint64 stamp = 0;
        bool inOrder = false; // the rows were read in key order, equal keys in rowid order
    };
    enum class KeyKind { Date, Numeric, Generic };
    using Lines = std::vector<Bookmark>;
    using SharedLines = std::shared_ptr<const Lines>;
    // The lines in table order: rowids minRowid..maxRowid but the holes, or the rowids themselves.
    struct TableLines
    {
        int count = 0;
        Bookmark minRowid = 0;
        Bookmark maxRowid = 0;
        std::shared_ptr<const Lines> holes;  // sorted; null means none
        std::shared_ptr<const Lines> rowids; // when set, the lines themselves
        bool known = true;                   // false while the rowids of a table with deleted rows are read
        Bookmark rowid(int line) const;
        int lineOf(Bookmark rowid) const;
    };
    // The lines after a sort: their order (null: table order), the sort key and the file's stamp then.
    struct SortedLines
    {
        SharedLines order;
        int sortedBy = -1;
        quint64 stamp = 0;
    };
    struct SortReader;
    struct SortOutcome
    {
        SortedLines lines;
        std::shared_ptr<const Keys> keys;
        Bookmark bad = 0;
        bool failed = false;
    };

private:
    struct Page
    {
        int first = 0;
        std::vector<Bookmark> rowids;
        std::vector<QStringList> texts;
        quint64 used = 0;
    };
    struct Extra
    {
        int dateColumn = -1; // shows the day number of this field column's date
        QHash<Bookmark, QString> texts;
    };
    struct SortJob
    {
        int ticket = 0;
        int sortKey = -1;
        bool dateSort = false;
        std::shared_future<SortOutcome> outcome;
    };
    struct IndexJob
    {
        std::future<TableLines> lines;
        std::shared_ptr<std::atomic_bool> cancelled;
    };

    bool readRange(Bookmark from, Bookmark to, Page* page) const;
    bool readByRowids(Page* page) const;
    bool readByOffset(Page* page, int count) const;
    QStringList readRowTexts(const SqlStatement& row) const;
    QString shown(int fieldIndex, const QString& stored) const;
    QString selectList() const;
    void clearPages();

    int startSort(int column, KeyKind kind);
    void takeSortOutcome(int ticket);
    int resultOf(const SortJob& job, const SortOutcome& outcome) const;
    void cancelWork();
    void startIndexing();
    // Waits for the rowids of a table with deleted rows, when they are being read.
    void waitForIndex() const;
    void takeIndex(int generation, bool notify);
    std::vector<Bookmark> displayRowids() const;
    void setOrder(SharedLines order, int sortKey, quint64 stamp);
    std::vector<int> lineOrderOfTexts(const QStringList& texts, bool numeric) const;
    QString cellTextOf(int line, int column, bool mayWait) const;
    const Page* page(int line, bool mayWait) const;

    QPointer<DataSource> m_source;
    QStringList m_fields;
    std::vector<Extra> m_extras;

    // The lines: table order (m_table; while its rowids are read, found by counting from the nearest known
    // line), or the order of a sort (m_order).
    int m_count = 0;
    mutable TableLines m_table;
    mutable std::map<int, Bookmark> m_known;
    mutable IndexJob m_indexing;
    mutable int m_indexGeneration = 0;
    std::vector<std::future<TableLines>> m_retiredIndexing; // cancelled, perhaps still running
    mutable bool m_placeholders = false;                    // lines were shown empty while the rowids were read
    bool m_sorted = false;
    SharedLines m_order;
    int m_sortedBy = -1; // the sort key the lines are in, -1 when none
    quint64 m_sortedStamp = 0;

    mutable std::vector<Page> m_pages;
    mutable quint64 m_clock = 0;
    std::map<int, std::shared_ptr<const Keys>> m_keys;      // kept for the next press of the same sort
    std::vector<SortJob> m_sorts;                           // under way, oldest first
    std::vector<std::shared_future<SortOutcome>> m_retired; // cancelled, perhaps still running
    int m_lastTicket = 0;
    std::shared_ptr<std::atomic_bool> m_cancelSorts;
    std::shared_ptr<SortReader> m_reader;
};

} // namespace quorvik
