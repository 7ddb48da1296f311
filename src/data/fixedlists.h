/*
 * Each function returns the fixed choices of one drop-down as a QStringList that is built on its
 * first call and kept until the program exits, so every caller gets a reference to the same list.
 * The functions share no state and need no order of calls. The order of the entries is the order
 * in which a drop-down lists them.
 */
#pragma once

#include <QStringList>

// The fixed choices of the trip results drop-downs. The air temperature, water temperature, structure and
// depth lists are also offered by the fishing patterns window.
namespace quorvik::lists {

inline const QStringList& weather()
{
    // A function-local static is built once, on the first call. C++ makes that first
    // initialisation thread-safe, and the object lives until exit, so the returned reference never
    // dangles. The list is const, so a caller that needs a changed list must copy it.
    static const QStringList list{QStringLiteral("Sunny"),    QStringLiteral("Partly Cloudy"), QStringLiteral("Cloudy"),
                                  QStringLiteral("Overcast"), QStringLiteral("Rain"),          QStringLiteral("Snow"),
                                  QStringLiteral("Fog")};
    return list;
}

// Nine bands, from the teens up to the 90's. Its strings from 30's to 90's match waterTemp's
// strings, but the two lists are separate objects.
inline const QStringList& airTemp()
{
    static const QStringList list{QStringLiteral("'Teens"), QStringLiteral("20's"), QStringLiteral("30's"),
                                  QStringLiteral("40's"),   QStringLiteral("50's"), QStringLiteral("60's"),
                                  QStringLiteral("70's"),   QStringLiteral("80's"), QStringLiteral("90's")};
    return list;
}

// The eight compass points, in clockwise order starting at North.
inline const QStringList& windDirection()
{
    static const QStringList list{QStringLiteral("North"),     QStringLiteral("Northeast"), QStringLiteral("East"),
                                  QStringLiteral("Southeast"), QStringLiteral("South"),     QStringLiteral("Southwest"),
                                  QStringLiteral("West"),      QStringLiteral("Northwest")};
    return list;
}

// Five words describing strength, not numbers, so a selection is stored and compared as the word
// shown.
inline const QStringList& windSpeed()
{
    static const QStringList list{QStringLiteral("Calm"), QStringLiteral("Light"), QStringLiteral("Moderate"),
                                  QStringLiteral("Strong"), QStringLiteral("Gusty")};
    return list;
}

// Three lake areas, then three river areas, each in the order upper, lower, mid.
inline const QStringList& lakeArea()
{
    static const QStringList list{QStringLiteral("Upper Lake"),  QStringLiteral("Lower Lake"),
                                  QStringLiteral("Mid Lake"),    QStringLiteral("Upper River"),
                                  QStringLiteral("Lower River"), QStringLiteral("Mid River")};
    return list;
}

// Ordered from the surface downward.
inline const QStringList& depth()
{
    static const QStringList list{QStringLiteral("Top Water"), QStringLiteral("Shallow"), QStringLiteral("Medium"),
                                  QStringLiteral("Deep")};
    return list;
}

// Starts at 30's, where airTemp starts at the teens; both lists end at 90's.
inline const QStringList& waterTemp()
{
    static const QStringList list{QStringLiteral("30's"), QStringLiteral("40's"), QStringLiteral("50's"),
                                  QStringLiteral("60's"), QStringLiteral("70's"), QStringLiteral("80's"),
                                  QStringLiteral("90's")};
    return list;
}

// Three choices, ordered from clearest to least clear.
inline const QStringList& waterColor()
{
    static const QStringList list{QStringLiteral("Clear"), QStringLiteral("Stained"), QStringLiteral("Muddy")};
    return list;
}

// Eleven kinds of structure. The order is not alphabetical, so a caller that wants sorted choices
// must sort a copy.
inline const QStringList& structure()
{
    static const QStringList list{
        QStringLiteral("Banks"),  QStringLiteral("Brush Piles"), QStringLiteral("Docks"),
        QStringLiteral("Coves"),  QStringLiteral("Points"),      QStringLiteral("Submerged Trees"),
        QStringLiteral("Stumps"), QStringLiteral("Logs"),        QStringLiteral("Rocks"),
        QStringLiteral("Weeds"),  QStringLiteral("Lily Pads")};
    return list;
}

// The counts 1 to 13 held as text, so a chosen count compares as the string shown ("10" sorts
// before "2" as text).
inline const QStringList& totalFish()
{
    static const QStringList list{QStringLiteral("1"), QStringLiteral("2"),  QStringLiteral("3"),  QStringLiteral("4"),
                                  QStringLiteral("5"), QStringLiteral("6"),  QStringLiteral("7"),  QStringLiteral("8"),
                                  QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                  QStringLiteral("13")};
    return list;
}

// Twelve species; the basses come first.
inline const QStringList& bigFish()
{
    static const QStringList list{QStringLiteral("Largemouth Bass"), QStringLiteral("Smallmouth Bass"),
                                  QStringLiteral("Striper"),         QStringLiteral("Hybrid"),
                                  QStringLiteral("Rainbow Trout"),   QStringLiteral("Brown Trout"),
                                  QStringLiteral("Walleye"),         QStringLiteral("Catfish"),
                                  QStringLiteral("Crappie"),         QStringLiteral("Carp"),
                                  QStringLiteral("Northern Pike"),   QStringLiteral("Bluegill")};
    return list;
}

// 5 to 13 pounds in steps of one, with the unit written into each string.
inline const QStringList& weight()
{
    static const QStringList list{QStringLiteral("5 lbs."),  QStringLiteral("6 lbs."),  QStringLiteral("7 lbs."),
                                  QStringLiteral("8 lbs."),  QStringLiteral("9 lbs."),  QStringLiteral("10 lbs."),
                                  QStringLiteral("11 lbs."), QStringLiteral("12 lbs."), QStringLiteral("13 lbs.")};
    return list;
}

// 15 to 24 inches in steps of one; like weight, the unit is part of the text, so reading a number
// from it needs parsing.
inline const QStringList& length()
{
    static const QStringList list{QStringLiteral("15 inches"), QStringLiteral("16 inches"), QStringLiteral("17 inches"),
                                  QStringLiteral("18 inches"), QStringLiteral("19 inches"), QStringLiteral("20 inches"),
                                  QStringLiteral("21 inches"), QStringLiteral("22 inches"), QStringLiteral("23 inches"),
                                  QStringLiteral("24 inches")};
    return list;
}

} // namespace quorvik::lists
