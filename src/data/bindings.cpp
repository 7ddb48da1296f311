#include "data/bindings.h"

#include "data/amounttext.h"
#include "data/datacombo.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/exacttext.h"
#include "data/recordwindow.h"
#include "platform/datetext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quorvik {

namespace {

// What a box shows of a stored value, and what it stores of a shown one: dates in the short form, amounts
// with the locale's decimal sign; the file keeps yyyy-MM-dd and the period.
QString shownValue(const QString& field, const QString& stored)
{
    if (isDateField(field))
        return displayDate(stored);
    return isAmountField(field) ? displayAmount(stored) : stored;
}

QString storedValue(const QString& field, const QString& shown)
{
    if (isDateField(field))
        return storeTypedDate(shown);
    return isAmountField(field) ? storeAmount(shown) : shown;
}

// A label shows a long value cut short: at most a few lines, each no wider than a label may sensibly be, so
// that neither the text layout nor the window's width grows with the value.
constexpr qsizetype kLabelChars = 200;
constexpr int kLabelLines = 4;
constexpr int kLabelWidthInChars = 80;

QString labelText(const QLabel* label, const QString& text)
{
    if (text.size() <= 40 && !text.contains(QLatin1Char('\n')))
        return text;
    const QFontMetrics metrics = label->fontMetrics();
    const int widest = metrics.averageCharWidth() * kLabelWidthInChars;
    const QChar ellipsis(0x2026);
    QStringList lines = text.left(kLabelChars).split(QLatin1Char('\n'));
    const bool cut = text.size() > kLabelChars || lines.size() > kLabelLines;
    lines = lines.mid(0, kLabelLines);
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, widest);
    if (cut && !lines.constLast().endsWith(ellipsis))
        lines.last() += ellipsis;
    return lines.join(QLatin1Char('\n'));
}

// A word far longer than a line is broken anywhere: breaking at word boundaries first takes time that grows
// with the square of its length.
constexpr qsizetype kLongestWord = 2000;

bool hasLongWord(const QString& text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestWord)
            return true;
    }
    return false;
}

template <typename Box> void fitWrapping(Box* box, QTextOption::WrapMode usual, const QString& text)
{
    const QTextOption::WrapMode mode =
        usual != QTextOption::NoWrap && hasLongWord(text) ? QTextOption::WrapAnywhere : usual;
    if (box->wordWrapMode() != mode)
        box->setWordWrapMode(mode);
}

class Watched : public FieldBinding
{
public:
    Watched(QWidget* control, const QString& field, const bool* filling)
        : FieldBinding(control, field), m_filling(filling)
    {
    }

protected:
    void noteChange()
    {
        if (!*m_filling)
            changed = true;
    }
    const bool* m_filling;
};

class LabelBinding final : public FieldBinding
{
public:
    LabelBinding(QLabel* label, const QString& field) : FieldBinding(label, field)
    {
        // Stored text is shown as the characters it holds, never as markup.
        label->setTextFormat(Qt::PlainText);
    }
    void show(const QString& stored, bool) override
    {
        auto* label = static_cast<QLabel*>(m_control.data());
        label->setText(labelText(label, shownValue(m_field, stored)));
    }
    QString read() const override { return {}; }
    bool editable() const override { return false; }
};

class LineEditBinding final : public Watched
{
public:
    LineEditBinding(QLineEdit* edit, const QString& field, const bool* filling) : Watched(edit, field, filling)
    {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { noteChange(); });
    }
    void show(const QString& stored, bool) override
    {
        auto* edit = static_cast<QLineEdit*>(m_control.data());
        QString text = shownValue(m_field, stored);
        const bool part = text.size() > kLineChars;
        // A value too long for one line shows its start and cannot be changed here: read() gives it back
        // whole, and nothing typed over a part of it is ever stored.
        m_whole = part ? text : QString();
        if (part)
            text = text.left(kLineChars) + QChar(0x2026);
        m_part = part ? text : QString();
        if (part != edit->property(kShowsPartProperty).toBool()) {
            edit->setProperty(kShowsPartProperty, part);
            edit->setReadOnly(part || isBoxLocked(edit));
            edit->setToolTip(part ? QStringLiteral("This value is too long to be shown or changed here.") : QString());
        }
        edit->setText(text);
        edit->home(false); // a long text shows its start
    }
    QString read() const override
    {
        auto* edit = static_cast<QLineEdit*>(m_control.data());
        const QString text = edit->text();
        return storedValue(m_field, !m_whole.isNull() && text == m_part ? m_whole : text);
    }

private:
    static constexpr qsizetype kLineChars = 1000;
    QString m_whole; // the whole value while the box shows a part of it
    QString m_part;  // that part
};

class PlainTextBinding final : public Watched
{
public:
    PlainTextBinding(QPlainTextEdit* edit, const QString& field, const bool* filling)
        : Watched(edit, field, filling), m_wrap(edit->wordWrapMode())
    {
        ExactText::follow(edit);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] { noteChange(); });
    }
    // The box keeps the stored text character for character (line ends, U+00A0, U+2028).
    void show(const QString& stored, bool) override
    {
        fitWrapping(static_cast<QPlainTextEdit*>(m_control.data()), m_wrap, stored);
        ExactText::setText(m_control.data(), stored);
    }
    QString read() const override { return ExactText::text(m_control.data()); }

private:
    QTextOption::WrapMode m_wrap;
};

class TextEditBinding final : public Watched
{
public:
    TextEditBinding(QTextEdit* edit, const QString& field, const bool* filling)
        : Watched(edit, field, filling), m_wrap(edit->wordWrapMode())
    {
        ExactText::follow(edit);
        QObject::connect(edit, &QTextEdit::textChanged, edit, [this] { noteChange(); });
    }
    void show(const QString& stored, bool) override
    {
        fitWrapping(static_cast<QTextEdit*>(m_control.data()), m_wrap, stored);
        ExactText::setText(m_control.data(), stored);
    }
    QString read() const override { return ExactText::text(m_control.data()); }

private:
    QTextOption::WrapMode m_wrap;
};

class ComboBinding final : public Watched
{
public:
    ComboBinding(QComboBox* combo, const QString& field, const bool* filling) : Watched(combo, field, filling)
    {
        QObject::connect(combo, &QComboBox::currentTextChanged, combo, [this] { noteChange(); });
        if (combo->isEditable())
            QObject::connect(combo, &QComboBox::editTextChanged, combo, [this] { noteChange(); });
    }
    void show(const QString& stored, bool hasRow) override
    {
        auto* combo = static_cast<QComboBox*>(m_control.data());
        QString text = shownValue(m_field, stored);
        if (!hasRow) {
            if (auto* dataCombo = qobject_cast<DataCombo*>(combo))
                text = dataCombo->initialText();
        }
        if (combo->isEditable()) {
            // The list's position follows the text, so that the arrow keys start from it.
            const int index = combo->findText(text);
            if (combo->currentIndex() != index)
                combo->setCurrentIndex(index);
            combo->setEditText(text);
            if (QLineEdit* edit = combo->lineEdit())
                edit->home(false);
        } else {
            const int index = combo->findText(text);
            combo->setCurrentIndex(index);
        }
    }
    QString read() const override
    {
        auto* combo = static_cast<QComboBox*>(m_control.data());
        QString text = combo->currentText();
        if (auto* dataCombo = qobject_cast<DataCombo*>(combo))
            text = dataCombo->boundValue();
        return storedValue(m_field, text);
    }
};

// A date picker: shows the stored date; a stored text that is no date shows blank and is kept as stored
// unless the user picks a date.
class DateBinding final : public Watched
{
public:
    DateBinding(QDateEdit* edit, const QString& field, const bool* filling) : Watched(edit, field, filling)
    {
        edit->setMinimumDate(blankDate());
        edit->setSpecialValueText(QStringLiteral(" "));
        edit->setDisplayFormat(shortDateFormat());
        QObject::connect(edit, &QDateEdit::dateChanged, edit, [this] { noteChange(); });
    }
    void show(const QString& stored, bool) override
    {
        auto* edit = static_cast<QDateEdit*>(m_control.data());
        m_stored = stored;
        const auto date = storedDate(stored);
        m_shown = date ? *date : blankDate();
        edit->setDate(m_shown);
    }
    QString read() const override
    {
        const QDate date = static_cast<QDateEdit*>(m_control.data())->date();
        if (date == m_shown)
            return m_stored;
        return date == blankDate() ? QString() : storeDate(date);
    }

private:
    static QDate blankDate() { return QDate(100, 1, 1); }
    QString m_stored;
    QDate m_shown;
};

// A date box: shows the stored date; a stored text that is no date shows blank and is kept as stored
// unless the user gives a date. What it stores is always a date or that kept text.
class DateBoxBinding final : public Watched
{
public:
    DateBoxBinding(DateBox* box, const QString& field, const bool* filling) : Watched(box, field, filling)
    {
        QObject::connect(box, &DateBox::dateChanged, box, [this] { noteChange(); });
        QObject::connect(box, &QLineEdit::textChanged, box, [this] { noteChange(); });
    }
    void show(const QString& stored, bool) override
    {
        m_stored = stored;
        const auto date = storedDate(stored);
        m_shown = date ? *date : QDate();
        static_cast<DateBox*>(m_control.data())->setDate(m_shown);
    }
    QString read() const override
    {
        const QDate date = static_cast<DateBox*>(m_control.data())->currentDate();
        return date == m_shown ? m_stored : storeDate(date);
    }

private:
    QString m_stored;
    QDate m_shown;
};

} // namespace

std::unique_ptr<FieldBinding> FieldBinding::make(QWidget* control, const QString& field, const bool* filling)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        return std::make_unique<LabelBinding>(label, field);
    if (auto* date = qobject_cast<QDateEdit*>(control))
        return std::make_unique<DateBinding>(date, field, filling);
    if (auto* dateBox = qobject_cast<DateBox*>(control))
        return std::make_unique<DateBoxBinding>(dateBox, field, filling);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return std::make_unique<LineEditBinding>(line, field, filling);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return std::make_unique<PlainTextBinding>(plain, field, filling);
    if (auto* text = qobject_cast<QTextEdit*>(control))
        return std::make_unique<TextEditBinding>(text, field, filling);
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return std::make_unique<ComboBinding>(combo, field, filling);
    return nullptr;
}

} // namespace quorvik
