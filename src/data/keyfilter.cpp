/*
 * Filters the characters typed into money and quantity boxes. A KeyWatcher event filter, owned by
 * the box, turns each key press into a character code with characterCode and asks keyPasses
 * whether it may go through; when a key is dropped, it calls the refused callback. filterKeys
 * installs one watcher on the box and, for an editable combo box, also on its line edit.
 */
#include "data/keyfilter.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <Qt>

namespace quorvik {

namespace {

class KeyWatcher final : public QObject
{
public:
    KeyWatcher(QObject* parent, std::function<void()> refused) : QObject(parent), m_refused(std::move(refused)) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const int code = characterCode(key->key(), key->text());
        // Keys that produce no character (arrows, Tab, Delete) pass untouched.
        if (code < 0)
            return false;
        const auto modifiers = key->modifiers();
        // Alt and Meta combinations are swallowed without calling refused.
        if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
            return true;
        if (modifiers & Qt::ControlModifier)
            return false;
        // QLocale() is the default locale, read again at each key press.
        if (keyPasses(code, QLocale()))
            return false;
        m_refused();
        return true;
    }

private:
    std::function<void()> m_refused;
};

} // namespace

bool keyPasses(int characterCode, const QLocale& locale)
{
    if (keyPasses(characterCode))
        return true;
    const QString point = locale.decimalPoint();
    // Only a one-character decimal sign is added. For example, in a locale whose decimal sign is a
    // comma, code 44 passes as well as the period.
    return point.size() == 1 && characterCode == point.at(0).unicode();
}

int characterCode(int qtKey, const QString& text)
{
    if (qtKey == Qt::Key_Backspace)
        return 8;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
        return 13;
    if (qtKey == Qt::Key_Escape)
        return 27;
    // Delete edits the box like the arrows do; some platforms give it the text DEL (127).
    if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab || qtKey == Qt::Key_Delete)
        return -1;
    if (text.isEmpty())
        return -1;
    // Only the first UTF-16 unit of the text counts.
    return text.at(0).unicode();
}

void filterKeys(QWidget* box, std::function<void()> refused)
{
    auto* watcher = new KeyWatcher(box, std::move(refused));
    box->installEventFilter(watcher);
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(watcher);
}

} // namespace quorvik
