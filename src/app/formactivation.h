#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace quorvik {

class WindowRegistry;

// The activation of one of the program's windows as its handlers know it: the first showing, and every
// return from another window of the registry. Coming back from a message box, a preview, the help window
// or another program is no activation.
class FormActivation final : public QObject
{
    Q_OBJECT
public:
    FormActivation(WindowRegistry& windows, QWidget* window, std::function<void()> activated);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool comesFromAnotherWindow() const;

    WindowRegistry& m_windows;
    QWidget* m_window;
    std::function<void()> m_activated;
    bool m_shown = false;
    QPointer<QWindow> m_lastFocusWindow;
};

} // namespace quorvik
