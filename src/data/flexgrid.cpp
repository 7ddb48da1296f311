#include "data/flexgrid.h"

#include "data/datasource.h"
#include "data/datetext.h"

#include <QHeaderView>
#include <QLocale>

#include <optional>

namespace quorvik {

namespace {

constexpr int kTwipsPerPixel = 15;

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Quick answers: whole numbers, and texts that cannot start a number.
    const QChar first = t.front();
    if (!first.isDigit() && first != QLatin1Char('-') && first != QLatin1Char('+') && first != QLatin1Char('.') &&
        first != QLatin1Char(','))
        return std::nullopt;
    bool ok = false;
    const qlonglong whole = t.toLongLong(&ok);
    if (ok)
        return static_cast<double>(whole);
    double v = locale.toDouble(t, &ok);
    if (!ok && locale.language() != QLocale::C)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A merge sort of line indices that stays within bounds whatever the comparison answers, since a
// comparison that mixes numbers and text is not a strict order.
template <typename Less> void mergeSort(std::vector<int>& items, Less less)
{
    std::vector<int> buffer(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, items.size());
            const size_t hi = std::min(lo + 2 * width, items.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        items.swap(buffer);
    }
}

} // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() / 2);
    verticalHeader()->setFixedWidth(20);
}

void FlexGrid::setDataSource(DataSource* source)
{
    auto* old = m_model;
    m_model = new RowLinesModel(source, {}, this);
    setModel(m_model);
    delete old;
}

int FlexGrid::rows()
{
    if (!m_model)
        return 1;
    m_model->fetchAll();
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
    return m_model->cellText(row - 1, col - 1);
}

bool FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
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
    const int pixels = std::max(0, twips / kTwipsPerPixel);
    if (col == 0) {
        verticalHeader()->setFixedWidth(pixels);
        verticalHeader()->setVisible(pixels > 0);
        return;
    }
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
    return columnWidth(col - 1) * kTwipsPerPixel;
}

void FlexGrid::setCol(int col)
{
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
    const int added = addColumn();
    setColWidth(added, 0);
    // Stored dates are read directly; other texts as the system reads the text the grid shows.
    const QStringList stored = m_model->columnTexts(dateCol - 1, true);
    QStringList days;
    days.reserve(stored.size());
    for (int line = 0; line < stored.size(); ++line) {
        auto date = storedDate(stored.at(line));
        if (!date)
            date = readDate(m_model->cellText(line, dateCol - 1));
        if (!date)
            return line + 1;
        days << QString::number(dayNumber(*date));
    }
    m_model->setExtraColumn(added - 1, days);
    setCol(added);
    sortNumericAscending();
    return 0;
}

void FlexGrid::sortBy(bool numeric)
{
    if (!m_model || m_col < 1 || m_col >= cols())
        return;
    const QStringList texts = m_model->columnTexts(m_col - 1);
    std::vector<std::optional<double>> numbers;
    numbers.reserve(static_cast<size_t>(texts.size()));
    const QLocale locale;
    for (const QString& t : texts)
        numbers.push_back(readNumber(t, locale));
    std::vector<int> order(static_cast<size_t>(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    if (numeric) {
        mergeSort(order, [&](int a, int b) {
            return numbers[static_cast<size_t>(a)].value_or(0.0) < numbers[static_cast<size_t>(b)].value_or(0.0);
        });
    } else {
        // Texts compare without regard to case: fold each once, not at every comparison.
        std::vector<QString> folded;
        folded.reserve(static_cast<size_t>(texts.size()));
        for (const QString& t : texts)
            folded.push_back(t.toCaseFolded());
        mergeSort(order, [&](int a, int b) {
            const auto& na = numbers[static_cast<size_t>(a)];
            const auto& nb = numbers[static_cast<size_t>(b)];
            if (na && nb)
                return *na < *nb;
            return folded[static_cast<size_t>(a)] < folded[static_cast<size_t>(b)];
        });
    }
    m_model->reorder(order);
}

} // namespace quorvik
