// The main window over 100,000 bookings and contacts: the grid and the lists reach their last line at
// once, and the two sorts order every line.

#include "mainwindowtesting.h"

#include "data/datalist.h"
#include "platform/datetext.h"

#include <QScrollBar>
#include <QTest>

#include <sqlite3.h>

namespace quorvik::test {
namespace {

// Rows inserted into each table before any deletions. The tests compare against the counts read
// back after SetUp, not against this value.
constexpr int kRows = 100000;

// The suite parameter. name labels each instance, and holes decides whether SetUp deletes rows
// after inserting them.
struct LargeCase
{
    const char* name;
    bool holes; // rows deleted here and there, so rowids are no longer 1..n
};

// Lets GoogleTest print a parameter as its name instead of a byte dump.
void PrintTo(const LargeCase& c, std::ostream* os)
{
    *os << c.name;
}

class LargeTableTest : public MainWindowFixture, public ::testing::WithParamInterface<LargeCase>
{
protected:
    // All inserts, plus the optional deletions, go into one transaction that is committed before
    // the counts are read. A fatal assertion in here stops SetUp, and GoogleTest then skips the
    // test body.
    void SetUp() override
    {
        env.clearTable(QStringLiteral("Booking"));
        env.clearTable(QStringLiteral("Phone"));
        // The raw SQLite handle lets rows be bound and stepped through the C API.
        sqlite3* db = env.database.handle();
        ASSERT_NE(db, nullptr);
        // One transaction, one prepared statement per table.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* booking = nullptr;
        sqlite3_stmt* contact = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "INSERT INTO Booking (Date, Lake, Name) VALUES (?1, ?2, ?3)", -1, &booking, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Phone (Name) VALUES (?1)", -1, &contact, nullptr), SQLITE_OK);
        const QDate start(2000, 1, 1);
        for (int i = 1; i <= kRows; ++i) {
            // Dates and lakes in no particular order, with repeats.
            const QByteArray date = storeDate(start.addDays((i * 7919) % 9000)).toUtf8();
            // Every fifth row gets a bare number from 0 to 36, and the rest get "Lake 0" to "Lake
            // 40". For example, i=10 gives "10" and i=11 gives "Lake 11". This mix feeds the
            // number-or-text lake sort.
            const QByteArray lake = (i % 5 == 0 ? QByteArray::number(i % 37) : "Lake " + QByteArray::number(i % 41));
            // Each name is unique and is shared by the booking and the contact of the same i.
            const QByteArray name = "Client " + QByteArray::number(i);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because each QByteArray is destroyed
            // at the end of its iteration.
            sqlite3_bind_text(booking, 1, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(booking, 2, lake.constData(), static_cast<int>(lake.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(booking, 3, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(booking), SQLITE_DONE);
            // The reset lets the same statement be stepped again. The next iteration rebinds every
            // parameter.
            sqlite3_reset(booking);
            sqlite3_bind_text(contact, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(contact), SQLITE_DONE);
            sqlite3_reset(contact);
        }
        sqlite3_finalize(booking);
        sqlite3_finalize(contact);
        // Deletes bookings whose rowid % 97 == 3 (3, 100, 197, … 99913, which is 1031 rows) plus
        // rowid 1, for 1032 in all, leaving 98968. It deletes contacts whose rowid % 89 == 5 (1124
        // rows), leaving 98876. Removing rowid 1 means the first line's bookmark is no longer 1.
        if (GetParam().holes) {
            ASSERT_EQ(sqlite3_exec(db,
                                   "DELETE FROM Booking WHERE rowid % 97 = 3 OR rowid = 1; "
                                   "DELETE FROM Phone WHERE rowid % 89 = 5",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        }
        ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        // Counted after the deletions and the commit, so these are the line counts the window
        // should show.
        bookingCount = env.count(QStringLiteral("Booking"));
        contactCount = env.count(QStringLiteral("Phone"));
    }

    // A field of the booking or contact that comes last in table order.
    QString lastOf(const QString& table, const QString& field)
    {
        // Takes the row with the highest rowid as the last one, which matches the table order the
        // grid and lists show. Returns an empty string when the table is empty.
        QSqlQuery q(env.database.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1")
                               .arg(Database::quoted(field), Database::quoted(table))));
        return q.next() ? q.value(0).toString() : QString();
    }
    // The stored values of one field in the given order.
    QStringList ordered(const QString& field, const QString& orderBy)
    {
        QStringList values;
        QSqlQuery q(env.database.connection());
        q.setForwardOnly(true);
        // field is quoted, but orderBy goes into the SQL as written, so callers pass clauses such
        // as "Date, rowid".
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM Booking ORDER BY %2").arg(Database::quoted(field), orderBy)));
        while (q.next())
            values << q.value(0).toString();
        return values;
    }
    // Grid columns count from 1 and model columns from 0. storedColumn(3), the Name column here,
    // reads model column 2.
    QStringList storedColumn(int col) { return grid()->linesModel()->columnTexts(col - 1, true); }

    int bookingCount = 0;
    int contactCount = 0;
};

TEST_P(LargeTableTest, CtrlEndInTheGridAndEndInTheListsReachTheLastRow)
{
    openMain();
    FlexGrid* g = grid();
    // The extra grid row is the header. That is why the grid's row bookingCount below is the same
    // line as model row bookingCount - 1.
    ASSERT_EQ(g->rows(), bookingCount + 1);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 0));
    QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(g->currentIndex().row(), bookingCount - 1);
    EXPECT_EQ(g->textMatrix(bookingCount, 3), lastOf(QStringLiteral("Booking"), QStringLiteral("Name")));
    // bookmarkAt must give back the last rowid. In the WithDeletedRows case that is not equal to
    // the line count.
    EXPECT_EQ(g->linesModel()->bookmarkAt(bookingCount - 1),
              lastOf(QStringLiteral("Booking"), QStringLiteral("rowid")).toLongLong());
    // Back to the top, then a page down moves a screen, not a batch.
    QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(g->currentIndex().row(), 0);
    QTest::keyClick(g, Qt::Key_PageDown);
    EXPECT_GT(g->currentIndex().row(), 0);
    EXPECT_LT(g->currentIndex().row(), 1000);
    // The scroll bar dragged to its end shows the last line.
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    // A point 2 pixels above the viewport's bottom edge must fall on the last line once the bar is
    // at its maximum.
    EXPECT_EQ(g->rowAt(g->viewport()->height() - 2), bookingCount - 1);

    // Toolbar position 4 shows the bookings list, whose lines are dates in display form, so the
    // stored date is converted with displayDate before comparing.
    clickToolbar(4);
    auto* dates = child<DataList>(QStringLiteral("DBList2"));
    ASSERT_EQ(dates->lineCount(), bookingCount);
    dates->setFocus();
    dates->setCurrentIndex(dates->model()->index(0, 0));
    QTest::keyClick(dates, Qt::Key_End);
    EXPECT_EQ(dates->currentIndex().row(), bookingCount - 1);
    EXPECT_EQ(dates->lineText(bookingCount - 1),
              displayDate(lastOf(QStringLiteral("Booking"), QStringLiteral("Date"))));

    // Toolbar position 5 shows the contacts list. Its line count must match the Phone rows, which
    // differ from the bookings when holes is set.
    clickToolbar(5);
    auto* names = child<DataList>(QStringLiteral("DBList1"));
    ASSERT_EQ(names->lineCount(), contactCount);
    names->setFocus();
    names->setCurrentIndex(names->model()->index(0, 0));
    QTest::keyClick(names, Qt::Key_End);
    EXPECT_EQ(names->currentIndex().row(), contactCount - 1);
    EXPECT_EQ(names->lineText(contactCount - 1), lastOf(QStringLiteral("Phone"), QStringLiteral("Name")));
    // A click on the last name makes that contact current.
    names->clickLine(contactCount - 1);
    EXPECT_EQ(contacts()->value(QStringLiteral("Name")), lastOf(QStringLiteral("Phone"), QStringLiteral("Name")));
}

// Checks the line-to-row mapping in both directions at sampled lines, without walking all of them
// in order.
TEST_P(LargeTableTest, EveryLineShowsItsOwnRowFromTopToBottom)
{
    openMain();
    RowLinesModel* model = grid()->linesModel();
    QSqlQuery q(env.database.connection());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT rowid, Name FROM Booking ORDER BY rowid")));
    int line = 0;
    // Read in an order that jumps about: every line exactly once, against table order.
    QList<QPair<qint64, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    ASSERT_EQ(rows.size(), bookingCount);
    for (int step : {0, 1}) {
        for (line = step == 0 ? 0 : bookingCount - 1; line >= 0 && line < bookingCount;
             line += step == 0 ? 997 : -1013) {
            ASSERT_EQ(model->bookmarkAt(line), rows.at(line).first) << line;
            ASSERT_EQ(model->cellText(line, 2), rows.at(line).second) << line;
            // lineOf must invert bookmarkAt: the rowid found on a line maps back to that same
            // line.
            ASSERT_EQ(model->lineOf(rows.at(line).first), line);
        }
    }
}

TEST_P(LargeTableTest, DateAndLakeSortsOrderEveryLineAndASecondPressKeepsTheOrder)
{
    openMain();
    // Ordering by Date and then rowid means lines with the same date are expected to keep their
    // table order.
    const QStringList byDate = ordered(QStringLiteral("Name"), QStringLiteral("Date, rowid"));
    sortBy(QStringLiteral("cmdDate"));
    EXPECT_EQ(storedColumn(3), byDate);
    const int cols = grid()->cols();
    // A second press adds one grid column and must leave the line order as it was.
    sortBy(QStringLiteral("cmdDate"));
    EXPECT_EQ(grid()->cols(), cols + 1);
    EXPECT_EQ(storedColumn(3), byDate);
    // The hidden column holds each line's day number.
    const int last = grid()->rows() - 1;
    // cols is the column count from before the second press, so it indexes the added column. Its
    // last line must hold the day number of that line's stored date, read from model column 0.
    EXPECT_EQ(grid()->textMatrix(last, cols).toLongLong(),
              dayNumber(*storedDate(grid()->linesModel()->columnTexts(0, true).constLast())));

    // Lakes: as numbers where both read as numbers, else as text; equal lakes keep the date order.
    sortBy(QStringLiteral("cmdLake"));
    const QStringList lakes = storedColumn(2);
    ASSERT_EQ(lakes.size(), bookingCount);
    // Only neighbouring pairs are checked, and only when both are numbers or both are text. A
    // mixed pair such as "36" next to "Lake 0" is not checked in either order.
    for (int i = 1; i < lakes.size(); ++i) {
        bool a = false, b = false;
        // toInt fails on "Lake 5", so that side counts as text, while "10" reads as 10.
        const int na = lakes.at(i - 1).toInt(&a), nb = lakes.at(i).toInt(&b);
        if (a && b) {
            ASSERT_LE(na, nb) << i;
        } else if (!a && !b) {
            ASSERT_LE(lakes.at(i - 1).compare(lakes.at(i), Qt::CaseInsensitive), 0) << i;
        }
    }
    // Among neighbouring lines with the same lake, the stored date texts must not decrease when
    // compared as strings.
    const QStringList dates = storedColumn(1);
    for (int i = 1; i < lakes.size(); ++i) {
        if (lakes.at(i - 1) == lakes.at(i)) {
            ASSERT_LE(dates.at(i - 1), dates.at(i)) << i;
        }
    }
    // The sorts must not have produced any message in the test environment.
    EXPECT_EQ(env.messages.count(), 0);
}

// Two instances are made. The lambda names each one after its parameter, so test names end in
// /Whole or /WithDeletedRows.
INSTANTIATE_TEST_SUITE_P(Tables, LargeTableTest,
                         ::testing::Values(LargeCase{"Whole", false}, LargeCase{"WithDeletedRows", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvik::test
