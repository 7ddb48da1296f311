#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace quorvik {

struct Services;

// The program's windows by name (frmMain, frmBooking...). A window is made by its factory when it is
// first shown or used, and is deleted when it unloads, so every opening starts afresh.
class WindowRegistry final : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(Services&)>;

    explicit WindowRegistry(QObject* parent = nullptr);
    ~WindowRegistry() override;

    void setServices(Services* services) { m_services = services; }
    void registerFactory(const QString& name, Factory factory);

    // The loaded window of that name, or nullptr.
    QWidget* find(const QString& name) const;
    template <typename T> T* find(const QString& name) const { return qobject_cast<T*>(find(name)); }
    bool isLoaded(const QString& name) const { return find(name) != nullptr; }

    // Loads the window without showing it when it is not loaded.
    QWidget* load(const QString& name);
    template <typename T> T* load(const QString& name) { return qobject_cast<T*>(load(name)); }
    // Loads when needed, shows, brings to the front and activates.
    QWidget* show(const QString& name);
    template <typename T> T* show(const QString& name) { return qobject_cast<T*>(show(name)); }

    // Shows, brings to the front and activates the window only when it is loaded; nothing is made anew
    // (a main window gone while the program ends stays gone). Returns the window, or nullptr.
    QWidget* showIfLoaded(const QString& name);

    // The same by a window's class, named by its kWindowName; nullptr also when the window there is not a T.
    template <typename T> T* find() const { return qobject_cast<T*>(find(nameOf<T>())); }
    template <typename T> T* load() { return qobject_cast<T*>(load(nameOf<T>())); }
    template <typename T> T* show() { return qobject_cast<T*>(show(nameOf<T>())); }
    template <typename T> T* showIfLoaded() { return qobject_cast<T*>(showIfLoaded(nameOf<T>())); }

    // Shows the main window again when it is loaded (a window that hid it closes).
    QWidget* showMainIfLoaded();

    // Adds a window made elsewhere (the main window at start).
    void add(const QString& name, QWidget* window);

    // Every loaded window, in the order they were loaded.
    QList<QWidget*> loadedWindows() const;

    // Asks every loaded window but `except` to close, one after the other, each running its own closing
    // handlers; a window that refuses is passed over.
    void closeAll(QWidget* except = nullptr);
    // Unloads every window still loaded, refusing ones included (the end of the program).
    void unloadAll();

private:
    template <typename T> static QString nameOf() { return QString::fromLatin1(T::kWindowName); }
    static void bringUp(QWidget* window);

    Services* m_services = nullptr;
    QHash<QString, Factory> m_factories;
    QList<QPair<QString, QPointer<QWidget>>> m_windows;
};

} // namespace quorvik
