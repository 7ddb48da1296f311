/*
 * Tests the trip-results editor that the window registry builds as frmAddtrip. The fixture adds a
 * second booking, refreshes the main window's DatBookings, moves it to that last row and keeps its
 * bookmark. open() then takes the main window's steps: it shows the editor, hands it that bookmark
 * through startEdit and makes the window active so that focus and typing reach its boxes. The
 * tests check the layout, the fixed and table-fed drop-downs, the Tab order, a Save that writes
 * the results back and refreshes the main window, and a Save that fails because the row has gone.
 */
#include "app/windowfactories.h"
#include "data/datacombo.h"
#include "data/datasource.h"
#include "editortesting.h"
#include "main/bookings/tripsummary.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using namespace quorvik::test;

namespace {

// Lists the drop-down's entries in index order, which is an empty list when it has none. It reads
// the list entries, not the edit text.
QStringList itemsOf(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

class TripSummaryTest : public EditorTest
{
protected:
    // The steps must run in this order. The refresh makes the inserted row visible to DatBookings,
    // moveLast makes it current, and only then does the bookmark name it.
    TripSummaryTest()
    {
        env.windows.registerFactory(QStringLiteral("frmAddtrip"), makeTripSummary);
        env.exec(QStringLiteral("INSERT INTO Booking (Date, Lake, Name, Type, Weather) VALUES ('2026-05-01', "
                                "'Lake Barkley', 'Second Client', 'Half Day', 'Fog')"));
        main.bookings->refresh();
        main.bookings->moveLast();
        booking = main.bookings->bookmark();
    }

    // "&Add Trip Results" as the main window does it: shown, then the opener's step for its current booking.
    QWidget* open()
    {
        // The lambda reads the main window's bookmark when openWith calls it. That is still the
        // last booking, because nothing moves DatBookings between the constructor and open().
        return openWith<TripSummary>(
            [&](TripSummary& summary) { return summary.startEdit(main.bookings->bookmark()); });
    }

    QComboBox* combo(const QString& name) { return get<QComboBox>(name); }
    // Reads by the kept bookmark rather than by the main window's current row, because a Save
    // moves DatBookings back to its first row.
    QString stored(const char* field) { return env.fieldOf(QStringLiteral("Booking"), booking, QLatin1String(field)); }
    qint64 firstBooking() { return rowid("Booking", "MIN"); }

    Bookmark booking = 0;
};

TEST_F(TripSummaryTest, WindowShowsTheHandedOverBooking)
{
    open();
    EXPECT_EQ(window->objectName(), QStringLiteral("frmAddtrip"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Trip Summary"));
    // The client area of 7020 x 6795 twips, wider only as far as the longest list entries need.
    EXPECT_EQ(window->height(), 6795 / 15);
    EXPECT_GE(window->width(), 7020 / 15);
    EXPECT_LE(window->width(), 7020 / 15 + 40);
    QStringList texts;
    for (auto* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (const char* text :
         {"Make a selection from the drop-down boxes or type in your own description.", "Weather Conditions",
          "Fishing Conditions", "Fish Caught", "Trip Date:", "Client:", "Lake / River:", "Type Trip:", "Remarks:"})
        EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
    // findChild with no name takes the first group box it finds, so the window is expected to hold
    // the summary frame as that box.
    ASSERT_NE(window->findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(window->findChild<QGroupBox*>()->title(), QStringLiteral("Summary for:"));

    // The stored date 2026-05-01 is shown as month/day/year, with no leading zeros.
    const QList<QPair<QString, QString>> summary{{QStringLiteral("Label2"), QStringLiteral("5/1/2026")},
                                                 {QStringLiteral("Label3"), QStringLiteral("Second Client")},
                                                 {QStringLiteral("Label4"), QStringLiteral("Lake Barkley")},
                                                 {QStringLiteral("Label5"), QStringLiteral("Half Day")}};
    for (const auto& [name, text] : summary) {
        auto* label = get<QLabel>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text) << name.toStdString();
        // Each summary label draws its text in dark blue (0, 0, 192).
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    }
    EXPECT_EQ(combo(QStringLiteral("Combo1"))->currentText(), QStringLiteral("Fog"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(get<QPushButton>(QStringLiteral("cmdSave"))->text(), QStringLiteral("&Save"));
}

struct ListCase
{
    const char* combo;
    const char* label;
    QStringList entries;
};

class FixedLists : public TripSummaryTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(FixedLists, OfferExactlyTheirEntriesInOrder)
{
    const ListCase& c = GetParam();
    open();
    auto* drop = combo(QLatin1String(c.combo));
    ASSERT_NE(drop, nullptr);
    // The drop-down must be editable so that words not in its list can be typed in. Its entries
    // must match the case exactly and in the same order, and its label must name it as buddy.
    EXPECT_TRUE(drop->isEditable());
    EXPECT_EQ(itemsOf(drop), c.entries);
    EXPECT_TRUE(labelledBy(window, drop, c.label)) << c.label;
}

QStringList words(const char* joined)
{
    // Splits on '|' only, so apostrophes stay in the entries, as in "'Teens". A string with no '|'
    // gives a list of one entry.
    return QString::fromLatin1(joined).split(QLatin1Char('|'));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FixedLists,
    ::testing::Values(
        ListCase{"Combo1", "Weather:", words("Sunny|Partly Cloudy|Cloudy|Overcast|Rain|Snow|Fog")},
        ListCase{"Combo2", "Air Temp:", words("'Teens|20's|30's|40's|50's|60's|70's|80's|90's")},
        ListCase{"Combo3", "Wind Direction:", words("North|Northeast|East|Southeast|South|Southwest|West|Northwest")},
        ListCase{"Combo4", "Wind Speed:", words("Calm|Light|Moderate|Strong|Gusty")},
        ListCase{"Combo5", "Lake Area:", words("Upper Lake|Lower Lake|Mid Lake|Upper River|Lower River|Mid River")},
        ListCase{"Combo6", "Depth Fished:", words("Top Water|Shallow|Medium|Deep")},
        ListCase{"Combo7", "Water Temp:", words("30's|40's|50's|60's|70's|80's|90's")},
        ListCase{"Combo8", "Water Color:", words("Clear|Stained|Muddy")},
        ListCase{"Combo9", "Structure:",
                 words("Banks|Brush Piles|Docks|Coves|Points|Submerged Trees|Stumps|Logs|Rocks|Weeds|Lily Pads")},
        ListCase{"Combo10", "Total Fish:", words("1|2|3|4|5|6|7|8|9|10|11|12|13")},
        ListCase{"Combo11", "Big Fish:",
                 words("Largemouth Bass|Smallmouth Bass|Striper|Hybrid|Rainbow Trout|Brown Trout|Walleye|Catfish|"
                       "Crappie|Carp|Northern Pike|Bluegill")},
        ListCase{"Combo12",
                 "Big Fish Weight:", words("5 lbs.|6 lbs.|7 lbs.|8 lbs.|9 lbs.|10 lbs.|11 lbs.|12 lbs.|13 lbs.")},
        ListCase{"Combo13", "Big Fish Length:",
                 words("15 inches|16 inches|17 inches|18 inches|19 inches|20 inches|21 inches|22 inches|23 inches|"
                       "24 inches")}));

TEST_F(TripSummaryTest, ListCountsAreThoseTheFishingPatternsWindowShares)
{
    open();
    // These counts are the lengths of the lists above; for example, Combo2 runs from 'Teens to
    // 90's, which makes 9 entries.
    EXPECT_EQ(combo(QStringLiteral("Combo2"))->count(), 9);
    EXPECT_EQ(combo(QStringLiteral("Combo7"))->count(), 7);
    EXPECT_EQ(combo(QStringLiteral("Combo9"))->count(), 11);
    EXPECT_EQ(combo(QStringLiteral("Combo6"))->count(), 4);
}

TEST_F(TripSummaryTest, ReferenceDropDownsAreFedByTheirTables)
{
    open();
    struct Feed
    {
        const char* combo;
        const char* label;
        const char* source;
        const char* table;
        const char* field;
    };
    // Each feed gives the drop-down, its label, the DataSource it draws from, that source's table
    // and the column shown. The table name "Lure Color" contains a space.
    const Feed feeds[] = {{"DBCombo1", "Primary Species:", "DataSpecies", "Species", "Fish"},
                          {"DBCombo2", "Lure / Bait:", "DataLure", "Lures", "Bait"},
                          {"DBCombo3", "Lure Color:", "DataColor", "Lure Color", "Color"}};
    for (const Feed& feed : feeds) {
        SCOPED_TRACE(feed.combo);
        auto* drop = get<DataCombo>(QLatin1String(feed.combo));
        auto* source = get<DataSource>(QLatin1String(feed.source));
        ASSERT_TRUE(drop && source);
        EXPECT_EQ(drop->rowSource(), source);
        EXPECT_EQ(source->table(), QLatin1String(feed.table));
        // The drop-down's items must equal the column's values in the source's order. The next
        // check rules out a match between two empty lists.
        EXPECT_EQ(itemsOf(drop), source->columnValues(QLatin1String(feed.field)));
        EXPECT_FALSE(itemsOf(drop).isEmpty());
        EXPECT_TRUE(labelledBy(window, drop, feed.label));
    }
}

TEST_F(TripSummaryTest, TabRunsThroughTheBoxesInOrder)
{
    open();
    const QStringList expected{"Combo1",  "Combo2",  "Combo3",   "Combo4",    "Combo5",   "Combo6",  "Combo7",
                               "Combo8",  "Combo9",  "DBCombo1", "DBCombo2",  "DBCombo3", "Combo10", "Combo11",
                               "Combo12", "Combo13", "Text1",    "cmdCancel", "cmdSave"};
    // tabVisits counts Combo1 as the first of the 19 names. The three table-fed drop-downs come
    // between Combo9 and Combo10, and Tab ends on cmdSave after Cancel.
    EXPECT_EQ(tabVisits(combo(QStringLiteral("Combo1")), expected.size()), expected);
}

TEST_F(TripSummaryTest, SaveStoresTheResultsAndRefreshesTheMainWindow)
{
    const int before = env.count(QStringLiteral("Booking"));
    open();
    // Typed words that are not in a list are stored as typed.
    auto* windSpeed = combo(QStringLiteral("Combo4"));
    // The current text is selected first, so the typed "Windy" replaces it instead of adding to
    // it.
    windSpeed->setFocus(Qt::TabFocusReason);
    windSpeed->lineEdit()->selectAll();
    QTest::keyClicks(windSpeed, QStringLiteral("Windy"));
    combo(QStringLiteral("Combo1"))->setCurrentIndex(0);
    combo(QStringLiteral("Combo2"))->setCurrentIndex(0);
    // Index 9 of the list 1 to 13 is "10". Likewise Combo12 index 2 gives "7 lbs." and Combo13
    // index 3 gives "18 inches", as the checks below expect.
    combo(QStringLiteral("Combo10"))->setCurrentIndex(9);
    combo(QStringLiteral("Combo12"))->setCurrentIndex(2);
    combo(QStringLiteral("Combo13"))->setCurrentIndex(3);
    combo(QStringLiteral("DBCombo1"))->setCurrentIndex(1);
    // The species is read back from the box because its text comes from the Species table rather
    // than from a fixed list.
    const QString species = combo(QStringLiteral("DBCombo1"))->currentText();
    auto* lure = combo(QStringLiteral("DBCombo2"));
    lure->setFocus(Qt::TabFocusReason);
    // No text is selected before typing, so the expected stored value "Homemade Spoon" relies on
    // the box starting empty for this booking.
    QTest::keyClicks(lure, QStringLiteral("Homemade Spoon"));
    QTest::keyClicks(get<QPlainTextEdit>(QStringLiteral("Text1")), QStringLiteral("Windy but good"));
    QTest::mouseClick(get<QPushButton>(QStringLiteral("cmdSave")), Qt::LeftButton);
    unloadClosed();

    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddtrip")));
    // The count must not change: Save updates the handed-over booking and adds no row.
    EXPECT_EQ(env.count(QStringLiteral("Booking")), before);
    EXPECT_EQ(stored("Wind Speed"), QStringLiteral("Windy"));
    EXPECT_EQ(stored("Weather"), QStringLiteral("Sunny"));
    EXPECT_EQ(stored("Air Temp"), QStringLiteral("'Teens"));
    EXPECT_EQ(stored("Total Fish"), QStringLiteral("10"));
    EXPECT_EQ(stored("Weight"), QStringLiteral("7 lbs."));
    EXPECT_EQ(stored("Length"), QStringLiteral("18 inches"));
    EXPECT_EQ(stored("Species"), species);
    EXPECT_EQ(stored("Lure"), QStringLiteral("Homemade Spoon"));
    EXPECT_EQ(stored("Remarks"), QStringLiteral("Windy but good"));
    // The four summary fields are left as they were.
    EXPECT_EQ(stored("Date"), QStringLiteral("2026-05-01"));
    EXPECT_EQ(stored("Name"), QStringLiteral("Second Client"));
    EXPECT_EQ(stored("Lake"), QStringLiteral("Lake Barkley"));
    EXPECT_EQ(stored("Type"), QStringLiteral("Half Day"));
    // The main window's source was refreshed: its first booking is current.
    EXPECT_EQ(main.bookings->bookmark(), firstBooking());
}

TEST_F(TripSummaryTest, FailingUpdateKeepsTheWindowAndItsRow)
{
    open();
    combo(QStringLiteral("Combo1"))->setEditText(QStringLiteral("Hail"));
    // Another window deletes the booking meanwhile.
    env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = %1").arg(booking));
    // This is set before the click, so that the single warning the failed Save raises is expected
    // and recorded.
    env.messages.expectOk();
    get<QPushButton>(QStringLiteral("cmdSave"))->click();
    unloadClosed();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The trip results could not be saved:\n")));
    EXPECT_TRUE(env.windows.isLoaded(QStringLiteral("frmAddtrip")));
    // After the failure, Data1 is still in Editing mode and the typed "Hail" is still in the box,
    // so nothing is lost. Only Cancel then unloads the window.
    EXPECT_EQ(get<DataSource>(QStringLiteral("Data1"))->editMode(), DataSource::EditMode::Editing);
    EXPECT_EQ(combo(QStringLiteral("Combo1"))->currentText(), QStringLiteral("Hail"));
    get<QPushButton>(QStringLiteral("cmdCancel"))->click();
    unloadClosed();
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmAddtrip")));
}

} // namespace
