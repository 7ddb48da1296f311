#pragma once

#include "platform/reportpreview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace quorvik::test {

// Lets a preview lay out its pages and write what it was asked to, as the window's event loop would.
inline bool waitIdle(ReportPreview* preview, int msecs = 20000)
{
    QDeadlineTimer deadline(msecs);
    while (preview && preview->isBusy() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return preview && !preview->isBusy();
}

} // namespace quorvik::test
