#pragma once

#include "data/bookmark.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <map>
#include <vector>

namespace quorvik {

class DataSource;
class SqlStatement;

// The lines of a list or grid over a data source's table: one line per row in table order. The true
// line count is known at once; cell texts are read by rowid a page of lines at a time as they are shown
// and kept in a small cache of recently used pages, so memory does not grow with scrolling. Each list or
// grid has its own lines, so sorting one reorders nothing else. Columns appended by a grid's sort hold
// texts of their own.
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

    static constexpr int kBatch = 64; // lines read at a time
    static constexpr int kCachedPages = 16;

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
    // One key per row of the table for a sort, with the rows in the order they were read.
    struct Keys
    {
        std::vector<Bookmark> rowids;
        std::vector<qint32> keys;
        quint64 stamp = 0;
    };
    enum class KeyKind { Date, Numeric, Generic };

    const Page* page(int line) const;
    bool readRange(Bookmark from, Bookmark to, Page* page) const;
    bool readByRowids(Page* page) const;
    bool readByOffset(Page* page, int count) const;
    Bookmark naturalRowid(int line) const;
    QStringList readRowTexts(const SqlStatement& row) const;
    QString shown(int fieldIndex, const QString& stored) const;
    QString selectList() const;
    void clearPages();

    const Keys* keysFor(int column, KeyKind kind, Bookmark* bad);
    void orderByKeys(const Keys& keys, int sortKey);
    std::vector<Bookmark> displayRowids() const;
    void setOrder(std::vector<Bookmark> order, int sortKey);
    std::vector<int> lineOrderOfTexts(const QStringList& texts, bool numeric) const;

    QPointer<DataSource> m_source;
    QStringList m_fields;
    std::vector<Extra> m_extras;

    // The lines: table order (rowids m_minRowid..m_maxRowid, all there but m_holes when dense; found by
    // counting from the nearest known line otherwise), or the order of a sort (m_order).
    int m_count = 0;
    Bookmark m_minRowid = 0;
    Bookmark m_maxRowid = 0;
    bool m_dense = true;
    std::vector<Bookmark> m_holes;
    mutable std::map<int, Bookmark> m_known;
    bool m_sorted = false;
    std::vector<Bookmark> m_order;
    int m_sortedBy = -1; // the sort key the lines are in, -1 when none
    quint64 m_sortedStamp = 0;

    mutable std::vector<Page> m_pages;
    mutable quint64 m_clock = 0;
    std::map<int, Keys> m_keys; // kept for the next press of the same sort
};

} // namespace quorvik
