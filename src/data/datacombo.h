#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

namespace quorvik {

class DataSource;

// A drop-down fed by a table: bound like a combo box to a field of its window's main data source and
// filled with the list field of every row of a second data source, its row source. Typed text is accepted.
class DataCombo final : public QComboBox
{
    Q_OBJECT
public:
    explicit DataCombo(QWidget* parent = nullptr);

    // listField is shown; boundColumn, when given, is the column whose value a picked row stores.
    void setRowSource(DataSource* source, const QString& listField, const QString& boundColumn = {});
    DataSource* rowSource() const { return m_source; }

    // The text shown before the drop-down is first bound to a row.
    void setInitialText(const QString& text);
    QString initialText() const { return m_initialText; }

    // The value to store: the bound column of the picked row, or the text in the box.
    QString boundValue() const;

    // Fills the choices again from the row source as the table now is.
    void refill();

private:
    QPointer<DataSource> m_source;
    QString m_listField;
    QString m_boundColumn;
    QStringList m_boundValues;
    QString m_initialText;
};

} // namespace quorvik
