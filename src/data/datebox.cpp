/*
 * A line edit that holds one date, shown in the locale's short format, with a trailing arrow, F4
 * and Alt+Up or Alt+Down dropping a calendar popup. m_date holds the accepted date; typed text is
 * read by readTypedDate and accepted by commit on Enter or when focus leaves, while text that is
 * no date is refused with a warning and the focus comes back. Up and Down step the day, month or
 * year under the caret. A PressSwallower keeps the mouse press that caused a refused focus change
 * from reaching its target.
 */
#include "data/datebox.h"

#include "platform/datetext.h"
#include "platform/messages.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvik {

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count, so any other character ends a group of digits.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The drop-down arrow at the box's right edge.
QIcon arrowIcon(const QColor& colour)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A downward triangle drawn inside the 12 by 12 pixmap.
    painter.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(10, 4), QPointF(6, 9)}));
    return QIcon(pixmap);
}

// The calendar dropped down under the box; Escape closes it without a change.
class CalendarPopup final : public QFrame
{
public:
    // As a Qt::Popup the frame closes when the user clicks outside it.
    explicit CalendarPopup(QWidget* parent) : QFrame(parent, Qt::Popup)
    {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            hide();
            return;
        }
        QFrame::keyPressEvent(event);
    }
};

// Eats the mouse press whose focus change showed a refusal, so that the clicked control is neither pressed
// nor focused behind the message; disarms itself when no press follows at once.
class PressSwallower final : public QObject
{
public:
    explicit PressSwallower(QObject* parent) : QObject(parent)
    {
        // Installed on the application, the filter sees the events of every object.
        qApp->installEventFilter(this);
        // The deletion is queued with a zero timeout: when no press arrives first, the object goes
        // away, and a deleted filter is removed with it.
        QTimer::singleShot(0, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            qApp->removeEventFilter(this);
            // Returning true eats the press; the filter takes itself off after one press.
            return true;
        }
        return false;
    }
};

} // namespace

DateBox::DateBox(MessageService& messages, QWidget* parent) : QLineEdit(parent), m_messages(messages)
{
    // The arrow takes the palette's text colour.
    m_arrow = addAction(arrowIcon(palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    m_arrow->setObjectName(QStringLiteral("calendarArrow"));
    m_arrow->setToolTip(QStringLiteral("Pick the date from the calendar"));
    connect(m_arrow, &QAction::triggered, this, &DateBox::showCalendar);
}

DateBox::~DateBox() = default;

QString DateBox::shownText() const
{
    // A null date shows as empty text.
    return m_date.isValid() ? QLocale().toString(m_date, shortDateFormat()) : QString();
}

void DateBox::setDate(const QDate& date)
{
    // Any invalid date becomes the null date, so all invalid inputs compare equal to an empty box.
    const QDate shown = date.isValid() ? date : QDate();
    const bool changed = shown != m_date;
    m_date = shown;
    // setText runs only on a difference, so an unchanged box keeps its caret and selection.
    if (text() != shownText())
        setText(shownText());
    // dateChanged fires only when the held date really changes.
    if (changed)
        Q_EMIT dateChanged(m_date);
}

QDate DateBox::currentDate() const
{
    // Text still as shown gives m_date without parsing; typed text that parses comes next;
    // otherwise the last accepted date.
    if (text() == shownText())
        return m_date;
    if (const auto typed = readTypedDate(text()))
        return *typed;
    return m_date;
}

bool DateBox::holdsDate() const
{
    // Blank text counts only when the box held no date.
    return text() == shownText() || readTypedDate(text()).has_value() ||
           (text().trimmed().isEmpty() && m_date.isNull());
}

QString DateBox::refusalText(const QString& typed)
{
    // The example in the message is today's date in the same format.
    const QString example = QLocale().toString(QDate::currentDate(), shortDateFormat());
    const QString how = QStringLiteral("Please type a date such as %1, or pick one from the calendar.").arg(example);
    if (typed.trimmed().isEmpty())
        return messageLines({QStringLiteral("The date can not be blank."), how});
    return messageLines({QStringLiteral("\"%1\" is not a date.").arg(typed.trimmed()), how});
}

bool DateBox::commit()
{
    const QString typed = text();
    // Unchanged text is accepted at once.
    if (typed == shownText())
        return true;
    // Blank is accepted only for a box already holding no date; blank over a date is refused below
    // as blank.
    if (typed.trimmed().isEmpty() && m_date.isNull()) {
        setText(QString());
        return true;
    }
    if (const auto date = readTypedDate(typed)) {
        setDate(*date);
        return true;
    }
    // m_telling stops focusOutEvent from committing again while the warning takes the focus.
    m_telling = true;
    m_messages.warning(window(), refusalText(typed));
    // The last accepted text comes back, selected, so the user can type over it.
    setText(shownText());
    setFocus(Qt::OtherFocusReason);
    selectAll();
    m_telling = false;
    return false;
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // The keypad modifier is removed first, so keypad arrows match too.
    if (key == Qt::Key_F4 || ((key == Qt::Key_Down || key == Qt::Key_Up) && modifiers == Qt::AltModifier)) {
        showCalendar();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && modifiers == Qt::NoModifier) {
        // Up and Down are consumed even when read-only, without stepping.
        if (!isReadOnly())
            stepSection(key == Qt::Key_Up ? 1 : -1);
        return;
    }
    // Enter over refused text stops here; accepted text goes on to QLineEdit.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !isReadOnly() && !commit())
        return;
    QLineEdit::keyPressEvent(event);
}

// Up and Down: the day, month or year under the caret one step on or back.
void DateBox::stepSection(int steps)
{
    const QString order = dateSectionOrder();
    if (!holdsDate() || order.isEmpty())
        return;
    const QDate from = currentDate().isValid() ? currentDate() : QDate::currentDate();
    const QString t = text();
    int group = 0;
    const qsizetype caret = std::min<qsizetype>(cursorPosition(), t.size());
    // Digit-to-non-digit boundaries before the caret give the group: in 12/05/2024 with the caret
    // at 4 there is one boundary, so group 1, the middle part.
    for (qsizetype i = 1; i < caret; ++i)
        if (isDigit(t.at(i - 1)) && !isDigit(t.at(i)))
            ++group;
    // A caret past the third group stays in the third.
    group = std::min(group, 2);
    // The order string gives one letter per group, and the letter at the group picks the part to
    // step.
    const QChar section = order.at(group);
    QDate to = section == QLatin1Char('y')   ? from.addYears(steps)
               : section == QLatin1Char('M') ? from.addMonths(steps)
                                             : from.addDays(steps);
    // A step leaving the range the calendar also allows is ignored.
    if (!to.isValid() || to.year() < 1601 || to.year() > 9999)
        return;
    setDate(to);
    // The caret stays at the end of the same part.
    const QString now = text();
    int seen = -1;
    qsizetype at = now.size();
    // Finds the end of the digit run with the same group number in the new text, e.g. after the
    // second run in 12/06/2024 the caret goes to 5.
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (isDigit(now.at(i)) && (i == 0 || !isDigit(now.at(i - 1))))
            ++seen;
        if (seen == group && (i + 1 == now.size() || !isDigit(now.at(i + 1)))) {
            at = i + 1;
            break;
        }
    }
    setCursorPosition(int(at));
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Nothing is checked when leaving is not checked, while the warning shows, when read-only,
    // when the window loses activation, when a popup such as the calendar takes focus, or when
    // focus goes to m_wayOut.
    if (!m_checkedOnLeave || m_telling || isReadOnly() || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::PopupFocusReason || (m_wayOut && QApplication::focusWidget() == m_wayOut))
        return;
    // A text that is no date is refused here and the focus comes back; a mouse press that took the
    // focus away goes no further.
    if (!commit() && reason == Qt::MouseFocusReason)
        new PressSwallower(this);
}

void DateBox::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange)
        updateArrow();
}

void DateBox::updateArrow()
{
    // Locked, the box shows its date without the arrow.
    m_arrow->setVisible(!isReadOnly());
    m_arrow->setEnabled(isEnabled() && !isReadOnly());
}

QSize DateBox::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    // The widest day and month numbers; the arrow and the frame beside them.
    const QString widest = QLocale().toString(QDate(2028, 12, 28), shortDateFormat());
    const int arrow = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 8;
    size.setWidth(std::max(size.width(), fontMetrics().horizontalAdvance(widest) + arrow + 14));
    return size;
}

QSize DateBox::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    // The size hint is never narrower than the minimum.
    size.setWidth(std::max(size.width(), minimumSizeHint().width()));
    return size;
}

QCalendarWidget* DateBox::calendar() const
{
    return m_calendar;
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    // The popup and calendar are built on first use and kept for later drops.
    if (!m_popup) {
        m_popup = new CalendarPopup(this);
        m_popup->setObjectName(QStringLiteral("calendarPopup"));
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setMinimumDate(QDate(1601, 1, 1));
        m_calendar->setMaximumDate(QDate(9999, 12, 31));
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    // A box with no date opens the calendar on today.
    const QDate shown = currentDate().isValid() ? currentDate() : QDate::currentDate();
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        const QSize size = m_popup->sizeHint();
        // The popup goes below the box unless that runs past the screen bottom, then above it.
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        // std::max keeps the upper bound at or above the lower, so clamp stays valid when the
        // popup is wider than the screen.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    }
    m_popup->move(at);
    m_popup->show();
    // PopupFocusReason makes focusOutEvent skip the check while the calendar is open.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::pick(const QDate& date)
{
    if (m_popup)
        m_popup->hide();
    setDate(date);
    // Focus returns to the box with the date just picked.
    setFocus(Qt::PopupFocusReason);
}

} // namespace quorvik
