#include "app/windowregistry.h"

#include "app/services.h"
#include "app/windownames.h"
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "platform/windowkeys.h"

#include <QApplication>

namespace quorvik {

namespace {

// Runs the unload rule of a window's data sources just before the window is deleted, while its
// controls still live.
class UnloadWatcher final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete)
            unloadDataSources(watched);
        return false;
    }
};

} // namespace

WindowRegistry::WindowRegistry(QObject* parent) : QObject(parent) {}

WindowRegistry::~WindowRegistry()
{
    unloadAll();
}

void WindowRegistry::registerFactory(const QString& name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

QWidget* WindowRegistry::find(const QString& name) const
{
    for (const auto& entry : m_windows)
        if (entry.first == name && entry.second)
            return entry.second;
    return nullptr;
}

void WindowRegistry::add(const QString& name, QWidget* window)
{
    m_windows.removeIf([](const auto& entry) { return entry.second.isNull(); });
    installWindowKeys(); // every window of the program
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    window->installEventFilter(new UnloadWatcher(window));
    if (window->objectName().isEmpty())
        window->setObjectName(name);
    m_windows.append({name, QPointer<QWidget>(window)});
}

QWidget* WindowRegistry::load(const QString& name)
{
    if (QWidget* window = find(name))
        return window;
    const auto it = m_factories.constFind(name);
    if (it == m_factories.constEnd() || !m_services)
        return nullptr;
    QWidget* window = (*it)(*m_services);
    if (!window)
        return nullptr;
    // A window that could not read the file has said so; it is not shown with empty boxes.
    if (isUnreadable(window)) {
        window->deleteLater();
        return nullptr;
    }
    add(name, window);
    return window;
}

void WindowRegistry::bringUp(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

QWidget* WindowRegistry::show(const QString& name)
{
    QWidget* window = load(name);
    if (window)
        bringUp(window);
    return window;
}

QWidget* WindowRegistry::showIfLoaded(const QString& name)
{
    QWidget* window = find(name);
    if (window)
        bringUp(window);
    return window;
}

QWidget* WindowRegistry::showMainIfLoaded()
{
    return showIfLoaded(QString::fromLatin1(windownames::kMain));
}

QList<QWidget*> WindowRegistry::loadedWindows() const
{
    QList<QWidget*> list;
    for (const auto& entry : m_windows)
        if (entry.second)
            list << entry.second;
    return list;
}

void WindowRegistry::closeAll(QWidget* except)
{
    const QList<QWidget*> windows = loadedWindows();
    for (QWidget* window : windows) {
        if (window == except)
            continue;
        QPointer<QWidget> guard(window);
        guard->close(); // a refusing window stays and is passed over
    }
    // Windows closed above are deleted later; run that now so their data sources close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowRegistry::unloadAll()
{
    const QList<QWidget*> windows = loadedWindows();
    for (QWidget* window : windows) {
        unloadDataSources(window);
        delete window;
    }
    m_windows.clear();
}

} // namespace quorvik
