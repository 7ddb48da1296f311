#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace quorvik {

class HelpWindow;
class MessageService;

// The help dialog: a help file, a context (topic number) and a command; showHelp() opens the help
// window at the topic (command 1) or at the contents.
class HelpDialog final : public QObject
{
    Q_OBJECT
public:
    HelpDialog(MessageService& messages, QObject* parent = nullptr);
    ~HelpDialog() override;

    void setHelpFile(const QString& path) { m_helpFile = path; }
    QString helpFile() const { return m_helpFile; }
    void setHelpContext(int context) { m_context = context; }
    int helpContext() const { return m_context; }
    void setHelpCommand(int command) { m_command = command; }
    int helpCommand() const { return m_command; }

    // Shows the topic of the help context (command 1) or the contents; false after a warning.
    bool showHelp(QWidget* caller = nullptr);
    bool showContents(QWidget* caller = nullptr);

    // Sets context and command 1 and shows the topic.
    bool showTopic(int context, QWidget* caller = nullptr)
    {
        setHelpContext(context);
        setHelpCommand(1);
        return showHelp(caller);
    }

    // The help window while it is open (one at a time), else nullptr.
    HelpWindow* window() const;

private:
    bool open(const QString& topic, QWidget* caller);

    MessageService& m_messages;
    QString m_helpFile;
    int m_context = 0;
    int m_command = 0;
    QPointer<HelpWindow> m_window;
};

// Makes F1 in any window of the program open the help file at its contents. F1 is left alone while a
// modal box or dialog is up, so it never opens help behind a box that blocks it. Returns the event
// filter, which lives as long as the help dialog.
QObject* installF1Help(HelpDialog* help);

} // namespace quorvik
