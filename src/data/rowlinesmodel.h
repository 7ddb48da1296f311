#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace quorvik {

class DataSource;
using Bookmark = qint64;

// The lines of a list or grid over a data source's table: one line per row in table order, fetched
// lazily in batches; cell texts are read by rowid and cached. Each list or grid has its own lines, so
// sorting one reorders nothing else. Columns appended by a grid's sort hold texts of their own.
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

    // Every line of the table, fetched now.
    void fetchAll();
    // Fills the lines again from the table as it now is; appended columns go.
    void reload();
    // The line of a deleted row goes at once.
    void removeLine(Bookmark bookmark);

    // A cell's text as shown (dates in the short form).
    QString cellText(int line, int column) const;
    // Every line's text of one column, all lines fetched: as shown, or as stored.
    QStringList columnTexts(int column, bool asStored = false);

    int appendColumn();
    bool setExtraText(int line, int column, const QString& text);
    // Fills an appended column, one text per line.
    bool setExtraColumn(int column, const QStringList& texts);
    // Puts the lines in the given order (a permutation of 0..rowCount()-1).
    void reorder(const std::vector<int>& order);

    static constexpr int kBatch = 256;

private:
    struct Line
    {
        Bookmark rowid = 0;
        QStringList extra;
    };
    QStringList rowTexts(Bookmark rowid) const;
    void fetchBlock(int firstLine) const;
    QString shown(int fieldIndex, const QString& stored) const;

    QPointer<DataSource> m_source;
    QStringList m_fields;
    std::vector<Line> m_lines;
    int m_extraColumns = 0;
    bool m_allFetched = false;
    Bookmark m_lastFetched = 0;
    mutable QHash<Bookmark, QStringList> m_cache;
};

} // namespace quorvik
