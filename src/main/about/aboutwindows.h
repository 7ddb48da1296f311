#pragma once

#include <QString>
#include <QWidget>

class QKeyEvent;
class QSettings;

namespace quorvik {

struct Services;

// frmAbout: the program's name and version.
class AboutBox final : public QWidget
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// frmUpdate: sends the user to the update page in the web browser.
class UpdateWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateWindow(Services& services, QWidget* parent = nullptr);

    void checkNow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Services& m_services;
};

// The update page address, a setting of the program. The default is written into the settings the first
// time it is needed, so that a user or an administrator can see and change it there.
QString updatePageAddress(QSettings& settings);
QString updatePageAddress();
extern const char* const kDefaultUpdatePage;

} // namespace quorvik
