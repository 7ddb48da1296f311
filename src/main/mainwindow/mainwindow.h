#pragma once

#include <QMainWindow>

namespace quorvik {

struct Services;

// The window the program starts on.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    Services& m_services;
};

} // namespace quorvik
