#pragma once

#include "app/windowfactories.h"
#include "main/mainwindow/mainwindow.h"
#include "testenv.h"

namespace quorvik::test {

// The program's main window, made by its factory and loaded through the registry, not shown.
inline MainWindow* loadMainWindow(TestEnv& env)
{
    env.windows.registerFactory(QLatin1String(MainWindow::kWindowName), makeMainWindow);
    return env.windows.load<MainWindow>();
}

} // namespace quorvik::test
