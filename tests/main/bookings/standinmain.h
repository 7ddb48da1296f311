#pragma once

#include "data/datasource.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

namespace quorvik::test {

// The part of the main window that the editors reach: frmMain with DatBookings on Booking, DatContacts on
// Phone and the contact count label Label28. The registry owns it.
struct StandInMain
{
    explicit StandInMain(TestEnv& env) : window(new QWidget)
    {
        window->setObjectName(QStringLiteral("frmMain"));
        bookings = new DataSource(env.database, QStringLiteral("Booking"), window);
        bookings->setObjectName(QStringLiteral("DatBookings"));
        contacts = new DataSource(env.database, QStringLiteral("Phone"), window);
        contacts->setObjectName(QStringLiteral("DatContacts"));
        label28 = new QLabel(QStringLiteral("count"), window);
        label28->setObjectName(QStringLiteral("Label28"));
        bookings->open();
        contacts->open();
        env.windows.add(QStringLiteral("frmMain"), window);
    }

    QWidget* window;
    DataSource* bookings;
    DataSource* contacts;
    QLabel* label28;
};

// Makes a shown window the active one, so that focus changes reach its controls.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Lets closed windows unload.
inline void unloadClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What the editor tests share: the program folder, the stand-in main window, the editor under test and
// the openers' steps as the main window takes them.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest() : main(env) {}

    // Adding: show the editor, then AddNew on its Data1.
    QWidget* openAdding(const QString& name)
    {
        window = env.windows.show(name);
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window->findChild<DataSource*>(QStringLiteral("Data1"))->addNew());
        return window;
    }
    // Editing: show the editor, make the main window's current row current in its Data1, then Edit.
    QWidget* openEditing(const QString& name, DataSource* mainSource)
    {
        window = env.windows.show(name);
        EXPECT_NE(window, nullptr);
        auto* data1 = window->findChild<DataSource*>(QStringLiteral("Data1"));
        EXPECT_TRUE(data1->setBookmark(mainSource->bookmark()));
        EXPECT_TRUE(data1->edit());
        return window;
    }

    template <typename T> T* get(const QString& name)
    {
        T* control = window->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // The first or last rowid of a table ("MIN" or "MAX").
    qint64 rowid(const char* table, const char* which)
    {
        QSqlQuery q(env.database.connection());
        q.exec(QStringLiteral("SELECT %1(rowid) FROM %2").arg(QLatin1String(which), QLatin1String(table)));
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    TestEnv env;
    StandInMain main;
    QWidget* window = nullptr;
};

} // namespace quorvik::test
