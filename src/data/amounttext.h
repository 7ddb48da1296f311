#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace quorvik {

// Reads an amount typed or stored as text by the locale's number rules.
std::optional<double> readAmount(const QString& text, const QLocale& locale = QLocale());

// The amount written with the pattern "###0.00": a minus sign when negative, at least one digit before
// the locale's decimal separator, exactly two after it, no group separators, halves rounded away from zero.
QString formatAmount(double value, const QLocale& locale = QLocale());

// Rewrites a text as amount text; a text that does not read as a number is returned unchanged.
QString amountText(const QString& text, const QLocale& locale = QLocale());

// The plain text of a number: up to 15 significant digits, no trailing zeros (100, -25.5).
QString plainNumber(double value, const QLocale& locale = QLocale());

} // namespace quorvik
