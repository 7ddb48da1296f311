/*
 * Converts amounts between text and two numeric forms: doubles, and Currency, which is
 * ten-thousandths held in a 64-bit integer. Every reader goes through readAmount first. It uses
 * fileAmountForm's plain text with the C locale when there is one, and otherwise the given
 * locale's own parser. readCurrency then re-reads the accepted text digit by digit, so decimal
 * input stays exact. The writers build their text from decimal digits and not from the double's
 * binary value, and they give the sign only to results that are not zero.
 */
#include "data/amounttext.h"

#include <charconv>
#include <cmath>

namespace quorvik {

std::optional<double> readAmount(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    // Blank or whitespace-only text never reads as an amount.
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const auto plain = fileAmountForm(trimmed, locale);
    const double value = plain ? QLocale::c().toDouble(*plain, &ok) : locale.toDouble(trimmed, &ok);
    // Infinity and NaN are rejected even when the parser accepts them.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString formatAmount(double value, const QLocale& locale)
{
    // Round on the 15-significant-digit decimal form, as a person reads the number: 12.345 gives 12.35,
    // although the nearest double lies just below it.
    // std::to_chars writes the period and no group separators whatever locale the C library has.
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::scientific, 14);
    // digits: d.dddddddddddddde[+-]xx
    QString mantissa = QString::fromLatin1(digits, written.ptr - digits);
    const int ePos = mantissa.indexOf(QLatin1Char('e'));
    const int exponent = mantissa.mid(ePos + 1).toInt();
    QString sig = mantissa.left(ePos).remove(QLatin1Char('.')); // 15 digits
    // Position of the decimal point within sig: after (exponent + 1) digits.
    int pointPos = exponent + 1;
    // Small values put zeros in front. For 0.004, the exponent is -3 and pointPos is -2, so "00"
    // is prepended, giving "004000…" with the point at 0.
    if (pointPos < 0) {
        sig.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    // This padding guarantees that the digit after the cents exists for the rounding test.
    if (sig.size() < pointPos + 3)
        sig.append(QString(pointPos + 3 - sig.size(), QLatin1Char('0')));
    // Keep pointPos + 2 digits, rounding half away from zero on the next one.
    QString kept = sig.left(pointPos + 2);
    const bool roundUp = sig.at(pointPos + 2) >= QLatin1Char('5');
    // The carry runs leftward through nines. For 9.995, "999" becomes "000", then a leading 1 and
    // an extra whole digit give 10.00.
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
    // When the point falls before every digit, nothing is left for the whole part, so it is
    // written as a single 0.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString cents = kept.mid(pointPos, 2);
    const bool zero = (whole == QLatin1String("0") && cents == QLatin1String("00"));
    QString result = whole + locale.decimalPoint() + cents;
    // A negative value that rounds to zero, such as -0.004, is written "0.00" with no minus sign.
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
    // QString::number always writes a period. Exponent forms such as 1e+20 are returned before the
    // period would be replaced.
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e')))
        return text;
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

namespace {

bool asciiDigits(QStringView text)
{
    // Empty text passes, so "5." and ".5" have valid digit parts.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Appends one decimal digit to a magnitude; false on overflow.
bool pushDigit(Currency& value, int digit)
{
    return !__builtin_mul_overflow(value, Currency(10), &value) &&
           !__builtin_add_overflow(value, Currency(digit), &value);
}

} // namespace

std::optional<Currency> readCurrency(const QString& text, const QLocale& locale)
{
    const auto number = readAmount(text, locale);
    // Only text that readAmount accepts reaches the exact digit path below.
    if (!number)
        return std::nullopt;
    QString t = text.trimmed();
    QString point = locale.decimalPoint();
    if (const auto plain = fileAmountForm(t, locale)) {
        t = *plain;
        point = QStringLiteral(".");
    } else {
        t.remove(locale.groupSeparator());
    }
    bool negative = false;
    for (const QString& minus : {locale.negativeSign(), QStringLiteral("-")}) {
        // At most one minus sign is removed, whichever of the two matches first.
        if (!negative && !minus.isEmpty() && t.startsWith(minus)) {
            negative = true;
            t.remove(0, minus.size());
        }
    }
    for (const QString& plus : {locale.positiveSign(), QStringLiteral("+")}) {
        // A plus sign is stripped only from text that had no minus sign.
        if (!negative && !plus.isEmpty() && t.startsWith(plus))
            t.remove(0, plus.size());
    }
    const qsizetype at = t.indexOf(point);
    const QStringView whole = at < 0 ? QStringView(t) : QStringView(t).left(at);
    const QStringView fraction = at < 0 ? QStringView() : QStringView(t).mid(at + point.size());
    if (!asciiDigits(whole) || !asciiDigits(fraction)) {
        // An exponent or other digits: through the double, range checked.
        const double scaled = std::round(*number * 10000.0);
        if (!(std::fabs(scaled) < 9.2233720368547758e18))
            return std::nullopt;
        return static_cast<Currency>(scaled);
    }
    Currency value = 0;
    for (const QChar c : whole)
        if (!pushDigit(value, c.unicode() - '0'))
            return std::nullopt;
    // Exactly four fraction digits are pushed, padded with zeros, so "1.5" becomes 15000.
    for (int i = 0; i < 4; ++i)
        if (!pushDigit(value, i < fraction.size() ? fraction.at(i).unicode() - '0' : 0))
            return std::nullopt;
    // Only the fifth fraction digit decides rounding; the sign is applied afterwards, so halves go
    // away from zero. Example: "12.34567" gives 123456, and the 7 makes it 123457.
    if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5') && __builtin_add_overflow(value, Currency(1), &value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<Currency> addCurrency(Currency a, Currency b)
{
    Currency sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

QString plainCurrency(Currency value, const QLocale& locale)
{
    // The negation is done in unsigned arithmetic, so the most negative qint64 has a valid
    // magnitude.
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    QString text = QString::number(magnitude / 10000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    // Example: -57500 gives a whole part of 5 and a fraction of "7500", which is trimmed to "75",
    // giving "-5.75". For 2750000 the fraction "0000" empties, and the text is just "275".
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += locale.decimalPoint() + fraction;
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString formatCurrency(Currency value, const QLocale& locale)
{
    const quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    // Ten-thousandths are rounded to cents on the remainder. Example: 123456 gives 1234 plus 1,
    // because 56 is at least 50, so the text is 12.35.
    const quint64 cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    QString text = QString::number(cents / 100) + locale.decimalPoint() +
                   QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    // An amount that rounds to zero cents, such as -49, is written as "0.00" without a minus sign.
    if (value < 0 && cents != 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace quorvik
