#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>

#include <optional>

class QAction;
class QCalendarWidget;
class QFrame;

namespace quorvik {

class MessageService;

// The box of every date the user can type or pick. It shows its date in the locale's short form and takes
// that form typed key by key: the separators stay in the box and one Tab leaves it. Leaving it (or Enter)
// reads what was typed; a text that is not a real date is refused in plain words and the box shows its last
// good date again. Up and Down step the day, month or year under the caret; Alt+Down or F4 drops the
// calendar down, as the arrow at its right edge does.
class DateBox final : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)
public:
    explicit DateBox(MessageService& messages, QWidget* parent = nullptr);
    ~DateBox() override;

    // The last good date; a null date while the box is blank.
    QDate date() const { return m_date; }
    // Shows the date in the short form (a null date: blank).
    void setDate(const QDate& date);

    // The date the box holds now: what is typed when it reads as a date, else the last good date.
    QDate currentDate() const;
    // Whether the typed text is the last good date or reads as a date.
    bool holdsDate() const;

    // Takes what is typed: true when it is a date (now the box's date) or unchanged. Otherwise the user is
    // told, the box shows its last good date again with the focus in it, and false is returned.
    bool commit();

    // Whether leaving the box reads what was typed (on by default). Off, the window checks on Save.
    void setCheckedOnLeave(bool checked) { m_checkedOnLeave = checked; }
    // The window's way out (its Cancel): the focus going there reads nothing, as Cancel drops the typing.
    void setWayOut(QWidget* control) { m_wayOut = control; }

    // The refusal shown for a typed text.
    static QString refusalText(const QString& typed);

    void showCalendar();
    QCalendarWidget* calendar() const;

    // Wide enough for every date of the short form and the arrow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString shownText() const;
    void stepSection(int steps);
    void pick(const QDate& date);
    void updateArrow();

    MessageService& m_messages;
    QDate m_date;
    bool m_checkedOnLeave = true;
    bool m_telling = false;
    QAction* m_arrow = nullptr;
    QPointer<QWidget> m_wayOut;
    QPointer<QFrame> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace quorvik
