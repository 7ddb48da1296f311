/*
 * Holds the fixed list of two-letter codes the state drop-downs are filled from. The list is built
 * once, on the first call, and shared by reference after that.
 */
#pragma once

#include <QStringList>

namespace quorvik {

// The 52 codes offered by the state drop-downs, in the order of the states' names (DC after DE, PR after PA).
inline const QStringList& stateCodes()
{
    // A function-local static is built thread-safely on the first call and lives until exit, so
    // callers may keep the returned reference. The order follows the states' names, not the codes,
    // so a caller that needs the codes themselves in order must sort a copy.
    static const QStringList codes{
        QStringLiteral("AL"), QStringLiteral("AK"), QStringLiteral("AZ"), QStringLiteral("AR"), QStringLiteral("CA"),
        QStringLiteral("CO"), QStringLiteral("CT"), QStringLiteral("DE"), QStringLiteral("DC"), QStringLiteral("FL"),
        QStringLiteral("GA"), QStringLiteral("HI"), QStringLiteral("ID"), QStringLiteral("IL"), QStringLiteral("IN"),
        QStringLiteral("IA"), QStringLiteral("KS"), QStringLiteral("KY"), QStringLiteral("LA"), QStringLiteral("ME"),
        QStringLiteral("MD"), QStringLiteral("MA"), QStringLiteral("MI"), QStringLiteral("MN"), QStringLiteral("MS"),
        QStringLiteral("MO"), QStringLiteral("MT"), QStringLiteral("NE"), QStringLiteral("NV"), QStringLiteral("NH"),
        QStringLiteral("NJ"), QStringLiteral("NM"), QStringLiteral("NY"), QStringLiteral("NC"), QStringLiteral("ND"),
        QStringLiteral("OH"), QStringLiteral("OK"), QStringLiteral("OR"), QStringLiteral("PA"), QStringLiteral("PR"),
        QStringLiteral("RI"), QStringLiteral("SC"), QStringLiteral("SD"), QStringLiteral("TN"), QStringLiteral("TX"),
        QStringLiteral("UT"), QStringLiteral("VT"), QStringLiteral("VA"), QStringLiteral("WA"), QStringLiteral("WV"),
        QStringLiteral("WI"), QStringLiteral("WY")};
    return codes;
}

} // namespace quorvik
