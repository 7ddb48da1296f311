#pragma once

#include <QString>
#include <QWidget>

#include <utility>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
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

private:
    // The program's name and version.
    std::pair<QLabel*, QLabel*> createTitles();
    // The rule and the copyright notice under it.
    std::pair<QFrame*, QLabel*> createNotice();
    // OK, the default button, with the focus.
    QPushButton* createButton();
    // OK closes.
    void connectCommands(QPushButton* ok);
    // The icon beside the titles, the notice, OK at the bottom right.
    void createLayout(QLabel* name, QLabel* version, QFrame* rule, QLabel* notice, QPushButton* ok);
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
    // The two lines of instructions.
    std::pair<QLabel*, QLabel*> createTexts();
    // Check Now, the default button with the focus, and Cancel.
    std::pair<QPushButton*, QPushButton*> createButtons();
    // Check Now opens the update page; Cancel closes.
    void connectCommands(QPushButton* check, QPushButton* cancel);
    // The icon beside the texts, the buttons at the bottom right.
    void createLayout(QLabel* first, QLabel* second, QPushButton* check, QPushButton* cancel);

    Services& m_services;
};

// The update page address, a setting of the program. The default is written into the settings the first
// time it is needed, so that a user or an administrator can see and change it there.
QString updatePageAddress(QSettings& settings);
QString updatePageAddress();
extern const char* const kDefaultUpdatePage;

} // namespace quorvik
