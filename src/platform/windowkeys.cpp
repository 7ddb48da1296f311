#include "platform/windowkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace quorvik {

namespace {

// A box that would type the key's text.
bool typesText(const QObject* watched)
{
    return qobject_cast<const QLineEdit*>(watched) || qobject_cast<const QPlainTextEdit*>(watched) ||
           qobject_cast<const QTextEdit*>(watched) || qobject_cast<const QComboBox*>(watched) ||
           qobject_cast<const QAbstractSpinBox*>(watched);
}

class WindowKeys final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (isUnusedCommand(key) && typesText(watched))
            return true;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button)))
            return false;
        // Only the button the key goes to, while it can take it.
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    }

private:
    // Alt or Meta with a character: the window's access keys and shortcuts have had it before it gets here.
    // Ctrl+Alt stays, as some keyboards type characters with it.
    static bool isUnusedCommand(const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & (Qt::AltModifier | Qt::MetaModifier)) || (mods & Qt::ControlModifier))
            return false;
        const QString text = key->text();
        return !text.isEmpty() && text.at(0).isPrint();
    }
};

QPointer<WindowKeys> g_windowKeys;

} // namespace

void installWindowKeys()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || g_windowKeys)
        return;
    g_windowKeys = new WindowKeys(app);
    app->installEventFilter(g_windowKeys);
}

} // namespace quorvik
