#pragma once

#include "app/windowregistry.h"
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "controls/keyedtoolbar.h"
#include "loadedmain.h"
#include "testenv.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvik::test {

inline void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The button of a record toolbar as the user meets it.
inline QToolButton* toolButton(QWidget* window, const QString& toolbar, const QString& key)
{
    auto* bar = window->findChild<KeyedToolbar*>(toolbar);
    EXPECT_NE(bar, nullptr) << toolbar.toStdString();
    if (!bar)
        return nullptr;
    QAction* action = bar->action(key);
    EXPECT_NE(action, nullptr) << key.toStdString();
    auto* button = action ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
    EXPECT_NE(button, nullptr) << key.toStdString();
    return button;
}

// A mouse click on a toolbar button; a disabled button takes none.
inline void clickToolbar(QWidget* window, const QString& toolbar, const QString& key)
{
    if (QToolButton* button = toolButton(window, toolbar, key))
        QTest::mouseClick(button, Qt::LeftButton);
}

// The program's main window, loaded and hidden as the gear and patterns windows leave it.
inline QWidget* addHiddenMainWindow(TestEnv& env)
{
    MainWindow* main = loadMainWindow(env);
    EXPECT_NE(main, nullptr);
    if (main)
        main->hide();
    return main;
}

// The user goes to another window and comes back to `window`. With `registered`, the other window is one
// of the program's windows; else it stands for a message box, a preview or another program.
inline void comeBack(TestEnv& env, QWidget* window, bool registered)
{
    auto* other = new QWidget;
    if (registered)
        env.windows.add(QStringLiteral("frmOther"), other);
    other->show();
    other->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(other));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    other->close();
    if (!registered)
        delete other;
}

// Makes every write of one kind (INSERT, UPDATE or DELETE) on a table fail with the given reason.
inline void refuseWrites(TestEnv& env, const QString& table, const QString& kind, const QString& reason)
{
    env.exec(QStringLiteral("CREATE TRIGGER \"refuse %1\" BEFORE %1 ON \"%2\" BEGIN SELECT RAISE(ABORT, '%3'); END")
                 .arg(kind, table, reason));
}

inline void allowWrites(TestEnv& env, const QString& kind)
{
    env.exec(QStringLiteral("DROP TRIGGER \"refuse %1\"").arg(kind));
}

inline void installShipped(TestEnv& env)
{
    QString error;
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
}

} // namespace quorvik::test
