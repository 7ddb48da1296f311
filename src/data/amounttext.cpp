#include "data/amounttext.h"

#include <cmath>
#include <cstdio>

namespace quorvik {

std::optional<double> readAmount(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatAmount(double value, const QLocale& locale)
{
    // Round on the 15-significant-digit decimal form, as a person reads the number: 12.345 gives 12.35,
    // although the nearest double lies just below it.
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.14e", std::fabs(value));
    // digits: d.dddddddddddddde[+-]xx
    QString mantissa = QString::fromLatin1(digits);
    const int ePos = mantissa.indexOf(QLatin1Char('e'));
    const int exponent = mantissa.mid(ePos + 1).toInt();
    QString sig = mantissa.left(ePos).remove(QLatin1Char('.')); // 15 digits
    // Position of the decimal point within sig: after (exponent + 1) digits.
    int pointPos = exponent + 1;
    if (pointPos < 0) {
        sig.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    if (sig.size() < pointPos + 3)
        sig.append(QString(pointPos + 3 - sig.size(), QLatin1Char('0')));
    // Keep pointPos + 2 digits, rounding half away from zero on the next one.
    QString kept = sig.left(pointPos + 2);
    const bool roundUp = sig.at(pointPos + 2) >= QLatin1Char('5');
    if (roundUp) {
        int i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    QString whole = kept.left(pointPos);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString cents = kept.mid(pointPos, 2);
    const bool zero = (whole == QLatin1String("0") && cents == QLatin1String("00"));
    QString result = whole + locale.decimalPoint() + cents;
    if (value < 0 && !zero)
        result.prepend(QLatin1Char('-'));
    return result;
}

QString amountText(const QString& text, const QLocale& locale)
{
    const auto value = readAmount(text, locale);
    return value ? formatAmount(*value, locale) : text;
}

QString plainNumber(double value, const QLocale& locale)
{
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e')))
        return text;
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

} // namespace quorvik
