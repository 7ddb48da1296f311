#include "app/startup.h"
#include "platform/messages.h"
#include "testenv.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

struct SortCase
{
    const char* name;
    const char* button;
    bool badDate; // a date that does not read as one: the sort stops with a message box
};

void PrintTo(const SortCase& c, std::ostream* os)
{
    *os << c.name;
}

class SortKeepsActive : public ::testing::TestWithParam<SortCase>
{
};

// The main window is the active window after its sorts, pressed by mouse or by keyboard, also when a real
// message box stood over it in between.
TEST_P(SortKeepsActive, TheMainWindowStaysActive)
{
    TestEnv env;
    QtMessageService boxes; // real message boxes, answered by the keyboard
    Services services{env.database, boxes, env.files, env.shell, env.windows, env.folder()};
    env.windows.setServices(&services);
    registerWindows(services);
    env.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                            "INSERT INTO Booking (Date, Lake) SELECT date('2026-01-01', '+' || ((i * 37) % 400) || "
                            "' days'), 'Lake ' || (i % 7) FROM n"));
    if (GetParam().badDate)
        env.exec(QStringLiteral("UPDATE Booking SET Date = 'next week' WHERE rowid = 40"));
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* button = main->findChild<QPushButton*>(QString::fromLatin1(GetParam().button));
    ASSERT_NE(button, nullptr);

    int boxesShown = 0;
    QTimer answer;
    answer.setInterval(50);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxesShown;
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start();
    // By keyboard (Tab to the button, Space) and by mouse, a few times over.
    for (int round = 0; round < 3; ++round) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::qWait(200);
        EXPECT_TRUE(QTest::qWaitForWindowActive(main, 2000)) << "round " << round;
        EXPECT_EQ(QApplication::activeWindow(), main) << "round " << round;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(200);
        EXPECT_TRUE(QTest::qWaitForWindowActive(main, 2000)) << "round " << round;
        EXPECT_EQ(QApplication::activeWindow(), main) << "round " << round;
        EXPECT_TRUE(main->isActiveWindow()) << "round " << round;
    }
    EXPECT_EQ(boxesShown, GetParam().badDate ? 6 : 0);
    answer.stop();
}

INSTANTIATE_TEST_SUITE_P(Sorts, SortKeepsActive,
                         ::testing::Values(SortCase{"Date", "cmdDate", false}, SortCase{"Lake", "cmdLake", false},
                                           SortCase{"DateWithABadDate", "cmdDate", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
