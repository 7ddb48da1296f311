/*
 * Shows a data source's rows as lines of one field through a RowLinesModel that this view owns and
 * replaces on each setDataSource. A click, a key that moves the highlight, or clickLine each emit
 * bookmarkClicked with the bookmark of the line's row.
 */
#include "data/datalist.h"

#include "data/datasource.h"

#include <QKeyEvent>

namespace quorvik {

DataList::DataList(QWidget* parent) : QListView(parent)
{
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Each click on a valid line passes through here; clickLine emits clicked itself, so it
    // reports through this same path.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (m_model && index.isValid())
            Q_EMIT bookmarkClicked(m_model->bookmarkAt(index.row()));
    });
}

void DataList::keyPressEvent(QKeyEvent* event)
{
    // The arrows, Home, End, Page Up and Page Down make the highlighted row current, as a click does.
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    const QModelIndex now = currentIndex();
    // Only a key that lands on a different valid line reports; a key that leaves the highlight
    // where it was stays silent.
    if (m_model && now.isValid() && now != before)
        Q_EMIT bookmarkClicked(m_model->bookmarkAt(now.row()));
}

void DataList::setDataSource(DataSource* source, const QString& listField)
{
    // The old model is deleted only after the view holds the new one, so the view never points at
    // a freed model.
    auto* old = m_model;
    m_model = new RowLinesModel(source, {listField}, this);
    setModel(m_model);
    setModelColumn(0);
    delete old;
}

Bookmark DataList::selectedBookmark() const
{
    const QModelIndex index = currentIndex();
    return (m_model && index.isValid()) ? m_model->bookmarkAt(index.row()) : 0;
}

QString DataList::lineText(int line) const
{
    return m_model ? m_model->cellText(line, 0) : QString();
}

void DataList::clickLine(int line)
{
    if (!m_model || line < 0 || line >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(line, 0);
    setCurrentIndex(index);
    Q_EMIT clicked(index);
}

} // namespace quorvik
