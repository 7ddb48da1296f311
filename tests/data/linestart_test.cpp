/*
 * Checks that a one-line box shows the start of a long text, with its cursor at 0 and no
 * horizontal scroll, both when its window opens and after a move to the last row. Each case names
 * a window, a table, a field and a box. The test adds a row and gives every row the same long text
 * followed by its rowid, then finds the window's data source for that table and moves it.
 */
#include "app/startup.h"
#include "data/datasource.h"
#include "testenv.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// One case: the test name, and the window, table, field and box names as registered or set in the
// program.
struct BoxCase
{
    const char* name;
    const char* window;
    const char* table;
    const char* field;
    const char* box;
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

// %1 is filled with an empty string, so the text ends in ", " and the rowid is appended in SQL.
const QString kLong =
    QStringLiteral("Opening day with Tom and Mary \u2013 crappie on minnows near the bridge, then walleye "
                   "on the north flats until dark, %1");

class OneLineBox : public ::testing::TestWithParam<BoxCase>
{
};

// A row shown in a one-line box shows the start of its text, on opening and after a move.
TEST_P(OneLineBox, ShowsTheStartOfALongText)
{
    const BoxCase& c = GetParam();
    TestEnv env;
    registerWindows(env.services);
    const QString table = QString::fromLatin1(c.table);
    // Quoted because field names such as "Reel Make" contain a space.
    const QString field = Database::quoted(QString::fromLatin1(c.field));
    env.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('second')").arg(Database::quoted(table), field));
    QSqlQuery q(env.database.connection());
    // With no WHERE clause, every row gets the long text, so rows differ only after the comma,
    // well beyond what the box shows.
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? || rowid").arg(Database::quoted(table), field));
    q.addBindValue(kLong.arg(QString()));
    ASSERT_TRUE(q.exec());

    QWidget* window = env.windows.show(QString::fromLatin1(c.window));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(c.box));
    ASSERT_NE(box, nullptr);
    QCoreApplication::processEvents();
    const auto expectStart = [&](const char* when) {
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("Opening day"))) << when;
        // A text wider than its box is what makes a scrolled box possible, so without it the test
        // would prove nothing.
        EXPECT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << "a text wider than its box";
        EXPECT_EQ(box->cursorPosition(), 0) << when;
        // The cursor rectangle lying near the left edge means the box shows the beginning of its
        // text.
        EXPECT_LT(box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 12)
            << when << ": the box is scrolled to the end of its text";
    };
    expectStart("opened");

    DataSource* data = nullptr;
    // Takes the first data source bound to the table.
    for (DataSource* source : window->findChildren<DataSource*>())
        if (source->table() == table && !data)
            data = source;
    ASSERT_NE(data, nullptr);
    // A row left pending is cancelled first, so that moveLast starts from an unchanged row.
    if (data->isPending())
        ASSERT_TRUE(data->cancelUpdate());
    ASSERT_TRUE(data->moveLast()) << data->lastError().toStdString();
    expectStart("after a move");
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, OneLineBox,
                         ::testing::Values(BoxCase{"LogSubject", "frmDiary", "Diary", "Subject", "Text2"},
                                           BoxCase{"GearReelMake", "frmFgear", "Rods", "Reel Make", "Text1"},
                                           BoxCase{"ContactName", "frmAddcontact", "Phone", "Name", "Text1"},
                                           BoxCase{"BookingName", "frmBooking", "Booking", "Name", "Text2"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
