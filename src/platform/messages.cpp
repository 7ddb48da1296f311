#include "platform/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace quorvik {

MsgAnswer QtMessageService::show(QWidget* parent, MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons)
{
    QMessageBox box(parent);
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    // Texts are shown as written: a name holding "<" must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgIcon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // The window the box stood over is active again when it closes, also where the window manager did not
    // give the box the focus.
    QPointer<QWidget> owner = parent ? parent->window() : nullptr;
    const auto giveBack = [&owner, &box] {
        QWidget* active = QApplication::activeWindow();
        if (owner && owner->isVisible() && (!active || active == &box))
            owner->activateWindow();
    };
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No); // Esc and the close box answer No
        const bool yes = box.exec() == QMessageBox::Yes;
        giveBack();
        return yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    giveBack();
    return MsgAnswer::Ok;
}

} // namespace quorvik
