/*
 * Builds a toolbar from entries in the same way as KeyedToolbar, with these differences: the icons
 * are always 16 pixels, captions and tool tips are used as given, no shortcut is added, entries
 * are never checkable, and every button takes Tab focus. m_positions keeps each entry in order for
 * button() and action().
 */
#include "controls/recordtoolbar.h"


#include <QAction>
#include <QIcon>
#include <QToolButton>

namespace quorvik {

RecordToolbar::RecordToolbar(const QString& name, const QList<Entry>& entries, QWidget* parent) : QToolBar(name, parent)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const Entry& entry : entries) {
        if (!entry.key) {
            if (entry.width > 0) {
                auto* placeholder = new QWidget(this);
                placeholder->setFixedWidth(entry.width);
                m_positions << addWidget(placeholder);
            } else {
                m_positions << addSeparator();
            }
            continue;
        }
        const QString key = QString::fromLatin1(entry.key);
        // Only the 16-pixel picture of each icon is loaded, to match the icon size set above.
        QAction* action = addAction(QIcon(QStringLiteral(":/icons/%1-16.png").arg(QLatin1String(entry.icon))),
                                    QString::fromLatin1(entry.caption));
        action->setObjectName(name + QLatin1Char('_') + key);
        action->setData(key);
        action->setToolTip(QString::fromLatin1(entry.toolTip));
        action->setEnabled(entry.enabled);
        // Each button can be reached with Tab; a null widget is skipped.
        if (QWidget* button = widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
        m_positions << action;
    }
}

QAction* RecordToolbar::button(int position) const
{
    // Positions count from 1, separators and placeholders included; anything outside 1 to size()
    // gives nullptr.
    return position >= 1 && position <= m_positions.size() ? m_positions.at(position - 1) : nullptr;
}

QAction* RecordToolbar::action(const QString& key) const
{
    for (QAction* action : m_positions)
        if (!action->isSeparator() && action->data().toString() == key)
            return action;
    return nullptr;
}

} // namespace quorvik
