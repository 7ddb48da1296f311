#pragma once

#include "data/rowlinesmodel.h"

#include <QTableView>

#include <map>

namespace quorvik {

class DataSource;

// A read-only grid bound to a data source: a fixed column 0 (the vertical header), a fixed header row 0
// carrying the field names (the horizontal header), one line per row and one column per field in field
// order. Rows and columns are addressed as on the grid itself: row 0 is the header, column 0 the fixed one.
// Widths are in twips (15 to a pixel at the usual 9 point font, more as the font grows). Sorting reorders only this
// grid's own lines.
class FlexGrid final : public QTableView
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    void setDataSource(DataSource* source);
    RowLinesModel* linesModel() const { return m_model; }

    int rows();
    int cols() const;
    QString textMatrix(int row, int col) const;
    bool setTextMatrix(int row, int col, const QString& text);

    // Appends a column at the right end and returns its number.
    int addColumn();
    void setColWidth(int col, int twips);
    int colWidth(int col) const;
    void setCol(int col);
    int col() const { return m_col; }

    // Sorts the data rows on the current column: numerically ascending (a cell that is no number counts
    // as 0), or generically: as numbers when both cells read as numbers, else as text without regard to case.
    void sortNumericAscending();
    void sortGenericAscending();

    // The date sort: appends a column of width 0, writes into it the day number of each row's date in
    // dateCol, makes it the current column and sorts numerically. Returns 0 on success, else the first
    // row whose text does not read as a date; the lines then keep their order (the appended column stays).
    int sortByDate(int dateCol);

    // The same sorts off the window's thread: the grid keeps showing its lines, with the busy pointer, until
    // the new order is ready; sortDone() follows. A sort started meanwhile starts from the order the one
    // before gives, and its order is the one shown.
    void startSortByDate(int dateCol);
    void startSortGenericAscending();
    bool isSorting() const;

Q_SIGNALS:
    // result: 0, or for a date sort the first row whose text does not read as a date. superseded: a later
    // sort was started meanwhile and its order is the one shown.
    void sortDone(bool dateSort, int result, bool superseded);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sortBy(bool numeric);
    void onSortFinished(int ticket, int result, bool superseded);
    void setBusy(bool busy);

    struct DateSort
    {
        int added = 0;   // the appended column
        int dateCol = 0; // the column of dates
    };
    std::map<int, DateSort> m_dateSorts; // by ticket
    bool m_busy = false;

    RowLinesModel* m_model = nullptr;
    int m_col = 1;
};

} // namespace quorvik
