#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace quorvik {

// The file holds amounts in one form whatever the locale: plain digits with a period ("250.00", ".07").
// A box or a report shows them with the locale's decimal sign; a plain number typed with the locale's
// decimal sign (or the period) is stored in the file's form, any other text as it is. Under a locale whose
// decimal sign is the period both leave the text unchanged.
QString displayAmount(const QString& stored, const QLocale& locale = QLocale());
QString storeAmount(const QString& shown, const QLocale& locale = QLocale());

// A plain number (an optional minus sign, digits and at most one decimal sign, the locale's or the period,
// at least one digit) in the file's form; nothing for any other text.
std::optional<QString> fileAmountForm(const QString& text, const QLocale& locale = QLocale());

// The fields that hold amounts: those of `Booking` (quantities and the tax rate too) and the reference
// lists of trip rates and deposits.
bool isAmountField(const QString& field);

} // namespace quorvik
