/*
 * Exercises SqlStatement and SqlConnection, the wrappers over SQLite prepared statements and
 * connections, against an in-memory database. Each fixture test starts from table t with three
 * rows: one whose b is NULL and one whose b holds non-ASCII text. Statements are prepared through
 * db.handle(). The tests cover stepping and reading columns, binding by position and by name,
 * copying a column from one statement to another, keeping the error code and the connection's
 * message, splitting multi-statement text by the length prepare reports, and moving a statement so
 * that the moved-from object becomes invalid.
 */
#include "platform/sqlitestatement.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace quorvik {
namespace {

class SqlStatementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ":memory:" gives each test its own fresh database, discarded with the connection, so
        // tests share no rows.
        ASSERT_EQ(db.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'one'), (2, NULL), "
                          "(3, 'dr' || char(233) || 'i')"),
                  SQLITE_OK);
    }
    SqlConnection db;
};

TEST_F(SqlStatementTest, StepsThroughTheRowsAndReadsTheirColumns)
{
    // ?1 is bound to 2 below, so only rows 2 and 3 come back, in order of a.
    SqlStatement q(db.handle(), "SELECT a, b FROM t WHERE a >= ?1 ORDER BY a");
    ASSERT_TRUE(q.valid());
    EXPECT_EQ(q.columnCount(), 2);
    EXPECT_EQ(q.columnName(1), QStringLiteral("b"));
    q.bind(1, qint64(2));
    ASSERT_EQ(q.step(), SqlStatement::Step::Row);
    EXPECT_EQ(q.integer(0), 2);
    // Row 2 has a NULL b. text() gives a null QString rather than merely an empty one, and bytes()
    // gives an empty view, so NULL can be told apart by isNull or text().isNull().
    EXPECT_TRUE(q.isNull(1));
    EXPECT_TRUE(q.text(1).isNull());
    EXPECT_TRUE(q.bytes(1).empty());
    // next() steps and is true only when a row is ready. After row 3, step() reports Done and
    // code() keeps SQLITE_DONE.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(1), QString::fromUtf8("dr\xc3\xa9i"));
    EXPECT_EQ(q.bytes(1), std::string_view("dr\xc3\xa9i"));
    EXPECT_EQ(q.step(), SqlStatement::Step::Done);
    EXPECT_EQ(q.code(), SQLITE_DONE);

    // Reset starts again with the same bindings.
    q.reset();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 2);
}

TEST_F(SqlStatementTest, BindsTextNullAndNamedParameters)
{
    SqlStatement insert(db.handle(), "INSERT INTO t VALUES (:a, :b)");
    ASSERT_TRUE(insert);
    // parameterIndex gives SQLite's 1-based index of a named parameter, and 0 for a name the
    // statement does not contain, as ":row" shows.
    const int a = insert.parameterIndex(":a");
    const int b = insert.parameterIndex(":b");
    EXPECT_EQ(insert.parameterIndex(":row"), 0);
    insert.bind(a, 7);
    insert.bind(b, QByteArrayLiteral("seven"));
    EXPECT_EQ(insert.step(), SqlStatement::Step::Done);
    // reset() is needed before the second run, because the statement already reached Done.
    // bindNull then leaves row 8's b NULL, which "b IS NULL" confirms with 1.
    insert.reset();
    insert.bind(a, 8);
    insert.bindNull(b);
    EXPECT_EQ(insert.step(), SqlStatement::Step::Done);

    // The SQL may also be given as a QString.
    SqlStatement q(db.handle(), QStringLiteral("SELECT b IS NULL, b FROM t WHERE a = ?"));
    q.bind(1, 7);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 0);
    EXPECT_EQ(q.text(1), QStringLiteral("seven"));
    q.reset();
    q.bind(1, 8);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
}

TEST_F(SqlStatementTest, CopiesAColumnOfAnotherStatementAsStored)
{
    ASSERT_EQ(db.exec("CREATE TABLE u (a, b)"), SQLITE_OK);
    SqlStatement read(db.handle(), "SELECT a, b FROM t ORDER BY a");
    SqlStatement write(db.handle(), "INSERT INTO u VALUES (?, ?)");
    while (read.next()) {
        // write is reset on every pass so it can run again after its previous Done.
        write.reset();
        // bindColumn copies read's current column value as stored, keeping its type. The count
        // query checks all three copies: a stays an integer, and b is NULL exactly where a = 2.
        write.bindColumn(1, read, 0);
        write.bindColumn(2, read, 1);
        ASSERT_EQ(write.step(), SqlStatement::Step::Done);
    }
    SqlStatement q(db.handle(), "SELECT count(*) FROM u WHERE typeof(a) = 'integer' AND (b IS NULL) = (a = 2)");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 3);
}

TEST_F(SqlStatementTest, AFailureKeepsItsCodeAndTheConnectionsMessage)
{
    // A failed prepare leaves the statement invalid with SQLITE_ERROR, and errorText carries the
    // connection's message naming the missing table.
    SqlStatement bad(db.handle(), "SELECT a FROM nowhere");
    EXPECT_FALSE(bad.valid());
    EXPECT_EQ(bad.code(), SQLITE_ERROR);
    EXPECT_TRUE(bad.errorText().contains(QStringLiteral("nowhere"))) << bad.errorText().toStdString();

    // A null connection is reported as SQLITE_MISUSE.
    SqlStatement none(nullptr, "SELECT 1");
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.code(), SQLITE_MISUSE);

    ASSERT_EQ(db.exec("CREATE TABLE k (v UNIQUE); INSERT INTO k VALUES (1)"), SQLITE_OK);
    SqlStatement twice(db.handle(), "INSERT INTO k VALUES (1)");
    // Here prepare succeeds and step fails, giving Step::Error, SQLITE_CONSTRAINT and a message
    // naming the UNIQUE constraint.
    EXPECT_EQ(twice.step(), SqlStatement::Step::Error);
    EXPECT_EQ(twice.code(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(twice.errorText().contains(QStringLiteral("UNIQUE"))) << twice.errorText().toStdString();
}

TEST_F(SqlStatementTest, TellsHowMuchOfTheTextTheFirstStatementTook)
{
    const std::string_view text = "SELECT 1; SELECT 2";
    SqlStatement first;
    size_t used = 0;
    // used receives the bytes taken by the first statement, semicolon included. "SELECT 1;" is 9
    // bytes, leaving " SELECT 2", which takes the other 9, so 9 + 9 equals the 18 bytes of text.
    ASSERT_EQ(first.prepare(db.handle(), text, &used), SQLITE_OK);
    EXPECT_EQ(used, std::string_view("SELECT 1;").size());
    SqlStatement second;
    size_t more = 0;
    ASSERT_EQ(second.prepare(db.handle(), text.substr(used), &more), SQLITE_OK);
    EXPECT_EQ(used + more, text.size());
    ASSERT_TRUE(second.next());
    EXPECT_EQ(second.integer(0), 2);

    // Blanks and a comment compile to no statement.
    SqlStatement empty;
    // The result is SQLITE_OK yet the statement is invalid, because blanks and a comment yield no
    // statement; callers must check valid() and not only the code.
    EXPECT_EQ(empty.prepare(db.handle(), std::string_view(" -- nothing\n"), &more), SQLITE_OK);
    EXPECT_FALSE(empty.valid());
}

TEST_F(SqlStatementTest, MovesWithoutFinalizingTwice)
{
    SqlStatement a(db.handle(), "SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(a.next());
    // a already read row 1. After the move a is invalid and b continues from the same cursor, so b
    // reads row 2, and c, after move assignment, reads row 3 on the same connection.
    SqlStatement b(std::move(a));
    EXPECT_FALSE(a.valid());
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.integer(0), 2);
    SqlStatement c;
    c = std::move(b);
    EXPECT_FALSE(b.valid());
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.integer(0), 3);
    EXPECT_EQ(c.connection(), db.handle());
}

TEST(SqlConnection, TellsWhyAFileCannotBeOpened)
{
    QTemporaryDir dir;
    SqlConnection db;
    // The directory "missing" does not exist and READONLY carries no CREATE flag, so open fails
    // with SQLITE_CANTOPEN and message(rc) has text.
    const int rc = db.open(dir.filePath(QStringLiteral("missing/none.db")), SQLITE_OPEN_READONLY);
    EXPECT_EQ(rc, SQLITE_CANTOPEN);
    EXPECT_FALSE(db.message(rc).isEmpty());
    db.close();
    EXPECT_FALSE(db.isOpen());
    // Once closed, message(code) equals sqlite3_errstr's text for that code.
    EXPECT_EQ(db.message(SQLITE_BUSY), QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
}

} // namespace
} // namespace quorvik
