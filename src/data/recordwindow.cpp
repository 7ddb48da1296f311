/*
 * Binds a record window's input boxes and command buttons to a DataSource and runs its cycle of
 * browsing and editing. RecordSet takes a RecordSetup, fills any empty notices from the noun,
 * wires each RecordCommand to one of its methods, and through applyState() locks or unlocks the
 * bound boxes and flips which commands are enabled. Editing starts with addNew() or edit() and
 * ends with update() in save() or cancelUpdate() in cancel(); moves and deletes are refused while
 * editing. A box's lock is a dynamic property, read by the helper functions and, for drop-downs,
 * by an event filter installed once per drop-down.
 */
#include "data/recordwindow.h"

#include "data/datasource.h"
#include "data/datebox.h"
#include "platform/messages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace quorvik {

namespace {

// The lock lives on the box as a dynamic property, so one ComboLock serves a drop-down in both
// states; the object name marks that filter child so that only one is ever installed.
const char* const kLockedProperty = "quorvikLocked";
const char* const kComboLockName = "quorvikComboLock";

// Keeps a locked drop-down from offering its choices: no list, no wheel, no arrow keys, no type-ahead.
// Typed characters of an editable drop-down reach its read-only line edit and change nothing there.
class ComboLock final : public QObject
{
public:
    using QObject::QObject;

    // Returning true swallows the event. Tab and Backtab pass so the focus can still leave the
    // box, and Home and End pass for an editable drop-down, where they move in its line edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* combo = qobject_cast<QComboBox*>(watched);
        // An unlocked drop-down gets every event through, so the filter can stay installed after
        // unlocking.
        if (!combo || !combo->property(kLockedProperty).toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                return false;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_F4:
            case Qt::Key_Space:
                return true;
            case Qt::Key_Home:
            case Qt::Key_End:
                return !combo->isEditable();
            default:
                // A drop-down that takes no typing picks by type-ahead.
                return !combo->isEditable() && !key->text().isEmpty();
            }
        }
        default:
            return false;
        }
    }
};

} // namespace

// A command wraps a button, an action or any widget; every method checks which one is set and
// skips an empty one, and isEnabled() gives false when neither is set.
RecordCommand::RecordCommand(QAbstractButton* button) : m_widget(button) {}

RecordCommand::RecordCommand(QAction* action) : m_action(action) {}

RecordCommand::RecordCommand(QWidget* widget) : m_widget(widget) {}

void RecordCommand::setEnabled(bool enabled) const
{
    if (m_widget)
        m_widget->setEnabled(enabled);
    if (m_action)
        m_action->setEnabled(enabled);
}

bool RecordCommand::isEnabled() const
{
    if (m_widget)
        return m_widget->isEnabled();
    if (m_action)
        return m_action->isEnabled();
    return false;
}

// Only a button or an action can be clicked: a plain widget gets no connection. Passing the
// context object ends the connection when that object is destroyed.
void RecordCommand::onClick(QObject* context, const std::function<void()>& f) const
{
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget.data()))
        QObject::connect(button, &QAbstractButton::clicked, context, [f] { f(); });
    if (m_action)
        QObject::connect(m_action.data(), &QAction::triggered, context, [f] { f(); });
}

// A line edit carrying this property stays read-only even when its box is unlocked.
const char* const kShowsPartProperty = "quorvikShowsPart";

// Boxes of other kinds get only the property. A drop-down has no read-only state of its own, so
// its line edit is made read-only, and its ComboLock, looked up by object name, blocks the list.
void setBoxLocked(QWidget* box, bool locked)
{
    if (!box)
        return;
    box->setProperty(kLockedProperty, locked);
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setReadOnly(locked || line->property(kShowsPartProperty).toBool());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        plain->setReadOnly(locked);
    } else if (auto* text = qobject_cast<QTextEdit*>(box)) {
        text->setReadOnly(locked);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) {
        spin->setReadOnly(locked);
    } else if (auto* combo = qobject_cast<QComboBox*>(box)) {
        if (combo->lineEdit())
            combo->lineEdit()->setReadOnly(locked);
        if (!combo->findChild<QObject*>(QLatin1String(kComboLockName), Qt::FindDirectChildrenOnly)) {
            auto* lock = new ComboLock(combo);
            lock->setObjectName(QLatin1String(kComboLockName));
            combo->installEventFilter(lock);
        }
    }
}

bool isBoxLocked(const QWidget* box)
{
    return box && box->property(kLockedProperty).toBool();
}

void selectWholeText(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        // The anchor goes at the end and the cursor moves back to the start, so the whole text is
        // selected with the cursor at the beginning; for "abc" this is setSelection(3, -3).
        line->setSelection(line->text().size(), -line->text().size());
    } else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit()) {
        QLineEdit* edit = combo->lineEdit();
        edit->setSelection(edit->text().size(), -edit->text().size());
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor cursor = plain->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
        plain->setTextCursor(cursor);
    } else if (auto* text = qobject_cast<QTextEdit*>(box)) {
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
    }
}

// Drops the selection but leaves the cursor where it was; save() and cancel() call it on the edit
// focus widget.
void clearTextSelection(QWidget* box)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->deselect();
    } else if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit()) {
        combo->lineEdit()->deselect();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        QTextCursor cursor = plain->textCursor();
        cursor.clearSelection();
        plain->setTextCursor(cursor);
    } else if (auto* text = qobject_cast<QTextEdit*>(box)) {
        QTextCursor cursor = text->textCursor();
        cursor.clearSelection();
        text->setTextCursor(cursor);
    }
}

// Gives the text as shown: a spin box gives its displayed text, and a widget of any other kind
// gives an empty string, which save() takes as an empty key.
QString boxText(const QWidget* box)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (const auto* text = qobject_cast<const QTextEdit*>(box))
        return text->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(box))
        return spin->text();
    return {};
}

QString RecordSet::firstNoticeOf(const QString& noun)
{
    return QStringLiteral("This is the first %1.").arg(noun);
}

QString RecordSet::lastNoticeOf(const QString& noun)
{
    return QStringLiteral("This is the last %1.").arg(noun);
}

QStringList RecordSet::deleteGuardOf(const QString& noun)
{
    return {QStringLiteral("This %1 can not be deleted.").arg(noun), QStringLiteral("You can edit this %1.").arg(noun),
            QStringLiteral("At least one record has to be present at all times.")};
}

QString RecordSet::deleteQuestionOf(const QString& noun)
{
    return QStringLiteral("Are you sure you want to delete this %1?").arg(noun);
}

namespace {
const char* const kUnreadable = "quorvikUnreadable";
}

// Opens the sources in order and stops at the first failure, which marks the window unreadable and
// shows `what` with that source's error; true only when every source opened.
bool openWindowSources(MessageService& messages, QWidget* window, const QList<DataSource*>& sources,
                       const QString& what)
{
    for (DataSource* source : sources) {
        if (source->open())
            continue;
        // Once is enough: the others would meet the same cause, and the window is not shown.
        markUnreadable(window);
        messages.warning(nullptr, messageLines({what, source->lastError()}));
        return false;
    }
    return true;
}

void markUnreadable(QWidget* window)
{
    if (window)
        window->setProperty(kUnreadable, true);
}

bool isUnreadable(const QWidget* window)
{
    return window && window->property(kUnreadable).toBool();
}

// Empty notices are filled from the noun before anything is wired. Each command's click calls the
// matching method, and those methods check the editing state themselves; applyState(false) at the
// end starts the window browsing, with its boxes locked.
RecordSet::RecordSet(MessageService& messages, RecordSetup setup, QObject* parent)
    : QObject(parent), m_messages(messages), m_setup(std::move(setup))
{
    RecordSetup& s = m_setup;
    if (s.firstNotice.isEmpty())
        s.firstNotice = firstNoticeOf(s.noun);
    if (s.lastNotice.isEmpty())
        s.lastNotice = lastNoticeOf(s.noun);
    if (s.deleteGuard.isEmpty())
        s.deleteGuard = deleteGuardOf(s.noun);
    if (s.deleteQuestion.isEmpty())
        s.deleteQuestion = deleteQuestionOf(s.noun);

    s.newCommand.onClick(this, [this] { newRecord(); });
    s.editCommand.onClick(this, [this] { editRecord(); });
    s.saveCommand.onClick(this, [this] { save(); });
    s.cancelCommand.onClick(this, [this] { cancel(); });
    s.deleteCommand.onClick(this, [this] { deleteRecord(); });
    s.closeCommand.onClick(this, [this] { closeWindow(); });
    s.first.onClick(this, [this] { moveFirst(); });
    s.back.onClick(this, [this] { moveBack(); });
    s.next.onClick(this, [this] { moveNext(); });
    s.last.onClick(this, [this] { moveLast(); });

    // The filter on the window serves eventFilter(): a count refresh on activation and a refused
    // close while editing.
    if (s.window)
        s.window->installEventFilter(this);
    applyState(false);
}

RecordSet::~RecordSet() = default;

QWidget* RecordSet::newFocus() const
{
    return m_setup.newFocus ? m_setup.newFocus : m_setup.keyBox;
}

QWidget* RecordSet::editFocus() const
{
    return m_setup.editFocus ? m_setup.editFocus : m_setup.keyBox;
}

void RecordSet::warn(const QString& text, const QString& title)
{
    m_messages.warning(m_setup.window, text, title);
}

void RecordSet::inform(const QString& text, const QString& title)
{
    m_messages.information(m_setup.window, text, title);
}

// Returns `ok` unchanged so the call can sit in a condition; on failure the data source's last
// error becomes a second line when it has one.
bool RecordSet::report(bool ok, const QString& what)
{
    if (!ok) {
        const QString why = m_setup.data ? m_setup.data->lastError() : QString();
        warn(why.isEmpty() ? what : messageLines({what, why}));
    }
    return ok;
}

// m_editing is set first so that stateChanged and editingChanged handlers see the new state. With
// a navigation frame only the frame is toggled; otherwise the four move commands are.
void RecordSet::applyState(bool editing)
{
    const RecordSetup& s = m_setup;
    m_editing = editing;
    for (QWidget* box : s.boundBoxes)
        setBoxLocked(box, !editing);
    if (s.datePicker)
        s.datePicker->setEnabled(editing);
    s.newCommand.setEnabled(!editing);
    s.editCommand.setEnabled(!editing);
    s.deleteCommand.setEnabled(!editing);
    s.cancelCommand.setEnabled(editing);
    s.saveCommand.setEnabled(editing);
    s.closeCommand.setEnabled(!editing);
    if (s.navigationFrame) {
        s.navigationFrame->setEnabled(!editing);
    } else {
        for (const RecordCommand& move : {s.first, s.back, s.next, s.last})
            move.setEnabled(!editing);
    }
    for (const RecordCommand& command : s.browseOnly)
        command.setEnabled(!editing);
    if (s.editingNotice)
        s.editingNotice->setVisible(editing);
    if (s.stateChanged)
        s.stateChanged(editing);
    Q_EMIT editingChanged(editing);
}

// Refuses while already editing or with no data source. The source is put into add or edit mode
// before any box is unlocked, so a failure there leaves the window browsing; a valid date is set
// on the picker only after applyState() has enabled it.
bool RecordSet::beginEditing(bool adding, const QDate& date)
{
    DataSource* data = m_setup.data;
    if (m_editing || !data)
        return false;
    const bool ok = adding ? data->addNew() : data->edit();
    if (!report(ok, adding ? QStringLiteral("A new %1 could not be started.").arg(m_setup.noun)
                           : QStringLiteral("This %1 could not be opened for editing.").arg(m_setup.noun)))
        return false;
    QWidget* focus = adding ? newFocus() : editFocus();
    // Focused before the commands are disabled: a disabled focus widget would pass the focus along the
    // tab chain, and a line edit reached that way selects its whole text.
    if (focus && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    applyState(true);
    if (adding && m_setup.datePicker && date.isValid())
        m_setup.datePicker->setDate(date);
    // The focus is set again after unlocking, since the first call is skipped while the widget is
    // disabled; the whole text is selected only when an existing record is edited.
    if (focus) {
        focus->setFocus(Qt::OtherFocusReason);
        if (!adding && m_setup.selectOnEdit)
            selectWholeText(focus);
    }
    return true;
}

void RecordSet::newRecord()
{
    beginEditing(true, m_setup.todayOnNew ? QDate::currentDate() : QDate());
}

bool RecordSet::startNew(const QDate& date)
{
    return beginEditing(true, date);
}

void RecordSet::editRecord()
{
    beginEditing(false, QDate());
}

// Each check that refuses returns with the window still editing: empty key, then the date, then
// beforeSave. After a good write the count is rewritten and afterWrite runs while still editing;
// afterSave runs only once the boxes are locked again.
void RecordSet::save()
{
    const RecordSetup& s = m_setup;
    if (!m_editing || !s.data)
        return;
    if (s.keyBox && !s.emptyKey.isEmpty() && boxText(s.keyBox).isEmpty()) {
        warn(s.emptyKey);
        s.keyBox->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A typed date is taken, or refused with the box back on its last good date and nothing written.
    if (s.datePicker && !s.datePicker->commit())
        return;
    if (s.beforeSave && !s.beforeSave())
        return;
    // A write that fails keeps the row pending and the window editing, so nothing typed is lost.
    if (!s.data->update()) {
        if (s.saveFailure.isEmpty()) {
            QStringList lines{QStringLiteral("The %1 could not be saved.").arg(s.noun)};
            if (!s.data->lastError().isEmpty())
                lines << s.data->lastError();
            lines << QStringLiteral("What you typed is still here, so nothing is lost.");
            warn(messageLines(lines));
        } else {
            warn(s.saveFailure);
        }
        return;
    }
    if (!s.saved.isEmpty())
        inform(s.saved, s.savedTitle);
    // The bookmark moves only when lastModified() is not 0; a failed move is reported, but the
    // save stands.
    if (s.bookmarkLastModified && s.data->lastModified() != 0)
        report(s.data->setBookmark(s.data->lastModified()),
               QStringLiteral("The saved %1 could not be shown.").arg(s.noun));
    rewriteCount();
    if (s.afterWrite)
        s.afterWrite();
    applyState(false);
    if (s.clearSelectionOnSave)
        clearTextSelection(editFocus());
    if (s.afterSave)
        s.afterSave();
}

// The undo is tried and reported, yet the window returns to browsing even when cancelUpdate()
// fails; afterCancel runs before the boxes are locked.
void RecordSet::cancel()
{
    const RecordSetup& s = m_setup;
    if (!m_editing || !s.data)
        return;
    report(s.data->cancelUpdate(), QStringLiteral("The changes could not be undone."));
    if (!s.cancelNotice.isEmpty())
        warn(s.cancelNotice, s.cancelNoticeTitle);
    if (s.afterCancel)
        s.afterCancel();
    applyState(false);
    if (s.clearSelectionOnCancel)
        clearTextSelection(editFocus());
}

// A count that cannot be read refuses the delete, and a count of 1 shows the delete guard instead,
// so the last record is never removed. deleteQuestionFor, when set, replaces the fixed question.
void RecordSet::deleteRecord()
{
    const RecordSetup& s = m_setup;
    if (m_editing || !s.data)
        return;
    // An empty table (which the delete guard never leaves) has nothing to ask about.
    if (!s.data->hasCurrentRow() && s.data->bof() && s.data->eof()) {
        warn(QStringLiteral("There is no %1 to delete.").arg(s.noun));
        return;
    }
    const int count = s.data->recordCount();
    if (count < 0) {
        warn(QStringLiteral("The %1 count could not be read, so nothing was deleted.").arg(s.noun));
        return;
    }
    if (count == 1) {
        warn(messageLines(s.deleteGuard));
        return;
    }
    const QString question = s.deleteQuestionFor ? s.deleteQuestionFor() : s.deleteQuestion;
    if (!m_messages.askYesNo(s.window, question, QStringLiteral("Delete Information")))
        return;
    if (!report(s.data->deleteRow(), QStringLiteral("This %1 could not be deleted.").arg(s.noun)))
        return;
    // After the delete the cursor steps forward, and if that reaches the end it steps back, so the
    // next row, or else the previous one, becomes current.
    bool moved = s.data->moveNext();
    if (moved && s.data->eof())
        moved = s.data->movePrevious();
    report(moved, QStringLiteral("Could not move to another %1.").arg(s.noun));
    rewriteCount();
    if (s.afterDelete)
        s.afterDelete();
}

void RecordSet::moveFirst()
{
    if (!m_editing && m_setup.data)
        report(m_setup.data->moveFirst(), QStringLiteral("Could not move to the first %1.").arg(m_setup.noun));
}

void RecordSet::moveLast()
{
    if (!m_editing && m_setup.data)
        report(m_setup.data->moveLast(), QStringLiteral("Could not move to the last %1.").arg(m_setup.noun));
}

// When the step back reaches bof, moveNext() steps forward again and firstNotice is shown;
// moveNext() below mirrors this with eof, movePrevious() and lastNotice.
void RecordSet::moveBack()
{
    DataSource* data = m_setup.data;
    if (m_editing || !data)
        return;
    if (!report(data->movePrevious(), QStringLiteral("Could not move to another %1.").arg(m_setup.noun)))
        return;
    if (data->bof()) {
        report(data->moveNext(), QStringLiteral("Could not move to another %1.").arg(m_setup.noun));
        inform(m_setup.firstNotice);
    }
}

void RecordSet::moveNext()
{
    DataSource* data = m_setup.data;
    if (m_editing || !data)
        return;
    if (!report(data->moveNext(), QStringLiteral("Could not move to another %1.").arg(m_setup.noun)))
        return;
    if (data->eof()) {
        report(data->movePrevious(), QStringLiteral("Could not move to another %1.").arg(m_setup.noun));
        inform(m_setup.lastNotice);
    }
}

void RecordSet::closeWindow()
{
    if (!m_editing && m_setup.window)
        m_setup.window->close();
}

// Nothing happens without a data source or somewhere to write; writeCount, when set, is used
// instead of countLabel. A good read clears m_countFailed, so a later failure is reported again.
void RecordSet::rewriteCount()
{
    const RecordSetup& s = m_setup;
    if (!s.data || (!s.writeCount && !s.countLabel))
        return;
    const int count = s.data->recordCount();
    if (count < 0) {
        // Said once, not at every activation.
        if (!m_countFailed) {
            m_countFailed = true;
            warn(QStringLiteral("The %1 count could not be read.").arg(s.noun));
        }
        return;
    }
    m_countFailed = false;
    if (s.writeCount)
        s.writeCount(count);
    else
        s.countLabel->setText(QString::number(count) + s.countText);
}

// Only events of the setup's window are handled. A close while editing is ignored only when
// closeRefusal has text; with an empty closeRefusal the window closes even while editing.
bool RecordSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_setup.window) {
        if (event->type() == QEvent::WindowActivate && m_setup.countOnActivation) {
            rewriteCount();
        } else if (event->type() == QEvent::Close && m_editing && !m_setup.closeRefusal.isEmpty()) {
            event->ignore();
            warn(m_setup.closeRefusal);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvik
