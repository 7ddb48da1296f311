// The lines of a table with deleted rows: once the rowids are read (off the window's thread) any line is
// one seek, and each line reads its own row, also after more deletes.

#include "data/datasource.h"
#include "data/rowlinesmodel.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// How the rows were deleted: a few here and there, or most of them (fewer rows than holes).
struct HolesCase
{
    const char* name;
    const char* deleteWhere;
};

void PrintTo(const HolesCase& c, std::ostream* os)
{
    *os << c.name;
}

class LinesIndexTest : public ::testing::TestWithParam<HolesCase>
{
protected:
    void SetUp() override
    {
        env.clearTable(QStringLiteral("Booking"));
        env.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                           "INSERT INTO Booking (rowid, Date, Name) SELECT i, '2020-01-01', 'Client ' || i FROM n"));
        env.exec(QStringLiteral("DELETE FROM Booking WHERE %1").arg(QLatin1String(GetParam().deleteWhere)));
    }
    // The names in table order, read by SQLite.
    QStringList names()
    {
        QStringList out;
        QSqlQuery q(env.database.connection());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT Name FROM Booking ORDER BY rowid")));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    static void waitForIndex(RowLinesModel& model)
    {
        QElapsedTimer waited;
        waited.start();
        while (!model.linesIndexed() && waited.elapsed() < 30000)
            QTest::qWait(2);
        ASSERT_TRUE(model.linesIndexed());
    }
    // Every 37th line, and the last, against SQLite's.
    static void expectLines(RowLinesModel& model, const QStringList& expected, bool painted)
    {
        ASSERT_EQ(model.rowCount(), expected.size());
        QList<int> lines;
        for (int line = 0; line < expected.size(); line += 37)
            lines << line;
        lines << static_cast<int>(expected.size()) - 1;
        for (int line : lines) {
            const QString shown =
                painted ? model.data(model.index(line, 1), Qt::DisplayRole).toString() : model.cellText(line, 1);
            ASSERT_EQ(shown, expected.at(line)) << line;
            ASSERT_EQ(model.lineOf(model.bookmarkAt(line)), line);
        }
    }

    TestEnv env;
};

TEST_P(LinesIndexTest, EveryLineReadsItsOwnRowAlsoAfterMoreDeletes)
{
    DataSource source(env.database, QStringLiteral("Booking"));
    ASSERT_TRUE(source.open());
    RowLinesModel model(&source, {QStringLiteral("Date"), QStringLiteral("Name")});
    QSignalSpy ready(&model, &RowLinesModel::linesIndexReady);
    // What is painted before the rowids are known is the right text or, far from any line read, empty.
    const QStringList expected = names();
    for (int line : {0, 1, static_cast<int>(expected.size()) / 2, static_cast<int>(expected.size()) - 1}) {
        const QString shown = model.data(model.index(line, 1), Qt::DisplayRole).toString();
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown, expected.at(line)) << line;
        }
    }
    waitForIndex(model);
    EXPECT_EQ(ready.count(), 1);
    expectLines(model, expected, true);

    // More deletes through the data source: the lines keep in step.
    for (int line : {static_cast<int>(expected.size()) / 3, 0, -1}) {
        ASSERT_TRUE(source.setBookmark(model.bookmarkAt(line < 0 ? model.rowCount() - 1 : line)));
        ASSERT_TRUE(source.deleteRow());
    }
    expectLines(model, names(), true);
}

// Asked for a line at once (a click), the model waits for the rowids rather than guessing.
TEST_P(LinesIndexTest, ALineAskedForAtOnceIsRight)
{
    DataSource source(env.database, QStringLiteral("Booking"));
    ASSERT_TRUE(source.open());
    RowLinesModel model(&source, {QStringLiteral("Date"), QStringLiteral("Name")});
    expectLines(model, names(), false);
}

INSTANTIATE_TEST_SUITE_P(Holes, LinesIndexTest,
                         ::testing::Values(HolesCase{"Some", "rowid % 7 = 0 OR rowid BETWEEN 2000 AND 2400"},
                                           HolesCase{"Most", "rowid % 10 <> 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
