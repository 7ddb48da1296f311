/*
 * Checks that Return and Enter on a focused push button act as one click in each listed window,
 * and that a shifted or auto-repeated press does not click. Every row of the case table runs once
 * with each key, and each run builds its own TestEnv, registers the windows, shows the window,
 * focuses the button and counts its clicked signals. After the key, deferred deletes are flushed
 * and the run checks the row's effect and that no message box was shown.
 */
#include "app/startup.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// What pressing the button does, as the test sees it.
enum class Effect { Closes, OpensBooking, StartsEditing };

// One row: the window's registered name, the button's object name in it, and the effect its click
// must have; name only labels the run.
struct EnterCase
{
    const char* name;
    const char* window;
    const char* button;
    Effect effect;
};

void PrintTo(const EnterCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each row runs twice, with Return and with Enter, so the 14 rows give 28 runs.
const EnterCase kCases[] = {
    {"InvoiceEdit", "frmInvoice", "cmdEdit", Effect::StartsEditing},
    {"InvoiceClose", "frmInvoice", "cmdExit", Effect::Closes},
    {"SearchExit", "frmFind", "cmdExit", Effect::Closes},
    {"AboutOk", "frmAbout", "cmdExit", Effect::Closes},
    {"UpdateCancel", "frmUpdate", "cmdCancel", Effect::Closes},
    {"CalendarClose", "frmCalendar", "cmdClose", Effect::Closes},
    {"CalendarBooking", "frmCalendar", "cmdBooking", Effect::OpensBooking},
    {"ReminderListClose", "frmReminder", "cmdClose", Effect::Closes},
    {"ReminderEditorEdit", "frmAddreminder", "cmdEdit", Effect::StartsEditing},
    {"ReminderEditorClose", "frmAddreminder", "cmdClose", Effect::Closes},
    {"PicturesClose", "frmPicture", "cmdExit", Effect::Closes},
    {"PageFinderClose", "frmFinddiary", "cmdClose", Effect::Closes},
    {"DatabaseUtilityExit", "frmDbutility", "cmdExit", Effect::Closes},
    {"MainNewBooking", "frmMain", "cmdAddbooking", Effect::OpensBooking},
};

class EnterOnButton : public ::testing::TestWithParam<std::tuple<EnterCase, Qt::Key>>
{
};

// Enter or Return on a focused button does what a click does, in every window.
TEST_P(EnterOnButton, ClicksTheFocusedButton)
{
    const auto& [c, key] = GetParam();
    TestEnv env;
    registerWindows(env.services);
    const QString name = QString::fromLatin1(c.window);
    if (name == QStringLiteral("frmDbutility"))
        env.database.close(); // the utility runs on a free file
    QPointer<QWidget> window = env.windows.show(name);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(c.button));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    int clicks = 0;
    // The count must end at exactly 1: 0 means the key was not taken as a click, 2 means it was
    // handled twice.
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(button, key);
    // A window whose close queued its deletion is destroyed here, so the QPointer reads null
    // before the Closes case looks at it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clicks, 1);
    switch (c.effect) {
    case Effect::Closes:
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        break;
    case Effect::OpensBooking: {
        QWidget* editor = env.windows.find(QStringLiteral("frmBooking"));
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        break;
    }
    // Editing is seen as started when Save becomes enabled and the pressed button disabled.
    case Effect::StartsEditing: {
        auto* save = window->findChild<QPushButton*>(QStringLiteral("cmdSave"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(save->isEnabled());
        EXPECT_FALSE(button->isEnabled());
        break;
    }
    }
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, EnterOnButton,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Qt::Key_Return, Qt::Key_Enter)),
                         [](const auto& info) {
                             // The run is named after the row and the key, for example
                             // InvoiceEditReturn or MainNewBookingEnter.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Qt::Key_Return ? "Return" : "Enter");
                         });

// Enter elsewhere is left to the window: a key held down clicks once, and Shift+Enter is no click.
TEST(EnterOnButton, OnlyAPlainPressClicks)
{
    TestEnv env;
    registerWindows(env.services);
    QWidget* window = env.windows.show(QStringLiteral("frmCalendar"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* button = window->findChild<QPushButton*>(QStringLiteral("cmdClose"));
    button->setFocus(Qt::TabFocusReason);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // Shift+Return must not click; then a plain press clicks, and the same key sent again with the
    // auto-repeat flag set must not click again, so only one click is counted.
    QTest::keyClick(button, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyPress(button, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(button, &repeat);
    EXPECT_EQ(clicks, 1);
}

} // namespace
