/*
 * Shows topics of a help file in one shared help window and routes the F1 key to that file's
 * contents page. showHelp, showContents and showTopic all pass a topic name to open. open loads
 * the file again on every call and warns through the message service when the file, the topic or
 * the topic's layout is refused. Otherwise it reuses the window or creates a new one. The F1
 * filter is parented to the help dialog and calls showContents for the top-level window that
 * received the key.
 */
#include "platform/helpdialog.h"

#include "platform/helpfile.h"
#include "platform/helpwindow.h"
#include "platform/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

namespace quorvik {

namespace {

const QString& helpTitle()
{
    static const QString title = QStringLiteral("Quorvik Help");
    return title;
}

class F1Filter final : public QObject
{
public:
    explicit F1Filter(HelpDialog* help) : QObject(help), m_help(help) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only key presses aimed at widgets are examined; every other event passes through
        // untouched.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Masking out KeypadModifier lets a keypad F1 count, while Shift+F1, Ctrl+F1 and other
        // combinations reach the focused widget as usual.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (QApplication::activeModalWidget())
            return false;
        // An auto-repeated F1 is still consumed, so a held key opens help once and no repeats
        // reach the focused widget.
        if (!key->isAutoRepeat())
            m_help->showContents(static_cast<QWidget*>(watched)->window());
        return true;
    }

private:
    HelpDialog* m_help;
};

} // namespace

HelpDialog::HelpDialog(MessageService& messages, QObject* parent) : QObject(parent), m_messages(messages) {}

HelpDialog::~HelpDialog()
{
    // The QPointer reads null once the window has closed and deleted itself, and deleting null
    // does nothing.
    delete m_window.data();
}

HelpWindow* HelpDialog::window() const
{
    return m_window.data();
}

bool HelpDialog::showHelp(QWidget* caller)
{
    // Command 1 turns the context number into the topic name, so context 400 opens topic "400";
    // any other command opens the contents page.
    if (m_command == 1)
        return open(QString::number(m_context), caller);
    return open(HelpFile::contentsTopic(), caller);
}

bool HelpDialog::showContents(QWidget* caller)
{
    return open(HelpFile::contentsTopic(), caller);
}

bool HelpDialog::open(const QString& topic, QWidget* caller)
{
    QString error;
    // The file is read fresh on each request, so edits to it show without restarting, and a
    // failure reason naming the file goes into the warning.
    const auto file = HelpFile::load(m_helpFile, &error);
    if (!file) {
        m_messages.warning(caller, messageLines({QStringLiteral("Help cannot be shown."), error}), helpTitle());
        return false;
    }
    if (!file->hasTopic(topic)) {
        const QString path = QDir::toNativeSeparators(QFileInfo(m_helpFile).absoluteFilePath());
        const QString what = topic == HelpFile::contentsTopic()
                                 ? QStringLiteral("The help file \"%1\" has no contents page.").arg(path)
                                 : QStringLiteral("The help file \"%1\" has no topic %2.").arg(path, topic);
        m_messages.warning(caller, messageLines({QStringLiteral("Help cannot be shown."), what}), helpTitle());
        return false;
    }
    if (const QString problem = file->topicProblem(topic); !problem.isEmpty()) {
        m_messages.warning(caller, messageLines({QStringLiteral("Help cannot be shown."), problem}), helpTitle());
        return false;
    }
    // The window deletes itself when closed and the QPointer then reads null, so the next request
    // builds a new window.
    if (!m_window) {
        m_window = new HelpWindow();
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_window->setHelpFile(*file);
    m_window->showTopic(topic);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

QObject* installF1Help(HelpDialog* help)
{
    auto* filter = new F1Filter(help);
    qApp->installEventFilter(filter);
    return filter;
}

} // namespace quorvik
