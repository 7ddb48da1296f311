#pragma once

#include "platform/amountform.h"

#include <QLocale>
#include <QString>

#include <QtGlobal>

#include <optional>

namespace quorvik {

// Reads an amount typed or shown as text by the locale's number rules. A plain number (a sign, digits and
// one decimal sign) reads the same whether its decimal sign is the locale's or the file's period.
std::optional<double> readAmount(const QString& text, const QLocale& locale = QLocale());

// The amount written with the pattern "###0.00": a minus sign when negative, at least one digit before
// the locale's decimal separator, exactly two after it, no group separators, halves rounded away from zero.
QString formatAmount(double value, const QLocale& locale = QLocale());

// Rewrites a text as amount text; a text that does not read as a number is returned unchanged.
QString amountText(const QString& text, const QLocale& locale = QLocale());

// The plain text of a number: up to 15 significant digits, no trailing zeros (100, -25.5).
QString plainNumber(double value, const QLocale& locale = QLocale());

// A currency amount: signed 64-bit fixed point with four decimal places, held as ten-thousandths.
using Currency = qint64;

// Reads a text as a currency amount by the locale's number rules: exact for plain decimal text, digits
// past the fourth decimal rounded half away from zero. Nothing when the text does not read as a number
// or lies outside the currency range.
std::optional<Currency> readCurrency(const QString& text, const QLocale& locale = QLocale());

// The sum of two currency amounts; nothing when it lies outside the currency range.
std::optional<Currency> addCurrency(Currency a, Currency b);

// The plain text of a currency amount, no trailing zeros (275, -5.75).
QString plainCurrency(Currency value, const QLocale& locale = QLocale());

// The currency amount as amount text "###0.00", halves rounded away from zero, without going through a double.
QString formatCurrency(Currency value, const QLocale& locale = QLocale());

} // namespace quorvik
