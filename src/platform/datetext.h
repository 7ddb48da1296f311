#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace quorvik {

// Dates are stored as yyyy-MM-dd and shown in the system's short date form with a four-digit year.
QString shortDateFormat(const QLocale& locale = QLocale());
QString storeDate(const QDate& date);
std::optional<QDate> storedDate(const QString& stored);

// What a label or box shows for a stored date field: the short date when it holds a date, else the text.
QString displayDate(const QString& stored, const QLocale& locale = QLocale());

// Reads a date as the system reads one: the short date form, the stored form, the long form.
std::optional<QDate> readDate(const QString& text, const QLocale& locale = QLocale());

// The order of the year, month and day in the locale's short form: "Mdy", "dMy", "yMd"; empty when that
// form does not write all three as numbers.
QString dateSectionOrder(const QLocale& locale = QLocale());

// Reads a date typed key by key in the locale's short form: one- or two-digit month and day, any of the
// usual separators or none (eight or six digits), a four- or two-digit year; the stored form too.
// Nothing when the text is not a real date (2/30/2025, "tomorrow").
std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale = QLocale());

// What typed text in a box bound to a date field stores: the date when it reads as one, else the text.
QString storeTypedDate(const QString& typed, const QLocale& locale = QLocale());

// Whole days from 30 December 1899, the day numbering of the system's date values.
qint64 dayNumber(const QDate& date);

// The fields that hold dates.
bool isDateField(const QString& field);

} // namespace quorvik
