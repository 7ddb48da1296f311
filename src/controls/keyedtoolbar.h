#pragma once

#include <QList>
#include <QString>
#include <QToolBar>

class QAction;

namespace quorvik {

// A window's toolbar: buttons with a picture and a caption under it, addressed by their position
// (separators and placeholders counted, from 1) and known by their key.
class KeyedToolbar final : public QToolBar
{
    Q_OBJECT
public:
    struct Entry
    {
        const char* key = nullptr; // nullptr: a separator, or a placeholder when width > 0
        // An "&" before a letter of the caption makes Alt with that letter press the button; the caption
        // shows without it and the tool tip names the key.
        const char* caption = nullptr;
        const char* toolTip = nullptr;
        const char* icon = nullptr; // a picture of the program, named without its size
        bool enabled = true;
        int width = 0;          // a placeholder's width in pixels
        bool checkable = false; // the checkable buttons form one group: checking one unchecks the others
    };

    struct Options
    {
        int iconSize = 16;
        // Each button can be reached with Tab and pressed with the space bar.
        bool tabFocus = true;
    };

    // The buttons are named <name>_<key> (Toolbar1_New).
    KeyedToolbar(const QString& name, const QList<Entry>& entries, QWidget* parent = nullptr);
    KeyedToolbar(const QString& name, const QList<Entry>& entries, const Options& options, QWidget* parent);

    // The entry at a position, from 1; nullptr outside.
    QAction* button(int position) const;
    // The button with that key; nullptr with none.
    QAction* action(const QString& key) const;
    int size() const { return static_cast<int>(m_positions.size()); }

private:
    QList<QAction*> m_positions;
};

} // namespace quorvik
