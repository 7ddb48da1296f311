#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QWidget;

namespace quorvik {

class DataSource;
class DateBox;
class MessageService;

// A command control of a record window: a push button, a toolbar action, or any other widget that is
// only enabled and disabled (a frame, a tab page). Clicks are taken from buttons and actions.
class RecordCommand final
{
public:
    RecordCommand() = default;
    RecordCommand(QAbstractButton* button);
    RecordCommand(QAction* action);
    RecordCommand(QWidget* widget);

    bool isNull() const { return m_widget.isNull() && m_action.isNull(); }
    void setEnabled(bool enabled) const;
    bool isEnabled() const;
    // Runs f on every click (a button's clicked, an action's triggered).
    void onClick(QObject* context, const std::function<void()>& f) const;

private:
    QPointer<QWidget> m_widget;
    QPointer<QAction> m_action;
};

// Locks or unlocks a bound box: locked, its text can be read, selected and scrolled but not changed,
// and a drop-down offers no choice. Line edits, text edits, combo boxes and spin boxes are handled.
void setBoxLocked(QWidget* box, bool locked);
// A one-line box that shows a stored value cut short stays read-only, locked or not: what it shows is not the
// value, so nothing typed into it may be stored (set by its binding).
extern const char* const kShowsPartProperty;
bool isBoxLocked(const QWidget* box);

// Text selection of a box: the whole text with the caret at its start, or none.
void selectWholeText(QWidget* box);
void clearTextSelection(QWidget* box);
// The box's text as typed ("" for a widget that holds none).
QString boxText(const QWidget* box);

// What a window gives one record set: its controls by role, its texts and its departures. Roles left
// empty are absent (an Edit-only window gives no New, Delete or moves).
struct RecordSetup
{
    QWidget* window = nullptr; // parent of the message boxes; watched for activation and closing
    DataSource* data = nullptr;

    QList<QWidget*> boundBoxes;    // locked in the browse state
    QWidget* keyBox = nullptr;     // Save refuses it while its text is exactly empty (with emptyKey set)
    QWidget* newFocus = nullptr;   // where New puts the focus; keyBox when not given
    QWidget* editFocus = nullptr;  // where Edit puts the focus; keyBox when not given
    DateBox* datePicker = nullptr; // enabled only while editing; New sets it to today; Save takes it first

    RecordCommand newCommand, editCommand, cancelCommand, saveCommand, deleteCommand;
    // Closes the window. A close button shared by several record sets goes into browseOnly instead and
    // the window connects it itself.
    RecordCommand closeCommand;
    RecordCommand first, back, next, last;
    // Disabled while editing, with the moves in it; without a frame the moves are disabled one by one.
    QWidget* navigationFrame = nullptr;
    QWidget* editingNotice = nullptr; // shown only while editing

    // Further controls usable only while browsing (Print, Help, panel buttons, other lists' frames...).
    QList<RecordCommand> browseOnly;

    // The count: the row count followed by countText in countLabel, or written by writeCount.
    QLabel* countLabel = nullptr;
    QString countText;
    std::function<void(int count)> writeCount;
    bool countOnActivation = true; // the window's activation rewrites the count

    // Texts. Those left empty are made from the noun where the convention gives one.
    QString noun;
    QString emptyKey;                           // refusal of an exactly empty key box; empty: no check
    QString saved, savedTitle;                  // confirmation of a save; empty: none
    QString saveFailure;                        // warning when the write fails; empty: names the noun and the reason
    QString firstNotice, lastNotice;            // "This is the first <noun>." ...
    QStringList deleteGuard;                    // the three lines shown when one row is left
    QString deleteQuestion;                     // "Are you sure you want to delete this <noun>?"
    std::function<QString()> deleteQuestionFor; // a question made at the moment of asking
    QString cancelNotice, cancelNoticeTitle;    // a warning after Cancel; empty: none
    QString closeRefusal; // while editing, the close box shows this and the window stays; empty: closes

    // Departures in the text selection and dating.
    bool selectOnEdit = true;           // Edit selects the whole text of the box it focuses
    bool clearSelectionOnCancel = true; // Cancel leaves no selection in the edit focus box
    bool clearSelectionOnSave = false;
    bool todayOnNew = true;           // New dates the row today
    bool bookmarkLastModified = true; // Save makes the written row current

    // Hooks, each optional.
    std::function<bool()> beforeSave;  // after the key check; false ends Save in the editing state
    std::function<void()> afterWrite;  // after the write, its confirmation, bookmark and count; still editing
    std::function<void()> afterSave;   // after the browse state is back
    std::function<void()> afterCancel; // after CancelUpdate, before the browse state is back
    std::function<void()> afterDelete; // after a confirmed delete, its move and the count
    std::function<void(bool editing)> stateChanged; // extra controls that follow the state
};

// Opens the data sources of a window being loaded, in turn. When one cannot be read, `what` and why are said
// once, the rest stay closed and the window is marked unreadable: the window registry drops it unshown, so no
// window stands with boxes that show no row. True when every source opened.
bool openWindowSources(MessageService& messages, QWidget* window, const QList<DataSource*>& sources,
                       const QString& what);
// Marks a window whose opening could not read the file (one that reads it otherwise than by data sources).
void markUnreadable(QWidget* window);
bool isUnreadable(const QWidget* window);

// The record-window conventions for one data source of a window: the browse and editing states, New,
// Edit, Save, Cancel, Delete with its guard, First, Back, Next, Last with their end notices, the count
// and Close. A window with several record sets (tabs, lists) makes one per data source.
// A failing data-source step is reported in a warning naming the step and why; the program goes on.
class RecordSet final : public QObject
{
    Q_OBJECT
public:
    RecordSet(MessageService& messages, RecordSetup setup, QObject* parent = nullptr);
    ~RecordSet() override;

    const RecordSetup& setup() const { return m_setup; }
    bool isEditing() const { return m_editing; }

    // The commands, as their controls run them. Each does nothing in the state it is not offered in.
    void newRecord();
    void editRecord();
    void save();
    void cancel();
    void deleteRecord();
    void moveFirst();
    void moveBack();
    void moveNext();
    void moveLast();
    void closeWindow();

    // An opener's New: as New, with the row dated `date`. False when the row could not be started.
    bool startNew(const QDate& date);

    void rewriteCount();

    // The standard texts of a noun.
    static QString firstNoticeOf(const QString& noun);
    static QString lastNoticeOf(const QString& noun);
    static QStringList deleteGuardOf(const QString& noun);
    static QString deleteQuestionOf(const QString& noun);

Q_SIGNALS:
    void editingChanged(bool editing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyState(bool editing);
    bool beginEditing(bool adding, const QDate& date);
    bool report(bool ok, const QString& what);
    void warn(const QString& text, const QString& title = {});
    void inform(const QString& text, const QString& title = {});
    QWidget* newFocus() const;
    QWidget* editFocus() const;

    MessageService& m_messages;
    RecordSetup m_setup;
    bool m_editing = false;
    bool m_countFailed = false;
};

} // namespace quorvik
