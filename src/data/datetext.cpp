/*
 * Converts dates between the stored yyyy-MM-dd text, the locale's short form with a four-digit
 * year, and what a user types. storedDate and readDate return no value for text that is not a
 * date, while displayDate and storeTypedDate hand such text back unchanged, so non-date text in a
 * date field survives a round trip.
 */
#include "data/datetext.h"

namespace quorvik {

QString shortDateFormat(const QLocale& locale)
{
    // Without a configured locale the C locale's "d MMM yyyy" would not fit the date columns.
    if (locale.language() == QLocale::C)
        return QStringLiteral("yyyy-MM-dd");
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A form with only a two-digit year is widened, so "dd/MM/yy" becomes "dd/MM/yyyy".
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
        // toInt alone would accept a sign, so the first character of each part must be a digit; a
        // well-shaped but impossible day such as 2023-02-30 is refused here without the slower
        // parse.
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
        // Qt reads a yy year within 1900 to 1999, so "05" comes out as 1905 and is moved to 2005,
        // while "45" stays 1945.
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

QString storeTypedDate(const QString& typed, const QLocale& locale)
{
    if (const auto date = readDate(typed, locale))
        return storeDate(*date);
    return typed;
}

qint64 dayNumber(const QDate& date)
{
    // 1899-12-31 gives 1 and 1900-01-01 gives 2; earlier dates give negative numbers.
    return QDate(1899, 12, 30).daysTo(date);
}

bool isDateField(const QString& field)
{
    return field == QLatin1String("Date") || field == QLatin1String("Deposit Received");
}

} // namespace quorvik
