#include "main/mainwindow/mainwindow.h"

#include "app/services.h"
#include "app/windowfactories.h"

namespace quorvik {

MainWindow::MainWindow(Services& services, QWidget* parent) : QMainWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorvik"));
    resize(9885 / 15, 6780 / 15);
}

MainWindow::~MainWindow() = default;

QWidget* makeMainWindow(Services& services)
{
    return new MainWindow(services);
}

} // namespace quorvik
