/*
 * Tests the search window: its layout and tab order, the lines it lists on opening, searches by
 * each field button, reading found lines in batches, what a search sees of later table changes,
 * the database file handles it holds, and a damaged or missing file. The fixture empties Booking;
 * open() registers the factory, shows the window and waits for it to be active. Lines come from
 * window->lines(), a FoundLinesModel that reads kBatch rows at a time; readAll drives fetchMore
 * and the event loop until the model reports finished, so lineTexts sees every line. search()
 * types the word, focuses and clicks a field button, then collects every line.
 */
#include "app/windowfactories.h"
#include "platform/datetext.h"
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "main/search/foundlinesmodel.h"
#include "main/search/searchwindow.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

const QString kWindow = QStringLiteral("frmFind");
// The two lines of the search error; tests join them with a newline to compare with the message
// text.
const QStringList kSearchError = {QStringLiteral("Please enter letters or numbers only."),
                                  QStringLiteral("No apostrophies or punctuation marks.")};

using Fields = std::vector<std::pair<const char*, QString>>;

// Adds a booking with these fields (values bound) and returns its rowid.
qint64 addBooking(TestEnv& env, const Fields& fields)
{
    QStringList names, marks;
    for (const auto& [name, value] : fields) {
        // Names are quoted because some hold blanks, such as "Lake Area".
        names << Database::quoted(QString::fromUtf8(name));
        marks << QStringLiteral("?");
    }
    QSqlQuery q(env.database.connection());
    q.prepare(QStringLiteral("INSERT INTO Booking (%1) VALUES (%2)").arg(names.join(", "), marks.join(", ")));
    for (const auto& field : fields)
        q.addBindValue(field.second);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    // The new rowid, which a test uses to delete that booking later.
    return q.lastInsertId().toLongLong();
}

// These fields with some of their values replaced.
Fields changed(Fields fields, const Fields& changes)
{
    for (const auto& [name, value] : changes) {
        auto field = std::find_if(fields.begin(), fields.end(),
                                  [&](const auto& f) { return qstrcmp(f.first, name) == 0; });
        EXPECT_NE(field, fields.end()) << name;
        if (field != fields.end())
            field->second = value;
    }
    return fields;
}

// The number of this process's open files that are the database file.
int openHandlesOf(const QString& path)
{
    // Compares canonical paths, since each entry in /proc/self/fd is a link to the file it opened.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        count += fd.symLinkTarget() == target;
    return count;
}

class SearchWindowTest : public ::testing::Test
{
protected:
    // Every test starts with only the bookings it adds.
    SearchWindowTest() { env.clearTable(QStringLiteral("Booking")); }

    SearchWindow* open()
    {
        env.windows.registerFactory(kWindow, makeSearchWindow);
        auto* window = qobject_cast<SearchWindow*>(env.windows.show(kWindow));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    template <typename T> T* get(QWidget* window, const char* name)
    {
        T* child = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // Reads on until the scan has no more lines to give.
    static void readAll(SearchWindow* window)
    {
        FoundLinesModel* lines = window->lines();
        // The guard caps the loop at 100000 turns so a model that never finishes cannot hang the
        // test; fetchMore is called only when no read is already running.
        for (int guard = 0; guard < 100000 && !lines->isFinished(); ++guard) {
            if (!lines->isReading())
                lines->fetchMore({});
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents(); // a failure is told from the event loop
    }

    static QStringList lineTexts(SearchWindow* window)
    {
        readAll(window);
        QStringList texts;
        for (int i = 0; i < window->lines()->rowCount(); ++i)
            texts << window->lines()->lineText(i);
        return texts;
    }

    QStringList search(SearchWindow* window, const char* button, const QString& word)
    {
        get<QLineEdit>(window, "Text1")->setText(word);
        QPushButton* b = get<QPushButton>(window, button);
        // click() does not move focus, so the button is focused first, as a mouse click would do;
        // tests then check it keeps the focus.
        b->setFocus();
        b->click();
        return lineTexts(window);
    }

    static void close(SearchWindow* window)
    {
        window->close();
        // Delivers the deferred deletion so the window is destroyed before the test reopens it or
        // checks file handles.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestEnv env;
};

TEST_F(SearchWindowTest, LayoutCaptionsAndTabOrder)
{
    SearchWindow* window = open();
    EXPECT_EQ(window->objectName(), kWindow);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Search Form"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // fixed border
    // Integer division gives at least 293 pixels wide and 356 tall.
    EXPECT_GE(window->width(), 4395 / 15);
    EXPECT_GE(window->height(), 5340 / 15);
    QStringList labels;
    for (QLabel* label : window->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Search for:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Bookings that contain the search word.")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Search in:")));
    EXPECT_TRUE(get<QLineEdit>(window, "Text1")->text().isEmpty());
    EXPECT_TRUE(get<QLineEdit>(window, "Text1")->hasFocus());

    // The expected focus chain; a caption marks a button, checked below to be neither default nor
    // autoDefault so Enter in the word box starts no search.
    const std::pair<const char*, const char*> order[] = {
        {"Text1", nullptr},
        {"List1", nullptr},
        {"Command1", "Lakes or Rivers"},
        {"Command2", "Customer"},
        {"Command3", "Lake Areas"},
        {"Command5", "Depth Fished"},
        {"Command6", "Weather"},
        {"Command4", "Structure Fished"},
        {"Command7", "Lure Used"},
        {"Command9", "Lure Color"},
        {"Command8", "Trip Remarks"},
        {"Command10", "Type Fish"},
        {"cmdExit", "&Exit"},
        {"cmdHelp", "&Help"},
    };
    QWidget* at = get<QWidget>(window, "Text1");
    for (const auto& [name, caption] : order) {
        EXPECT_EQ(at->objectName(), QLatin1String(name));
        if (caption) {
            auto* button = qobject_cast<QPushButton*>(at);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_EQ(button->text(), QLatin1String(caption));
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
        at = at->nextInFocusChain();
        // Skips widgets that cannot take focus or are hidden, such as labels, so only tab stops
        // are compared.
        while (at->focusPolicy() == Qt::NoFocus || !at->isVisible())
            at = at->nextInFocusChain();
    }
    // The two columns, five buttons each, left then right.
    EXPECT_LT(get<QWidget>(window, "Command1")->x(), get<QWidget>(window, "Command4")->x());
    // Command1 and Command4 top the two columns; Command6 and Command10 end them at the same
    // height.
    EXPECT_EQ(get<QWidget>(window, "Command1")->y(), get<QWidget>(window, "Command4")->y());
    EXPECT_LT(get<QWidget>(window, "Command2")->y(), get<QWidget>(window, "Command3")->y());
    EXPECT_EQ(get<QWidget>(window, "Command6")->y(), get<QWidget>(window, "Command10")->y());
    EXPECT_LT(get<QWidget>(window, "cmdHelp")->x(), get<QWidget>(window, "cmdExit")->x());
}

TEST_F(SearchWindowTest, LoadListsEveryBookingWithADateInRowOrder)
{
    addBooking(env, {{"Date", "2026-03-05"}, {"Lake", "Kentucky Lake"}});
    // Bookings with a NULL date, an empty date or the date 1899-12-30 are left out of the list.
    addBooking(env, {{"Lake", "No date (NULL)"}});
    addBooking(env, {{"Date", ""}, {"Lake", "Empty date"}});
    addBooking(env, {{"Date", "1899-12-30"}, {"Lake", "Date value zero"}});
    // A NULL or empty lake is still listed, as empty parentheses.
    addBooking(env, {{"Date", "2025-11-30"}});               // lake NULL
    addBooking(env, {{"Date", "2026-01-02"}, {"Lake", ""}}); // lake empty
    addBooking(env, {{"Date", "2024-07-04"}, {"Lake", "Dale Hollow"}});
    SearchWindow* window = open();
    // Lines follow row order, not date order: the 2025 booking comes after the 2026 one.
    EXPECT_EQ(lineTexts(window), (QStringList{"3/5/2026    (Kentucky Lake)", "11/30/2025    ()", "1/2/2026    ()",
                                              "7/4/2024    (Dale Hollow)"}));
    EXPECT_EQ(env.messages.count(), 0);
}

struct SearchCase
{
    const char* name;
    // Object name of the field button to click.
    const char* button;
    QString word;
    QStringList lines; // "n:shown" for the booking of 2026-05-0n
};

// A list line as the window writes it: the short date, four blanks, the field in parentheses.
QString lineOf(const QString& stored, const QString& shown)
{
    // displayDate turns a stored date such as "2026-05-01" into "5/1/2026".
    return displayDate(stored) + QStringLiteral("    (") + shown + QLatin1Char(')');
}

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture with a SearchCase parameter.
class SearchCases : public SearchWindowTest, public ::testing::WithParamInterface<SearchCase>
{
};

// The bookings every case searches.
void addCaseBookings(TestEnv& env)
{
    // Booking 1, kept so the undated copy below can be built from it.
    const Fields jean{{"Date", "2026-05-01"},
                      {"Lake", "Ørsted Bay"},
                      {"Name", "Jean O'Brien"},
                      {"Lake Area", "North Cove"},
                      {"Depth", "Shallow"},
                      {"Weather", "Sunny"},
                      {"Structure", "Docks"},
                      {"Lure", "Crankbait"},
                      {"Lure Color", "Chartreuse"},
                      {"Remarks", "100% sure: big [one] *here*?"},
                      {"Species", "Striper"}};
    addBooking(env, jean);
    addBooking(env, {{"Date", "2026-05-02"},
                     {"Lake", "ÉTANG du Nord"},
                     {"Name", "ANNA STRAUSS"},
                     {"Lake Area", "Straße pier"},
                     {"Depth", "Deep"},
                     {"Weather", "CLOUDY"},
                     {"Structure", "Points"},
                     {"Lure", "jig"},
                     {"Lure Color", "Black/Blue"},
                     {"Remarks", "C:\\path a_b  two blanks"},
                     {"Species", "Walleye"}});
    // Booking 3's Lake Area is empty, so an empty word on that field skips it.
    addBooking(env, {{"Date", "2026-05-03"},
                     {"Lake", "ørsted bay"},
                     {"Name", "Bob Bay"},
                     {"Lake Area", ""},
                     {"Depth", "Medium"},
                     {"Weather", "sunny, calm"},
                     {"Structure", "Docks"},
                     {"Lure", "CRANKBAIT"},
                     {"Lure Color", "chartreuse"},
                     {"Remarks", "no remarks"},
                     {"Species", "striper"}});
    // The first one again without a date: never listed nor found.
    addBooking(env, changed(jean, {{"Date", ""}, {"Name", "Jean Undated"}, {"Remarks", "100% sure"}}));
    // Booking 4 sets only Lake, Name and Species; its other fields stay NULL and match no word.
    addBooking(env, {{"Date", "2026-05-04"}, {"Lake", "Bay of Storms"}, {"Name", "Sam Bay"}, {"Species", "Bass"}});
}

TEST_P(SearchCases, ListsEachBookingFoundOnce)
{
    const SearchCase& c = GetParam();
    addCaseBookings(env);
    SearchWindow* window = open();
    QStringList expected;
    for (const QString& line : c.lines)
        expected << lineOf(QStringLiteral("2026-05-0") + line.left(1), line.mid(2));
    EXPECT_EQ(search(window, c.button, c.word), expected);
    // No word, not even one with quotes or wildcard signs, raises a message.
    EXPECT_EQ(env.messages.count(), 0);
    // The focus stays on the clicked button.
    EXPECT_TRUE(get<QPushButton>(window, c.button)->hasFocus());
}

// "%" alone finds only booking 1, whose remarks hold it; the undated copy, though holding "100%
// sure", is never listed.
INSTANTIATE_TEST_SUITE_P(
    Words, SearchCases,
    ::testing::Values(SearchCase{"lake_both_cases", "Command1", "ØRSTED", {"1:Ørsted Bay", "3:ørsted bay"}},
                      SearchCase{"lake_accent_small", "Command1", "étang", {"2:ÉTANG du Nord"}},
                      SearchCase{"lake_three", "Command1", "bay", {"1:Ørsted Bay", "3:ørsted bay", "4:Bay of Storms"}},
                      SearchCase{"customer_shows_names", "Command2", "bay", {"3:Bob Bay", "4:Sam Bay"}},
                      SearchCase{"customer_apostrophe", "Command2", "o'brien", {"1:Jean O'Brien"}},
                      SearchCase{"customer_ss_finds_sharp_s", "Command2", "strauß", {"2:ANNA STRAUSS"}},
                      SearchCase{"lake_area_sharp_s", "Command3", "STRASSE", {"2:ÉTANG du Nord"}},
                      SearchCase{"lake_area_empty_word", "Command3", "", {"1:Ørsted Bay", "2:ÉTANG du Nord"}},
                      SearchCase{"depth", "Command5", "DEEP", {"2:ÉTANG du Nord"}},
                      SearchCase{"weather_two", "Command6", "SUNNY", {"1:Ørsted Bay", "3:ørsted bay"}},
                      SearchCase{"weather_small", "Command6", "cloudy", {"2:ÉTANG du Nord"}},
                      SearchCase{"structure", "Command4", "docks", {"1:Ørsted Bay", "3:ørsted bay"}},
                      SearchCase{"lure", "Command7", "Crank", {"1:Ørsted Bay", "3:ørsted bay"}},
                      SearchCase{"lure_color_slash", "Command9", "k/b", {"2:ÉTANG du Nord"}},
                      SearchCase{"remarks_percent", "Command8", "0% s", {"1:Ørsted Bay"}},
                      SearchCase{"remarks_brackets", "Command8", "[one]", {"1:Ørsted Bay"}},
                      SearchCase{"remarks_star_question", "Command8", "*here*?", {"1:Ørsted Bay"}},
                      SearchCase{"remarks_wildcards_alone", "Command8", "%", {"1:Ørsted Bay"}},
                      SearchCase{"remarks_underscore", "Command8", "a_b", {"2:ÉTANG du Nord"}},
                      SearchCase{"remarks_backslash", "Command8", "c:\\", {"2:ÉTANG du Nord"}},
                      SearchCase{"remarks_blanks", "Command8", "  ", {"2:ÉTANG du Nord"}},
                      SearchCase{"species_one", "Command10", "BASS", {"4:Bay of Storms"}},
                      SearchCase{"species_empty_word",
                                 "Command10",
                                 "",
                                 {"1:Ørsted Bay", "2:ÉTANG du Nord", "3:ørsted bay", "4:Bay of Storms"}},
                      SearchCase{"no_match", "Command10", "muskie", {}},
                      SearchCase{"quote_no_match", "Command1", "x' OR '1'='1", {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST_F(SearchWindowTest, EnterEscAndAClickOnALineDoNothing)
{
    addBooking(env, {{"Date", "2026-05-01"}, {"Lake", "Norris"}});
    SearchWindow* window = open();
    auto* word = get<QLineEdit>(window, "Text1");
    QTest::keyClicks(word, QStringLiteral("zzz"));
    // Return and Escape neither search nor close the window.
    QTest::keyClick(word, Qt::Key_Return);
    QTest::keyClick(word, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(lineTexts(window), QStringList{"5/1/2026    (Norris)"});
    auto* list = get<QTableView>(window, "List1");
    // Clicking a found line opens nothing and leaves the list as it was.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(window->lines()->index(0)).center());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(lineTexts(window), QStringList{"5/1/2026    (Norris)"});
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(SearchWindowTest, ABookingAddedMeanwhileIsFoundOnlyAfterOpeningAgain)
{
    addBooking(env, {{"Date", "2026-05-01"}, {"Lake", "Norris"}});
    // Its rowid is kept to delete it after the window opens.
    const qint64 gone = addBooking(env, {{"Date", "2026-05-02"}, {"Lake", "Norris Bay"}});
    addBooking(env, {{"Date", "2026-05-03"}, {"Lake", "Dale Hollow"}});
    SearchWindow* window = open();
    addBooking(env, {{"Date", "2026-06-01"}, {"Lake", "Norris Dam"}});
    // A booking deleted meanwhile is not found either.
    env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = %1").arg(gone));
    // Only bookings that existed at opening and still exist are found: the later "Norris Dam" is
    // not, nor the deleted "Norris Bay".
    EXPECT_EQ(search(window, "Command1", QStringLiteral("norris")), QStringList{"5/1/2026    (Norris)"});
    close(window);
    // A window opened again sees the booking added meanwhile.
    window = open();
    EXPECT_EQ(search(window, "Command1", QStringLiteral("norris")),
              (QStringList{"5/1/2026    (Norris)", "6/1/2026    (Norris Dam)"}));
}

TEST_F(SearchWindowTest, AManyLinedListIsReadABatchAtATime)
{
    // Two batches and a part of a third.
    const int rows = 2 * FoundLinesModel::kBatch + 808;
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Booking (Date, Lake, Name) SELECT '2026-01-01', 'Lake ' || i, "
                            "'Client ' || i FROM n")
                 .arg(rows));
    SearchWindow* window = open();
    FoundLinesModel* lines = window->lines();
    EXPECT_EQ(lines->rowCount(), FoundLinesModel::kBatch);
    EXPECT_TRUE(lines->canFetchMore({}));
    // Scrolling to the end of the list reads the next batch.
    auto* list = get<QTableView>(window, "List1");
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // Scrolling to the bottom makes the view fetch the second batch.
    QTRY_COMPARE(lines->rowCount(), 2 * FoundLinesModel::kBatch);
    // Lakes are numbered from 1, so line index kBatch + 300 shows Lake kBatch + 301.
    EXPECT_EQ(lines->lineText(FoundLinesModel::kBatch + 300),
              QStringLiteral("1/1/2026    (Lake %1)").arg(FoundLinesModel::kBatch + 301));
    EXPECT_EQ(lineTexts(window).size(), rows);

    // A search starts the list afresh.
    const QStringList found = search(window, "Command2", QStringLiteral("client 99"));
    QStringList expected;
    // "client 99" must start the number after "Client ", so 99 and 990 to 999 are found, but 199
    // is not.
    for (int i = 1; i <= rows; ++i)
        if (QString::number(i).startsWith(QStringLiteral("99")))
            expected << QStringLiteral("1/1/2026    (Client %1)").arg(i);
    EXPECT_EQ(found, expected);
}

TEST_F(SearchWindowTest, NoReadIsHeldOpenBetweenSearches)
{
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Booking (Date, Lake) SELECT '2026-01-01', 'Lake ' || i FROM n")
                 .arg(2 * FoundLinesModel::kBatch));
    // Another program writing, which waits for no one.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &other), SQLITE_OK);
    // With no busy wait, a write that any held lock would block fails at once instead of retrying.
    sqlite3_busy_timeout(other, 0);
    const auto write = [other] {
        return sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Booking SET Lake = Lake WHERE rowid = 1; COMMIT;", nullptr,
                            nullptr, nullptr);
    };
    SearchWindow* window = open();
    // More rows remain, so the list sits between batches when the write is tried.
    EXPECT_TRUE(window->lines()->canFetchMore({})); // a list resting between batches
    EXPECT_EQ(write(), SQLITE_OK);
    get<QLineEdit>(window, "Text1")->setText(QStringLiteral("lake"));
    get<QPushButton>(window, "Command1")->click();
    // A search starts a new list that again holds one batch, with more to read.
    EXPECT_EQ(window->lines()->rowCount(), FoundLinesModel::kBatch);
    // A write made after that search also succeeds at once.
    EXPECT_EQ(write(), SQLITE_OK);
    sqlite3_close(other);
}

TEST_F(SearchWindowTest, AfterClosingNothingOfTheWindowHoldsTheFile)
{
    addBooking(env, {{"Date", "2026-05-01"}, {"Lake", "Norris"}});
    const int before = openHandlesOf(env.databasePath());
    SearchWindow* window = open();
    // The open window holds its own handles on the file.
    EXPECT_GT(openHandlesOf(env.databasePath()), before);
    search(window, "Command1", QStringLiteral("nor"));
    close(window);
    EXPECT_FALSE(env.windows.isLoaded(kWindow));
    // Closing returns the handle count to what it was before opening.
    EXPECT_EQ(openHandlesOf(env.databasePath()), before);

    // With the program's own connection closed too, the file can be compacted and replaced.
    env.database.close();
    // Closing the program's connection leaves no handle at all.
    EXPECT_EQ(openHandlesOf(env.databasePath()), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env.databasePath()).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QString copy = env.databasePath() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(env.databasePath(), copy));
    ASSERT_TRUE(QFile::remove(env.databasePath()));
    ASSERT_TRUE(QFile::rename(copy, env.databasePath()));
    // Compacting, copying, removing and renaming the file all succeed, and the program reopens the
    // replacement.
    ASSERT_TRUE(env.openDatabase());
}

TEST_F(SearchWindowTest, ARowThatCannotBeReadEndsTheSearchKeepingTheLinesFound)
{
    // Only table pages past the first: the damage below hits booking rows.
    env.exec(QStringLiteral("DROP INDEX \"Booking count\""));
    // More rows than opening the window reads.
    const int rows = 3 * FoundLinesModel::kBatch;
    // Every hundredth booking holds "needle" in its remarks, the rest "hay"; each is padded with
    // 200 characters so the rows spread over many pages.
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Booking (Date, Lake, Remarks) SELECT '2026-01-01', 'Lake ' || i, "
                            "CASE WHEN i % 100 = 0 THEN 'needle ' ELSE 'hay ' END || "
                            "substr(hex(zeroblob(120)), 1, 200) FROM n")
                 .arg(rows));
    SearchWindow* window = open();
    auto* word = get<QLineEdit>(window, "Text1");
    word->setText(QStringLiteral("needle"));
    // A stretch of pages in the second half of the file goes bad.
    {
        QFile file(env.databasePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages are counted as 4096 bytes; a file of 100 pages gets pages 75 to 78 overwritten
        // with fill bytes.
        const qint64 pages = file.size() / 4096;
        file.seek((pages * 3 / 4) * 4096);
        file.write(QByteArray(4 * 4096, '\xA5'));
    }
    // The damage raises exactly one warning, acknowledged with OK.
    env.messages.expectOk();
    QPushButton* button = get<QPushButton>(window, "Command8");
    button->setFocus();
    button->click();
    const QStringList lines = lineTexts(window);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Search Error"));
    EXPECT_EQ(env.messages.last().text, kSearchError.join(QLatin1Char('\n')));
    // After the error the focus moves back to the word box.
    EXPECT_TRUE(word->hasFocus());
    // The bookings found before the damage stay listed.
    EXPECT_GT(lines.size(), 5);
    // The needles total rows / 100; fewer are listed because the search stops at the damage.
    EXPECT_LT(lines.size(), rows / 100);
    // Row 100 holds the first needle.
    EXPECT_EQ(lines.first(), QStringLiteral("1/1/2026    (Lake 100)"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SearchWindowTest, AFileThatCannotBeOpenedIsToldAndEverySearchFails)
{
    ASSERT_TRUE(QFile::remove(env.databasePath()));
    env.messages.expectOk();
    // With the file removed, opening tells that the bookings could not be read and lists nothing.
    SearchWindow* window = open();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("The bookings could not be read.\n")));
    EXPECT_EQ(window->lines()->rowCount(), 0);
    // Opening does not create a new file in place of the missing one.
    EXPECT_FALSE(QFile::exists(env.databasePath())); // nothing made in its place

    env.messages.expectOk();
    QStringList lines = search(window, "Command1", QStringLiteral("a"));
    EXPECT_TRUE(lines.isEmpty());
    // A search then raises a second message, a search error, and finds nothing.
    ASSERT_EQ(env.messages.count(), 2);
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Search Error"));
    EXPECT_TRUE(get<QLineEdit>(window, "Text1")->hasFocus());
}

TEST_F(SearchWindowTest, HelpShowsTopic3200AndExitCloses)
{
    QString error;
    // Puts the shipped files into the test's program folder so the help file exists.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    SearchWindow* window = open();
    HelpDialog help(env.messages);
    help.setHelpFile(env.folder() + QStringLiteral("/trelby.hlp"));
    // Installed only for the click and cleared after, since the dialog lives on this test's stack.
    env.services.help = &help;
    get<QPushButton>(window, "cmdHelp")->click();
    env.services.help = nullptr;
    EXPECT_EQ(help.helpContext(), 3200);
    EXPECT_EQ(help.helpCommand(), 1);
    ASSERT_NE(help.window(), nullptr);
    // The help window opens at topic 3200.
    EXPECT_EQ(help.window()->currentTopic(), QStringLiteral("3200"));
    help.window()->close();

    get<QPushButton>(window, "cmdExit")->click();
    // Delivers the deferred deletion so Exit leaves the window unloaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(env.windows.isLoaded(kWindow));
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
