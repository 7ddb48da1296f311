/*
 * Fills an editable drop-down with one field of a row source and turns the shown text into the
 * value to store. Every refreshed signal of the row source calls refill(), which keeps the typed
 * text. boundValue() finds the text among the items and takes the value at the same index in
 * m_boundValues.
 */
#include "data/datacombo.h"

#include "data/amounttext.h"
#include "data/datasource.h"

#include <QLineEdit>

namespace quorvik {

DataCombo::DataCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes an item, so item indexes stay in step with m_boundValues.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(15);
}

void DataCombo::setRowSource(DataSource* source, const QString& listField, const QString& boundColumn)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    m_listField = listField;
    m_boundColumn = boundColumn;
    if (m_source)
        connect(m_source, &DataSource::refreshed, this, &DataCombo::refill);
    refill();
}

void DataCombo::setInitialText(const QString& text)
{
    m_initialText = text;
    if (currentText().isEmpty())
        setEditText(text);
}

QString DataCombo::boundValue() const
{
    const QString text = currentText();
    if (m_boundColumn.isEmpty() || m_boundColumn == m_listField)
        return text;
    // With duplicate texts the first match wins; typed text matching no item falls through and is
    // stored as typed.
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0 && index < m_boundValues.size())
        return m_boundValues.at(index);
    return text;
}

void DataCombo::refill()
{
    const QString text = currentText();
    // The previous blocking state is restored afterwards, so clearing and refilling tell no
    // listener that the text changed.
    const bool blocked = blockSignals(true);
    clear();
    m_boundValues.clear();
    if (m_source && m_source->isOpen()) {
        QStringList items = m_source->columnValues(m_listField);
        // Amounts offered as the boxes show them, with the locale's decimal sign.
        if (isAmountField(m_listField))
            for (QString& item : items)
                item = displayAmount(item);
        addItems(items);
        if (!m_boundColumn.isEmpty() && m_boundColumn != m_listField)
            m_boundValues = m_source->columnValues(m_boundColumn);
    }
    // clear() erased the edit text; putting it back keeps what the user typed across a refresh.
    setEditText(text);
    blockSignals(blocked);
}

} // namespace quorvik
