#pragma once

#include "data/datasource.h"
#include "loadedmain.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace quorvik::test {

// The program's main window, loaded but not shown, as the editors reach it: DatBookings, DatContacts and
// the contact count Label28, which starts as "count" so that a rewrite shows. The registry owns it.
struct LoadedMain
{
    explicit LoadedMain(TestEnv& env)
    {
        window = loadMainWindow(env);
        EXPECT_NE(window, nullptr);
        bookings = window->findChild<DataSource*>(QStringLiteral("DatBookings"));
        contacts = window->findChild<DataSource*>(QStringLiteral("DatContacts"));
        label28 = window->findChild<QLabel*>(QStringLiteral("Label28"));
        EXPECT_NE(bookings, nullptr);
        EXPECT_NE(contacts, nullptr);
        EXPECT_NE(label28, nullptr);
        label28->setText(QStringLiteral("count"));
    }

    MainWindow* window = nullptr;
    DataSource* bookings = nullptr;
    DataSource* contacts = nullptr;
    QLabel* label28 = nullptr;
};

// A bound box of an editor: its name, the text of the label that names it, its field.
struct BoundBox
{
    const char* name;
    const char* label;
    const char* field;
};

// Whether a label of the window with this text has the control as its buddy.
inline bool labelledBy(QWidget* window, QWidget* control, const char* text)
{
    for (auto* label : window->findChildren<QLabel*>())
        if (label->text() == QLatin1String(text) && label->buddy() == control)
            return true;
    return false;
}

// Makes a shown window the active one, so that focus changes reach its controls.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The names of the controls that Tab visits from the first one on, that one included, count in all.
inline QStringList tabVisits(QWidget* first, int count)
{
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        visited << QApplication::focusWidget()->objectName();
    }
    return visited;
}

// Lets closed windows unload.
inline void unloadClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the editor tests share: the program folder, the main window, the editor under test and
// the openers' steps as the main window takes them.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest() : main(env) {}

    template <typename T> T* get(const QString& name)
    {
        T* control = window->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // An opener as the main window's command takes it: the editor shown, then start(editor), its step.
    template <typename Editor, typename Start> Editor* openWith(Start start)
    {
        auto* editor = env.windows.show<Editor>();
        window = editor;
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        EXPECT_TRUE(start(*editor));
        EXPECT_TRUE(activate(window));
        return editor;
    }

    // The first or last rowid of a table ("MIN" or "MAX").
    qint64 rowid(const char* table, const char* which)
    {
        QSqlQuery q(env.database.connection());
        q.exec(QStringLiteral("SELECT %1(rowid) FROM %2").arg(QLatin1String(which), QLatin1String(table)));
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    TestEnv env;
    LoadedMain main;
    QWidget* window = nullptr;
};

} // namespace quorvik::test
