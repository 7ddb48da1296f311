/*
 * Converts amounts between the file's period form and the locale's decimal sign. fileAmountForm
 * does the parsing. displayAmount uses it in the C locale to decide whether a stored text is a
 * number worth converting, and storeAmount uses it in the user's locale to turn typed text back.
 * Text that does not parse passes through unchanged both ways.
 */
#include "platform/amountform.h"

#include <QStringList>

namespace quorvik {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<QString> fileAmountForm(const QString& text, const QLocale& locale)
{
    // The locale's sign is tried before the period and may be longer than one character, hence
    // startsWith and the step of point.size().
    const QString point = locale.decimalPoint();
    QString result;
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('-'))) {
        result.append(QLatin1Char('-'));
        i = 1;
    }
    bool digits = false, pointSeen = false;
    while (i < text.size()) {
        if (isAsciiDigit(text.at(i))) {
            digits = true;
            result.append(text.at(i));
            ++i;
        } else if (!pointSeen && !point.isEmpty() && QStringView(text).mid(i).startsWith(point)) {
            pointSeen = true;
            result.append(QLatin1Char('.'));
            i += point.size();
        } else if (!pointSeen && text.at(i) == QLatin1Char('.')) {
            pointSeen = true;
            result.append(QLatin1Char('.'));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    // Under a comma locale "-1,5" gives "-1.5"; "1,2.3" fails at the period as a second decimal
    // sign, and "-" or "" fail here for lack of a digit.
    if (!digits)
        return std::nullopt;
    return result;
}

QString displayAmount(const QString& stored, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    // Under the C locale "250.00" reads as a number, so with a comma locale it shows as "250,00";
    // text such as "n/a" is returned as stored.
    if (point == QLatin1String(".") || !fileAmountForm(stored, QLocale::c()))
        return stored;
    QString shown = stored;
    return shown.replace(QLatin1Char('.'), point);
}

QString storeAmount(const QString& shown, const QLocale& locale)
{
    if (locale.decimalPoint() == QLatin1String("."))
        return shown;
    return fileAmountForm(shown, locale).value_or(shown);
}

bool isAmountField(const QString& field)
{
    // Built once; matching is exact and case-sensitive.
    static const QStringList fields{
        QStringLiteral("Total Charge"), QStringLiteral("Deposit Amount"), QStringLiteral("Balance Due"),
        QStringLiteral("GS Qty"),       QStringLiteral("GS Total"),       QStringLiteral("Goods Qty"),
        QStringLiteral("Goods Cost"),   QStringLiteral("Goods Total"),    QStringLiteral("Sub Total"),
        QStringLiteral("Less Deposit"), QStringLiteral("Tax Rate"),       QStringLiteral("Tax"),
        QStringLiteral("Charge Total"), QStringLiteral("Trip Rates"),     QStringLiteral("Deposits")};
    return fields.contains(field);
}

} // namespace quorvik
