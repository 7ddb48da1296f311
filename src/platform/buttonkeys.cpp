/*
 * An application-wide event filter sees every key press before its target. Return or Enter with no
 * modifier but the keypad's, on a focused, enabled, visible push or tool button, clicks that
 * button and is consumed, so nothing else also acts on it. installButtonKeys creates the filter
 * once, owned by the application.
 */
#include "platform/buttonkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace quorvik {

namespace {

class ButtonKeys final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad modifier is dropped, so the keypad's Enter counts as a plain Enter.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)))
            return false;
        // Only the button the key goes to, while it can take it.
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key is swallowed without clicking again, so one press gives one click.
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    }
};

// Becomes null if the filter is destroyed, so the check in installButtonKeys only sees a live one.
QPointer<ButtonKeys> g_buttonKeys;

} // namespace

void installButtonKeys()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || g_buttonKeys)
        return;
    g_buttonKeys = new ButtonKeys(app);
    app->installEventFilter(g_buttonKeys);
}

} // namespace quorvik
