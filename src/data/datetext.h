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

// What typed text in a box bound to a date field stores: the date when it reads as one, else the text.
QString storeTypedDate(const QString& typed, const QLocale& locale = QLocale());

// Whole days from 30 December 1899, the day numbering of the system's date values.
qint64 dayNumber(const QDate& date);

// The fields that hold dates.
bool isDateField(const QString& field);

} // namespace quorvik
