/*
 * Builds a toolbar that cannot be moved or floated from a list of entries. Each keyed entry
 * becomes an action with a picture of the chosen size, a caption without its access mark, and an
 * Alt shortcut that the tool tip names. A checkable entry also joins the toolbar's single
 * exclusive group. An entry without a key becomes a separator, or a placeholder of fixed width.
 * Every entry is kept in order in m_positions, so button() counts from 1 across all of them and
 * action() finds keyed entries by the key stored in their data.
 */
#include "controls/keyedtoolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>
#include <QToolButton>

namespace quorvik {

namespace {

// "Ne&xt" -> "Next"; "&&" stands for one "&".
QString withoutAccessMark(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" with nothing after it is kept as it stands.
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

} // namespace

KeyedToolbar::KeyedToolbar(const QString& name, const QList<Entry>& entries, QWidget* parent)
    : KeyedToolbar(name, entries, Options(), parent)
{
}

KeyedToolbar::KeyedToolbar(const QString& name, const QList<Entry>& entries, const Options& options, QWidget* parent)
    : QToolBar(name, parent)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    toggleViewAction()->setVisible(false);
    setIconSize(QSize(options.iconSize, options.iconSize));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QActionGroup* group = nullptr;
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
        const QString caption = QString::fromLatin1(entry.caption);
        // The picture is found by its icon name and size: icon "new" with size 16 gives
        // ":/icons/new-16.png".
        QAction* action =
            addAction(QIcon(QStringLiteral(":/icons/%1-%2.png").arg(QLatin1String(entry.icon)).arg(options.iconSize)),
                      withoutAccessMark(caption));
        // The key goes both into the object name and into the action's data; action() matches on
        // the data.
        action->setObjectName(name + QLatin1Char('_') + key);
        action->setData(key);
        QString toolTip = QString::fromLatin1(entry.toolTip);
        // The button shows its caption without the mark, so its key is named in the tool tip.
        const QKeySequence accessKey = QKeySequence::mnemonic(caption);
        if (!accessKey.isEmpty()) {
            action->setShortcut(accessKey);
            toolTip += QStringLiteral(" (%1)").arg(accessKey.toString(QKeySequence::NativeText));
        }
        action->setToolTip(toolTip);
        action->setEnabled(entry.enabled);
        if (entry.checkable) {
            // The group is made with the first checkable entry, so a toolbar without one has no
            // group.
            if (!group) {
                group = new QActionGroup(this);
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
            action->setCheckable(true);
            group->addAction(action);
        }
        if (options.tabFocus)
            if (QWidget* button = widgetForAction(action))
                button->setFocusPolicy(Qt::TabFocus);
        m_positions << action;
    }
}

QAction* KeyedToolbar::button(int position) const
{
    // Position 1 is the first entry, so the index is shifted down by one; 0, negative positions
    // and positions past size() give nullptr.
    return position >= 1 && position <= m_positions.size() ? m_positions.at(position - 1) : nullptr;
}

QAction* KeyedToolbar::action(const QString& key) const
{
    // Separators are passed over. A placeholder's action carries no data, and its empty text
    // matches an empty key.
    for (QAction* action : m_positions)
        if (!action->isSeparator() && action->data().toString() == key)
            return action;
    return nullptr;
}

} // namespace quorvik
