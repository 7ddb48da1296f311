#include "app/windowregistry.h"
#include "testenv.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

TEST(WindowRegistry, ShowIfLoadedShowsALoadedWindowAndMakesNoneAnew)
{
    TestEnv env(false);
    int made = 0;
    env.windows.registerFactory(QStringLiteral("frmMain"), [&made](Services&) -> QWidget* {
        ++made;
        return new QWidget;
    });
    EXPECT_EQ(env.windows.showIfLoaded(QStringLiteral("frmMain")), nullptr);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(env.windows.isLoaded(QStringLiteral("frmMain")));

    QWidget* main = env.windows.load(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(env.windows.showIfLoaded(QStringLiteral("frmMain")), main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    EXPECT_EQ(made, 1);
}

} // namespace
} // namespace quorvik::test
