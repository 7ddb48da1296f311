#pragma once

#include "data/datasource.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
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

} // namespace quorvik::test
