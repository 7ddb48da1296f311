#include "platform/datetext.h"

namespace quorvik {

QString shortDateFormat(const QLocale& locale)
{
    // Without a configured locale the C locale's "d MMM yyyy" would not fit the date columns.
    if (locale.language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString storeDate(const QDate& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

std::optional<QDate> storedDate(const QString& stored)
{
    // yyyy-MM-dd read directly: sorts read every row's date.
    if (stored.size() == 10 && stored.at(4) == QLatin1Char('-') && stored.at(7) == QLatin1Char('-')) {
        bool okYear = false, okMonth = false, okDay = false;
        const int year = QStringView(stored).left(4).toInt(&okYear);
        const int month = QStringView(stored).mid(5, 2).toInt(&okMonth);
        const int day = QStringView(stored).mid(8, 2).toInt(&okDay);
        if (okYear && okMonth && okDay && stored.at(0).isDigit() && stored.at(5).isDigit() && stored.at(8).isDigit()) {
            const QDate date(year, month, day);
            if (date.isValid())
                return date;
            return std::nullopt;
        }
    }
    const QDate date = QDate::fromString(stored.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString displayDate(const QString& stored, const QLocale& locale)
{
    if (const auto date = storedDate(stored))
        return locale.toString(*date, shortDateFormat(locale));
    return stored;
}

std::optional<QDate> readDate(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QDate date = locale.toDate(t, shortDateFormat(locale));
    if (!date.isValid()) {
        // A two-digit year as typed in the short form: read it in this century or the last.
        date = locale.toDate(t, locale.dateFormat(QLocale::ShortFormat));
        if (date.isValid() && date.year() < 1930)
            date = date.addYears(100);
    }
    if (!date.isValid())
        date = QDate::fromString(t, Qt::ISODate);
    if (!date.isValid())
        date = locale.toDate(t, QLocale::LongFormat);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

namespace {

// The order of the year, month and day in a date format ("M/d/yyyy" gives M, d, y); empty when the
// format does not hold all three as numbers.
QString sectionOrder(const QString& format)
{
    QString order;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text.
            while (++i < format.size() && format.at(i) != QLatin1Char('\''))
                ;
            continue;
        }
        if (c != QLatin1Char('y') && c != QLatin1Char('M') && c != QLatin1Char('d'))
            continue;
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if ((c == QLatin1Char('M') || c == QLatin1Char('d')) && run > 2)
            return {}; // a month or day name
        if (!order.contains(c))
            order.append(c);
        i += run - 1;
    }
    return order.size() == 3 ? order : QString();
}

int fullYear(QStringView digits)
{
    const int value = digits.toInt();
    if (digits.size() == 4)
        return value;
    // A one- or two-digit year, as the short form reads one: 30 to 99 in the last century.
    return value < 30 ? 2000 + value : 1900 + value;
}

} // namespace

QString dateSectionOrder(const QLocale& locale)
{
    return sectionOrder(shortDateFormat(locale));
}

std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QString order = sectionOrder(shortDateFormat(locale));
    // Digit groups between separators; a letter means a text the short form cannot be.
    QList<QStringView> groups;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= t.size(); ++i) {
        const bool digit = i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9');
        if (digit && start < 0)
            start = i;
        if (!digit && start >= 0) {
            groups.append(QStringView(t).mid(start, i - start));
            start = -1;
        }
        if (i < t.size() && !digit && !t.at(i).isSpace() && !t.at(i).isPunct())
            return std::nullopt;
    }
    if (order.isEmpty())
        return readDate(t, locale);

    int year = 0, month = 0, day = 0;
    auto take = [&](QChar section, QStringView digits) {
        if (section == QLatin1Char('y')) {
            if (digits.size() != 4 && digits.size() > 2)
                return false;
            year = fullYear(digits);
        } else {
            if (digits.size() > 2)
                return false;
            (section == QLatin1Char('M') ? month : day) = digits.toInt();
        }
        return true;
    };
    if (groups.size() == 3) {
        // The stored form yyyy-MM-dd reads in every locale.
        const QString sections = groups.first().size() == 4 ? QStringLiteral("yMd") : order;
        for (int i = 0; i < 3; ++i)
            if (!take(sections.at(i), groups.at(i)))
                return std::nullopt;
    } else if (groups.size() == 1 && (groups.first().size() == 8 || groups.first().size() == 6)) {
        // Digits only: two for the month and the day, the rest for the year.
        const QStringView digits = groups.first();
        const qsizetype yearWidth = digits.size() - 4;
        qsizetype at = 0;
        for (const QChar section : order) {
            const qsizetype width = section == QLatin1Char('y') ? yearWidth : 2;
            if (!take(section, digits.mid(at, width)))
                return std::nullopt;
            at += width;
        }
    } else {
        return std::nullopt;
    }
    // The range of the system's date picker.
    if (year < 1601 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString storeTypedDate(const QString& typed, const QLocale& locale)
{
    if (const auto date = readDate(typed, locale))
        return storeDate(*date);
    return typed;
}

qint64 dayNumber(const QDate& date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

bool isDateField(const QString& field)
{
    return field == QLatin1String("Date") || field == QLatin1String("Deposit Received");
}

} // namespace quorvik
