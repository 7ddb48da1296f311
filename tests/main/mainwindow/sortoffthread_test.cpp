// The schedule's sorts run off the window's thread: the window answers while a sort is under way, the old
// order stays until the new one is ready, a later press wins, and the orders are those of SQLite's ORDER BY
// with equal keys in rowid order.

#include "mainwindowtesting.h"

#include "platform/sqlitestatement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace quorvik::test {
namespace {

constexpr int kRows = 3000;

class SortOffThreadTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        env.clearTable(QStringLiteral("Booking"));
        // Dates and lakes in no particular order, with many repeats.
        env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO Booking (Date, Lake, Name) SELECT date('2001-01-01', '+' || "
                                "((i * 7919) % 900) || ' days'), 'Lake ' || char(65 + (i * 31) % 23), "
                                "'Client ' || i FROM n")
                     .arg(kRows));
    }
    // The names of the bookings in SQLite's order.
    QStringList ordered(const QString& orderBy)
    {
        QStringList names;
        QSqlQuery q(env.database.connection());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Name FROM Booking ORDER BY %1").arg(orderBy)));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    QStringList shownNames() const { return grid()->linesModel()->columnTexts(2, true); }
    // The rows of the lines in their order, as the grid holds them (nothing read from the file).
    QList<Bookmark> shownRows() const
    {
        QList<Bookmark> rows;
        RowLinesModel* model = grid()->linesModel();
        for (int line = 0; line < model->rowCount(); ++line)
            rows << model->bookmarkAt(line);
        return rows;
    }
};

// A reader of the file that holds it locked against reading while a sort would read it: the sort waits
// for it, the window does not.
class FileLock
{
public:
    explicit FileLock(const QString& path)
    {
        EXPECT_EQ(m_db.open(path, SQLITE_OPEN_READWRITE), SQLITE_OK);
        EXPECT_EQ(m_db.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    void release() { m_db.exec("COMMIT"); }
    ~FileLock() { release(); }

private:
    SqlConnection m_db;
};

TEST_F(SortOffThreadTest, TheWindowAnswersWhileASortRunsAndTheOldOrderStaysUntilTheNewIsReady)
{
    openMain();
    // Shown, active and painted before the file is locked: the window's own reads are done.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::qWait(100);
    const QList<Bookmark> before = shownRows();
    const QStringList byLake = ordered(QStringLiteral("Lake, rowid"));
    ASSERT_NE(shownNames(), byLake);

    FileLock lock(env.databasePath());
    click(QStringLiteral("cmdLake"));
    // An event queued after the click: delivered while the sort is under way, with the old order shown.
    bool delivered = false;
    bool sortingThen = false;
    QList<Bookmark> shownThen;
    QTimer::singleShot(0, m_main, [&] {
        delivered = true;
        sortingThen = grid()->isSorting();
        shownThen = shownRows();
    });
    QObject::connect(grid()->linesModel(), &QAbstractItemModel::layoutAboutToBeChanged, m_main,
                     [&] { EXPECT_TRUE(delivered) << "the new order came before the queued event"; });
    QTest::qWait(50);
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(sortingThen);
    EXPECT_EQ(shownThen, before);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);

    const Database::LockWaits waits = Database::lockWaits();
    lock.release();
    finishSort();
    EXPECT_GT(waits.waits, 0) << "the sort did not meet the lock";
    EXPECT_EQ(shownNames(), byLake);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(env.messages.count(), 0);
}

// The presses, and the order SQLite gives for what the last one shows: each sort is stable on the order
// the one before left, from table order.
struct PressCase
{
    const char* name;
    QStringList buttons;
    const char* orderBy;
};

void PrintTo(const PressCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuickPressesTest : public SortOffThreadTest, public ::testing::WithParamInterface<PressCase>
{
};

// Pressed with no pause between: the last press wins, and its order is the one of pressing each in turn
// after the one before was done.
TEST_P(QuickPressesTest, TheLastPressWinsWithTheOrderOfPressesInTurn)
{
    openMain();
    const int cols = grid()->cols();
    int dates = 0;
    for (const QString& button : GetParam().buttons) {
        click(button);
        dates += button == QStringLiteral("cmdDate") ? 1 : 0;
    }
    EXPECT_TRUE(grid()->isSorting());
    finishSort();
    EXPECT_EQ(shownNames(), ordered(QString::fromLatin1(GetParam().orderBy)));
    // Every date press appends its hidden column; the last press's column is the current one.
    EXPECT_EQ(grid()->cols(), cols + dates);
    EXPECT_EQ(grid()->col(), GetParam().buttons.constLast() == QStringLiteral("cmdDate") ? grid()->cols() - 1 : 2);
    EXPECT_EQ(env.messages.count(), 0);

    // Pressed again in turn, each after the other is done: the same order.
    const QStringList quick = shownNames();
    bookings()->refresh();
    for (const QString& button : GetParam().buttons)
        sortBy(button);
    EXPECT_EQ(shownNames(), quick);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, QuickPressesTest,
    ::testing::Values(
        PressCase{"Date", {QStringLiteral("cmdDate")}, "Date, rowid"},
        PressCase{"Lake", {QStringLiteral("cmdLake")}, "Lake, rowid"},
        PressCase{"DateThenLake", {QStringLiteral("cmdDate"), QStringLiteral("cmdLake")}, "Lake, Date, rowid"},
        PressCase{"LakeThenDate", {QStringLiteral("cmdLake"), QStringLiteral("cmdDate")}, "Date, Lake, rowid"},
        PressCase{"DateLakeDate",
                  {QStringLiteral("cmdDate"), QStringLiteral("cmdLake"), QStringLiteral("cmdDate")},
                  "Date, Lake, rowid"},
        PressCase{"DateTwice", {QStringLiteral("cmdDate"), QStringLiteral("cmdDate")}, "Date, rowid"}),
    [](const auto& info) { return std::string(info.param.name); });

// A date that does not read as one, pressed before a Lake sort: the later sort wins and nothing is told;
// pressed last, the message comes once its sort is done and the lines keep the order they had.
TEST_F(SortOffThreadTest, ABadDateIsToldOnlyWhenItsSortIsTheLast)
{
    env.exec(QStringLiteral("UPDATE Booking SET Date = 'next week' WHERE rowid = 40"));
    openMain();
    click(QStringLiteral("cmdDate"));
    click(QStringLiteral("cmdLake"));
    finishSort();
    EXPECT_EQ(env.messages.count(), 0);
    const QStringList byLake = ordered(QStringLiteral("Lake, rowid"));
    EXPECT_EQ(shownNames(), byLake);

    env.messages.expectOk();
    click(QStringLiteral("cmdDate"));
    EXPECT_EQ(env.messages.count(), 0); // not yet: the sort is under way
    finishSort();
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Stop);
    EXPECT_EQ(shownNames(), byLake);
}

// A refresh while a sort runs (an editor's Save) fills the grid afresh: the sort is dropped, the busy pointer goes.
TEST_F(SortOffThreadTest, ARefreshDropsTheSortUnderWay)
{
    openMain();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::qWait(100);
    const QStringList tableOrder = ordered(QStringLiteral("rowid"));
    FileLock lock(env.databasePath());
    click(QStringLiteral("cmdLake"));
    ASSERT_TRUE(grid()->isSorting());
    lock.release();
    bookings()->refresh();
    EXPECT_FALSE(grid()->isSorting());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::qWait(50);
    EXPECT_EQ(shownNames(), tableOrder);
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test
