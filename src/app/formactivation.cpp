#include "app/formactivation.h"

#include "app/windowregistry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quorvik {

FormActivation::FormActivation(WindowRegistry& windows, QWidget* window, std::function<void()> activated)
    : QObject(window), m_windows(windows), m_window(window), m_activated(std::move(activated))
{
    window->installEventFilter(this);
    // The focus window is noted after the activation events of a change, so at an activation it still names
    // the window the user came from.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused)
            m_lastFocusWindow = focused;
    });
}

bool FormActivation::comesFromAnotherWindow() const
{
    QWindow* previous = m_lastFocusWindow;
    if (!previous || previous == m_window->windowHandle())
        return false;
    const QList<QWidget*> windows = m_windows.loadedWindows();
    for (const QWidget* window : windows)
        if (window != m_window && window->windowHandle() == previous)
            return true;
    return false;
}

bool FormActivation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate) {
        const bool activation = !m_shown || comesFromAnotherWindow();
        m_shown = true;
        if (activation && m_activated)
            m_activated();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvik
