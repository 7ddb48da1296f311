/*
 * Declares the message box interface that windows show boxes through, with icon, button and answer
 * kinds. The shortcut methods all call the single virtual show with a fixed icon, and only
 * askYesNo asks for Yes and No buttons. Callers join lines with messageLines, programTitle is the
 * fallback title, and QtMessageService supplies real boxes.
 */
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvik {

enum class MsgIcon { None, Information, Warning, Question, Stop };
enum class MsgButtons { Ok, YesNo };
enum class MsgAnswer { Ok, Yes, No };

// The one way every window shows a message box. An empty title shows the program's title, "Quorvik".
class MessageService
{
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(QWidget* parent, MsgIcon icon, const QString& text, const QString& title = {},
                           MsgButtons buttons = MsgButtons::Ok) = 0;

    void warning(QWidget* parent, const QString& text, const QString& title = {})
    {
        show(parent, MsgIcon::Warning, text, title);
    }
    void information(QWidget* parent, const QString& text, const QString& title = {})
    {
        show(parent, MsgIcon::Information, text, title);
    }
    void stop(QWidget* parent, const QString& text, const QString& title = {})
    {
        show(parent, MsgIcon::Stop, text, title);
    }
    void plain(QWidget* parent, const QString& text, const QString& title = {})
    {
        show(parent, MsgIcon::None, text, title);
    }
    // Only a Yes answer gives true; in the Qt boxes Esc and the close box answer No.
    bool askYesNo(QWidget* parent, const QString& text, const QString& title = {})
    {
        return show(parent, MsgIcon::Question, text, title, MsgButtons::YesNo) == MsgAnswer::Yes;
    }
};

// The lines of a message joined by a single line feed.
inline QString messageLines(const QStringList& lines)
{
    // Lines are not trimmed, so an empty entry in the list shows as a blank line in the box.
    return lines.join(QLatin1Char('\n'));
}

inline const QString& programTitle()
{
    // A function-local static, so every caller shares one string that is built on first use.
    static const QString title = QStringLiteral("Quorvik");
    return title;
}

// Real message boxes.
class QtMessageService final : public MessageService
{
public:
    MsgAnswer show(QWidget* parent, MsgIcon icon, const QString& text, const QString& title,
                   MsgButtons buttons) override;
};

} // namespace quorvik
