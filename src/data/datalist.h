#pragma once

#include "data/rowlinesmodel.h"

#include <QListView>

namespace quorvik {

class DataSource;

// A list bound to a data source: one line per row showing its list field. A click on a line gives the
// bookmark of that line's row.
class DataList final : public QListView
{
    Q_OBJECT
public:
    explicit DataList(QWidget* parent = nullptr);

    void setDataSource(DataSource* source, const QString& listField);
    RowLinesModel* linesModel() const { return m_model; }

    // The bookmark of the selected line, 0 with none.
    Bookmark selectedBookmark() const;
    // The text of a line.
    QString lineText(int line) const;
    int lineCount() const { return m_model ? m_model->rowCount() : 0; }
    // Selects a line and reports its bookmark as a click does.
    void clickLine(int line);

Q_SIGNALS:
    // A click on a line, or a key that moved the highlight to another line.
    void bookmarkClicked(quorvik::Bookmark bookmark);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RowLinesModel* m_model = nullptr;
};

} // namespace quorvik
