/*
 * Builds two small fixed-size windows that act like dialogs, the about box and the update window,
 * plus the settings lookup for the update page address. Each constructor makes its parts through
 * its create helpers, connects the buttons, lays the parts out, then centres the window and fixes
 * its size. Both windows send their key presses through one shared handler for Enter and Escape.
 * Check Now reads the address from the user's settings, writing the default there first when it is
 * missing, and opens it through the shell service, with a warning when that fails.
 */
#include "main/about/aboutwindows.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "platform/shell.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace quorvik {

// Only written into the settings when the key is absent; after that the stored value is used, even
// if this default changes.
const char* const kDefaultUpdatePage = "https://www.velmoraworks.com/quorvik/update";

namespace {

const QString kUpdateKey = QStringLiteral("Update/PageAddress");

// The picture is scaled to fit within 32 by 32 with its shape kept, so a picture that is not
// square fills only part of the fixed-size label.
QLabel* icon(QWidget* parent, const QString& picture)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(QPixmap(picture).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setFixedSize(32, 32);
    return image;
}

QLabel* text(QWidget* parent, const char* name, const QString& value)
{
    auto* label = new QLabel(value, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // Plain text keeps any markup-like characters in a value from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Enter presses the focused button, else the default one; Escape closes, as in a dialog box.
bool dialogKey(QWidget* window, QKeyEvent* event)
{
    // Escape is consumed here, so it goes no further after the window closes.
    if (event->key() == Qt::Key_Escape) {
        window->close();
        return true;
    }
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    auto* focused = qobject_cast<QPushButton*>(window->focusWidget());
    if (!focused) {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isDefault())
                focused = b;
    }
    if (focused)
        focused->click();
    return true;
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QLatin1String(windownames::kAbout));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // The helpers only create children of this window; createLayout places them, so every part
    // must exist before it runs.
    const auto [name, version] = createTitles();
    const auto [rule, notice] = createNotice();
    QPushButton* ok = createButton();
    connectCommands(ok);
    createLayout(name, version, rule, notice, ok);

    controls::placeCentred(this, 4680, 3195);
    // Fixing the size that placeCentred gave keeps the user from resizing the window.
    setFixedSize(size());
}

std::pair<QLabel*, QLabel*> AboutBox::createTitles()
{
    auto* name = text(this, "Label1", QStringLiteral("Quorvik"));
    QFont big = name->font();
    big.setPointSize(12);
    big.setBold(true);
    name->setFont(big);
    QPalette green = name->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    name->setPalette(green);
    auto* version = text(this, "Label2", QStringLiteral("Version: 2.0"));
    return {name, version};
}

std::pair<QFrame*, QLabel*> AboutBox::createNotice()
{
    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto* notice = text(this, "Label5",
                        QStringLiteral("Warning: this program is protected by copyright law and international "
                                       "treaties. Unauthorised use, copying or distribution of this program, or of "
                                       "any part of it, is prohibited."));
    return {rule, notice};
}

QPushButton* AboutBox::createButton()
{
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdExit"));
    ok->setDefault(true);
    // Focus set before the window is shown makes OK the widget that gets the focus when the window
    // first becomes active.
    ok->setFocus();
    return ok;
}

void AboutBox::connectCommands(QPushButton* ok)
{
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
}

void AboutBox::createLayout(QLabel* name, QLabel* version, QFrame* rule, QLabel* notice, QPushButton* ok)
{
    auto* titles = new QVBoxLayout;
    titles->addWidget(name);
    titles->addWidget(version);
    titles->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon(this, QStringLiteral(":/icons/quorvik.png")), 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(titles, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);

    // Giving this makes root the window's layout; the inner layouts become its children as they
    // are added.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 10);
    root->addLayout(top);
    // The stretch pushes the rule, the notice and OK to the bottom when there is spare height.
    root->addStretch(1);
    root->addWidget(rule);
    root->addWidget(notice);
    root->addLayout(bottom);
}

UpdateWindow::UpdateWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(windownames::kUpdate));
    setWindowTitle(QStringLiteral("Check for Update"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    const auto [first, second] = createTexts();
    const auto [check, cancel] = createButtons();
    connectCommands(check, cancel);
    createLayout(first, second, check, cancel);

    controls::placeCentred(this, 4680, 3090);
    setFixedSize(size());
}

std::pair<QLabel*, QLabel*> UpdateWindow::createTexts()
{
    auto* first = text(this, "Label1",
                       QStringLiteral("Click the \"Check Now\" button to go to the Velmora Works website to look for "
                                      "any updates."));
    auto* second = text(this, "Label2",
                        QStringLiteral("You must be connected to the Internet and adjust any Firewall settings to "
                                       "allow the program to connect."));
    return {first, second};
}

std::pair<QPushButton*, QPushButton*> UpdateWindow::createButtons()
{
    auto* check = new QPushButton(QStringLiteral("&Check Now"), this);
    check->setObjectName(QStringLiteral("cmdCheck"));
    check->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("C&ancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // With the focus on Check Now, an Enter press with nothing else focused presses it through
    // dialogKey.
    check->setFocus();
    return {check, cancel};
}

void UpdateWindow::connectCommands(QPushButton* check, QPushButton* cancel)
{
    connect(check, &QPushButton::clicked, this, &UpdateWindow::checkNow);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void UpdateWindow::createLayout(QLabel* first, QLabel* second, QPushButton* check, QPushButton* cancel)
{
    auto* texts = new QVBoxLayout;
    texts->addWidget(first);
    texts->addSpacing(8);
    texts->addWidget(second);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon(this, QStringLiteral(":/icons/system-software-update-16.png")), 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(check);
    buttons->addWidget(cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 10);
    // Stretch 1 gives the texts row all spare height, which keeps the buttons at the bottom.
    root->addLayout(top, 1);
    root->addLayout(bottom);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    if (!dialogKey(this, event))
        QWidget::keyPressEvent(event);
}

void UpdateWindow::keyPressEvent(QKeyEvent* event)
{
    if (!dialogKey(this, event))
        QWidget::keyPressEvent(event);
}

void UpdateWindow::checkNow()
{
    // On success the window closes; on failure it stays open after the warning so the user can try
    // again.
    if (openWebAddress(m_services.shell, updatePageAddress())) {
        close();
        return;
    }
    m_services.messages.warning(this,
                                messageLines({QStringLiteral("There is a problem connecting to the Internet."),
                                              QStringLiteral("This feature may not work if you are using a browser "),
                                              QStringLiteral("other than Microsoft Internet Explorer.")}),
                                QStringLiteral("Connection Problem"));
}

QString updatePageAddress(QSettings& settings)
{
    // The first read writes the default and syncs at once, so the key shows in the settings store
    // from then on; later reads return whatever is stored there.
    if (!settings.contains(kUpdateKey)) {
        settings.setValue(kUpdateKey, QString::fromLatin1(kDefaultUpdatePage));
        settings.sync();
    }
    // Spaces around the stored value are dropped; a value that is stored empty comes back empty,
    // not as the default.
    return settings.value(kUpdateKey).toString().trimmed();
}

QString updatePageAddress()
{
    // Per-user settings in the platform's native store, opened afresh on each call.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvik"),
                       QStringLiteral("Quorvik"));
    return updatePageAddress(settings);
}

QWidget* makeAboutBox(Services&)
{
    // Both makers return a window with no parent, which the caller owns.
    return new AboutBox;
}

QWidget* makeUpdateWindow(Services& services)
{
    return new UpdateWindow(services);
}

} // namespace quorvik
