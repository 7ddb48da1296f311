/*
 * Puts a QTableView around a RowLinesModel so that callers address cells, widths and sorts in the
 * grid's own numbering, where row 0 is the header and column 0 the vertical header; each index is
 * shifted down by one before it reaches the model. setDataSource builds the model and must come
 * first, and until then most calls return defaults. A sort runs either at once or under a ticket
 * from the model: the start methods record date-sort tickets in m_dateSorts and show the busy
 * pointer, and onSortFinished, driven by the model's sortFinished signal, fills the day-number
 * column and emits sortDone. The override cursor is pushed and popped only through setBusy.
 */
#include "data/flexgrid.h"

#include "data/datasource.h"
#include "platform/datetext.h"
#include "platform/textfit.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace quorvik {

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Rows start one text line plus 6 pixels tall. The minimum of half a line lets the user drag a
    // row shorter than a line.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() / 2);
    // The fixed column is 20 pixels wide until setColWidth(0, ...) changes it.
    verticalHeader()->setFixedWidth(20);
    // Tab leaves the grid as it leaves any other control; the arrow keys move from cell to cell.
    setTabKeyNavigation(false);
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab leaves it too, as it leaves the boxes that take Tab themselves.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(!back);
        return;
    }
    QTableView::keyPressEvent(event);
}

FlexGrid::~FlexGrid()
{
    // Without this, a grid destroyed while a sort runs would leave the application's busy cursor
    // pushed.
    setBusy(false);
}

void FlexGrid::setDataSource(DataSource* source)
{
    // The old model is deleted only after the view has been given the new one, so the view is
    // never left pointing at a deleted model.
    auto* old = m_model;
    m_model = new RowLinesModel(source, {}, this);
    connect(m_model, &RowLinesModel::sortFinished, this, &FlexGrid::onSortFinished);
    setModel(m_model);
    delete old;
    // Pending date-sort tickets came from the old model, so they are dropped here, and the busy
    // pointer is taken back.
    m_dateSorts.clear();
    setBusy(false);
    // Each column at least as wide as its heading; the window sets the widths it has its own for.
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        header->resizeSection(column, std::max(header->sectionSize(column), header->sectionSizeHint(column)));
}

int FlexGrid::rows()
{
    if (!m_model)
        return 1;
    // One row more than the model has lines, to count the header row; with no model, only the
    // header row is counted.
    return m_model->rowCount() + 1;
}

int FlexGrid::cols() const
{
    return m_model ? m_model->columnCount() + 1 : 1;
}

QString FlexGrid::textMatrix(int row, int col) const
{
    if (!m_model || col <= 0)
        return {};
    if (row == 0)
        return m_model->headerData(col - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    // Grid cell (r, c) maps to model cell (r-1, c-1); column 0 has no text of its own.
    return m_model->cellText(row - 1, col - 1);
}

bool FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    // The indices are passed on without a range check; whether the cell took the text is what
    // setExtraText returns.
    return m_model && m_model->setExtraText(row - 1, col - 1, text);
}

int FlexGrid::addColumn()
{
    if (!m_model)
        return -1;
    return m_model->appendColumn() + 1;
}

void FlexGrid::setColWidth(int col, int twips)
{
    // Twips follow the font, as the window sizes do, so that a larger font still finds its room.
    const int pixels = std::max(0, int(twips * fontScale(this)) / kTwipsPerPixel);
    if (col == 0) {
        verticalHeader()->setFixedWidth(pixels);
        verticalHeader()->setVisible(pixels > 0);
        return;
    }
    // A width of 0 hides the column instead of sizing it, so the hidden day-number column of a
    // date sort takes no room, and colWidth then reports 0.
    setColumnHidden(col - 1, pixels == 0);
    if (pixels > 0)
        setColumnWidth(col - 1, pixels);
}

int FlexGrid::colWidth(int col) const
{
    if (col == 0)
        return verticalHeader()->isHidden() ? 0 : verticalHeader()->width() * kTwipsPerPixel;
    if (isColumnHidden(col - 1))
        return 0;
    // The inverse of setColWidth, rounded to the nearest twip. Because setColWidth truncated to
    // whole pixels, reading a width back can differ slightly from the value that was set.
    return int(std::lround(columnWidth(col - 1) * kTwipsPerPixel / fontScale(this)));
}

void FlexGrid::setCol(int col)
{
    // There is no range check here; an out-of-range column makes the sorts return without doing
    // anything.
    m_col = col;
}

void FlexGrid::sortNumericAscending()
{
    sortBy(true);
}

void FlexGrid::sortGenericAscending()
{
    sortBy(false);
}

int FlexGrid::sortByDate(int dateCol)
{
    if (!m_model || dateCol < 1 || dateCol >= cols())
        return 1;
    int result = 1;
    // The lambda captures result by reference, so the connection has to be removed before this
    // function returns, which the disconnect below does. Only a date sort that was not superseded
    // changes result from 1.
    const auto heard = connect(this, &FlexGrid::sortDone, this, [&result](bool dateSort, int r, bool superseded) {
        if (dateSort && !superseded)
            result = r;
    });
    startSortByDate(dateCol);
    // result is read only after finishSorts returns, and only then is the lambda disconnected.
    m_model->finishSorts();
    disconnect(heard);
    return result;
}

void FlexGrid::startSortByDate(int dateCol)
{
    if (!m_model || dateCol < 1 || dateCol >= cols())
        return;
    // The day-number column is appended and hidden before the sort starts, so its grid number is
    // known when the ticket is recorded.
    const int added = addColumn();
    setColWidth(added, 0);
    const int ticket = m_model->startSortByDate(dateCol - 1);
    // A ticket of 0 means no sort was started; sortDone then reports result 1 at once, the same
    // value sortByDate returns when it cannot sort.
    if (ticket == 0) {
        Q_EMIT sortDone(true, 1, false);
        return;
    }
    m_dateSorts[ticket] = {added, dateCol};
    setBusy(true);
}

void FlexGrid::startSortGenericAscending()
{
    if (!m_model || m_col < 1 || m_col >= cols())
        return;
    // Columns past the model's field columns hold texts the grid set itself; these are sorted at
    // once, and sortDone carries 0.
    if (m_col - 1 >= m_model->fieldColumns().size()) {
        // A column of the grid's own texts: sorted at once.
        m_model->sortByColumn(m_col - 1, false);
        Q_EMIT sortDone(false, 0, false);
        return;
    }
    // A non-zero ticket means a sort is running, and onSortFinished will take the busy pointer
    // back.
    if (m_model->startSortByColumn(m_col - 1, false) != 0)
        setBusy(true);
}

bool FlexGrid::isSorting() const
{
    return m_model && m_model->isSorting();
}

void FlexGrid::onSortFinished(int ticket, int result, bool superseded)
{
    const auto date = m_dateSorts.find(ticket);
    const bool dateSort = date != m_dateSorts.end();
    if (dateSort) {
        const DateSort sort = date->second;
        m_dateSorts.erase(date);
        // The hidden column holds the day numbers once the dates all read as dates.
        if (result == 0 && sort.added < cols() && m_model) {
            m_model->setDayNumberColumn(sort.added - 1, sort.dateCol - 1);
            if (!superseded)
                setCol(sort.added);
        }
    }
    // The busy pointer stays up while any other sort is still running.
    if (!isSorting())
        setBusy(false);
    Q_EMIT sortDone(dateSort, result, superseded);
}

void FlexGrid::setBusy(bool busy)
{
    // The busy pointer while a sort runs: the program still answers.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void FlexGrid::sortBy(bool numeric)
{
    if (!m_model || m_col < 1 || m_col >= cols())
        return;
    m_model->sortByColumn(m_col - 1, numeric);
}

} // namespace quorvik
