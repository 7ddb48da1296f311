/*
 * Drives the calendar window through the test environment and checks where each command leads:
 * Close, Schedule a Booking and Schedule a Reminder. The Calendar helper registers the window
 * factories, shows the calendar and tracks through a QPointer whether the calendar was destroyed.
 * Each button click is followed by a pass over deferred deletes, so a window that closed itself is
 * gone before the checks run. The booking and reminder tests pick a day on the month view, click
 * the command, and then inspect the editor the command opened or brought forward: its edit state,
 * its dates and the message shown.
 */
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "platform/datetext.h"
#include "data/recordwindow.h"
#include "main/reminders/remindereditor.h"
#include "testenv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

const QString kCalendar = QStringLiteral("frmCalendar");
const QString kBooking = QStringLiteral("frmBooking");
const QString kEditor = QStringLiteral("frmAddreminder");

// Delivers pending DeferredDelete events, the ones deleteLater posts, so a window that closed
// itself is destroyed now and any QPointer to it reads null.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Registers the calendar, booking editor, reminder editor and reminder list factories before
// showing the calendar, so its commands can open those windows by name.
struct Calendar
{
    explicit Calendar(TestEnv& env)
    {
        env.windows.registerFactory(kCalendar, makeCalendar);
        env.windows.registerFactory(kBooking, makeBookingEditor);
        env.windows.registerFactory(kEditor, makeReminderEditor);
        env.windows.registerFactory(QStringLiteral("frmReminder"), makeReminderList);
        window = env.windows.show(kCalendar);
        EXPECT_NE(window, nullptr);
        // Tracks the calendar through a QPointer, which goes null once the widget is destroyed;
        // tests read it to tell whether a command closed the calendar.
        alive = window;
        month = window->findChild<QCalendarWidget*>(QStringLiteral("MonthView1"));
    }
    void click(const char* name) const
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        // An ASSERT in a void helper returns only from click, so a missing button fails the test
        // while the test body keeps running.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        // Deletes run right after the click, so alive already reflects a calendar that closed
        // itself in response.
        processDeletes();
    }

    QWidget* window = nullptr;
    QPointer<QWidget> alive;
    QCalendarWidget* month = nullptr;
};

TEST(Calendar, OpensOnTodayWithItsLayout)
{
    TestEnv env;
    Calendar c(env);
    EXPECT_EQ(c.window->windowTitle(), QStringLiteral(" Calendar"));
    ASSERT_NE(c.month, nullptr);
    // With no day picked yet, the month view selects today.
    EXPECT_EQ(c.month->selectedDate(), QDate::currentDate());
    EXPECT_EQ(c.window->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("Select a Date and then choose an option below."));
    // Each pair is a button object name and its caption; the & marks the keyboard mnemonic.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdBooking", "Schedule a &Booking"}, {"cmdReminder", "Schedule a &Reminder"}, {"cmdClose", "&Close"}};
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(c.window->findChild<QPushButton*>(QLatin1String(name))->text(), QString::fromLatin1(caption));
}

TEST(Calendar, CloseDoesNothingElse)
{
    TestEnv env;
    Calendar c(env);
    c.click("cmdClose");
    // Close destroys the calendar and loads neither editor.
    EXPECT_TRUE(c.alive.isNull());
    EXPECT_EQ(env.windows.find(kBooking), nullptr);
    EXPECT_EQ(env.windows.find(kEditor), nullptr);
}

// ---- booking ----

struct BookingCase
{
    const char* name;
    int daysFromToday; // the picked day
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const BookingCase& c, std::ostream* os)
{
    *os << c.name;
}

class CalendarBooking : public ::testing::TestWithParam<BookingCase>
{
};

TEST_P(CalendarBooking, StartsANewBookingOnThePickedDayAndCloses)
{
    TestEnv env;
    const int bookings = env.count(QStringLiteral("Booking"));
    Calendar c(env);
    // The offsets 0, 40 and -400 cover today, a day in a later month (no month has 40 days) and a
    // day in an earlier year.
    const QDate day = QDate::currentDate().addDays(GetParam().daysFromToday);
    c.month->setSelectedDate(day);
    c.click("cmdBooking");
    EXPECT_TRUE(c.alive.isNull());
    QWidget* editor = env.windows.find(kBooking);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    auto* data = editor->findChild<DataSource*>(QStringLiteral("Data1"));
    EXPECT_EQ(data->editMode(), DataSource::EditMode::Adding);
    // Both date pickers and both stored date fields take the picked day; the fields hold it in
    // storeDate form.
    EXPECT_EQ(editor->findChild<DateBox*>(QStringLiteral("DTPicker1"))->date(), day);
    EXPECT_EQ(editor->findChild<DateBox*>(QStringLiteral("DTPicker2"))->date(), day);
    EXPECT_EQ(data->value(QStringLiteral("Date")), storeDate(day));
    EXPECT_EQ(data->value(QStringLiteral("Deposit Received")), storeDate(day));
    // Cancel in the editor leaves no row behind.
    ASSERT_TRUE(data->cancelUpdate());
    EXPECT_EQ(env.count(QStringLiteral("Booking")), bookings);
}

INSTANTIATE_TEST_SUITE_P(Days, CalendarBooking,
                         ::testing::Values(BookingCase{"Today", 0}, BookingCase{"NextMonth", 40},
                                           BookingCase{"LastYear", -400}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Calendar, BookingEditorWithARowPendingOnlyComesForward)
{
    TestEnv env;
    Calendar c(env);
    // The booking editor is shown and its add started before the command, so the command finds a
    // row pending.
    QWidget* editor = env.windows.show(kBooking);
    auto* data = editor->findChild<DataSource*>(QStringLiteral("Data1"));
    ASSERT_TRUE(data->addNew());
    auto* tripDate = editor->findChild<DateBox*>(QStringLiteral("DTPicker1"));
    tripDate->setDate(QDate(2030, 7, 4));
    c.window->activateWindow();
    c.month->setSelectedDate(QDate(2030, 9, 9));
    env.messages.expectOk();
    c.click("cmdBooking");
    // The same editor comes forward and keeps its own trip date (2030-07-04) instead of taking the
    // picked 2030-09-09.
    EXPECT_EQ(env.windows.find(kBooking), editor);
    EXPECT_EQ(tripDate->date(), QDate(2030, 7, 4));
    EXPECT_EQ(data->editMode(), DataSource::EditMode::Adding);
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
    // The user is told why the picked day was not used.
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    // Both %1 slots name the picked day, converted with storeDate and then displayDate.
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("A Booking is being added or changed in this window and is not saved yet, so no new "
                             "Booking was started for %1.\nSave or cancel it here, then schedule %1 again from "
                             "the Calendar.")
                  .arg(displayDate(storeDate(QDate(2030, 9, 9)))));
}

TEST(Calendar, WithoutABookingEditorTheCommandDoesNothing)
{
    TestEnv env;
    Calendar c(env);
    // The factory is replaced after the calendar is up, so the booking command gets no window
    // back; the calendar then stays open and shows no message.
    env.windows.registerFactory(kBooking, [](Services&) -> QWidget* { return nullptr; });
    c.click("cmdBooking");
    EXPECT_FALSE(c.alive.isNull());
    EXPECT_EQ(env.messages.count(), 0);
}

// ---- reminder ----

TEST(Calendar, ScheduleAReminderEditsANewReminderOnThePickedDay)
{
    TestEnv env;
    const int reminders = env.count(QStringLiteral("Reminder"));
    Calendar c(env);
    const QDate day = QDate::currentDate().addDays(9);
    c.month->setSelectedDate(day);
    c.click("cmdReminder");
    EXPECT_TRUE(c.alive.isNull());
    auto* editor = qobject_cast<ReminderEditor*>(env.windows.find(kEditor));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    EXPECT_TRUE(editor->records()->isEditing());
    EXPECT_EQ(editor->findChild<DateBox*>(QStringLiteral("DTPicker1"))->date(), day);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    // The new reminder opens with the cursor in its text box, ready to type.
    EXPECT_EQ(editor->focusWidget(), text);
    EXPECT_FALSE(text->isReadOnly());
    // While the new reminder is being edited, the close and every navigation and edit button stay
    // disabled.
    for (const char* name : {"cmdClose", "cmdAdd", "cmdEdit", "cmdDelete", "cmdFirst", "cmdBack", "cmdNext", "cmdLast"})
        EXPECT_FALSE(editor->findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_FALSE(editor->findChild<QLabel*>(QStringLiteral("Label4"))->isHidden());

    // Cancel drops the new reminder; the count is unchanged.
    QTest::keyClicks(text, QStringLiteral("not kept"));
    // Undo drops the typed text together with the new row, and Label1 shows the unchanged count.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdUndo")), Qt::LeftButton);
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), reminders);
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QString::number(reminders) + QStringLiteral(" Reminders are saved."));
    EXPECT_FALSE(editor->records()->isEditing());
}

TEST(Calendar, ReminderSavedFromTheCalendarCarriesThePickedDay)
{
    TestEnv env;
    const int reminders = env.count(QStringLiteral("Reminder"));
    Calendar c(env);
    // A day three days back checks that a past day is carried into the saved row as well.
    const QDate day = QDate::currentDate().addDays(-3);
    c.month->setSelectedDate(day);
    c.click("cmdReminder");
    auto* editor = env.windows.find(kEditor);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->findChild<QPlainTextEdit*>(QStringLiteral("Text1")), QStringLiteral("license renewal"));
    env.messages.expectOk();
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdSave")), Qt::LeftButton);
    // Save adds exactly one row, and that row holds the picked day and the typed text.
    EXPECT_EQ(env.count(QStringLiteral("Reminder")), reminders + 1);
    auto* data = editor->findChild<DataSource*>(QStringLiteral("Data1"));
    EXPECT_EQ(data->value(QStringLiteral("Date")), storeDate(day));
    EXPECT_EQ(data->value(QStringLiteral("Reminder")), QStringLiteral("license renewal"));
}

TEST(Calendar, ReminderEditorWithARowPendingOnlyComesForward)
{
    TestEnv env;
    Calendar c(env);
    auto* editor = qobject_cast<ReminderEditor*>(env.windows.show(kEditor));
    ASSERT_NE(editor, nullptr);
    // Add followed by typing leaves a reminder pending before the calendar command runs.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
    auto* text = editor->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    QTest::keyClicks(text, QStringLiteral("half done"));
    c.window->activateWindow();
    c.month->setSelectedDate(QDate::currentDate().addDays(30));
    env.messages.expectOk();
    c.click("cmdReminder");
    // Unlike the booking case, the calendar closes here, even though the editor keeps its pending
    // row.
    EXPECT_TRUE(c.alive.isNull());
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Information);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("A Reminder is being added or changed")));
    EXPECT_TRUE(env.messages.last().text.contains(displayDate(storeDate(QDate::currentDate().addDays(30)))));
    // The editor keeps the half-typed text and its own date, today, not the day 30 days ahead that
    // was picked.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("half done"));
    EXPECT_EQ(editor->findChild<DateBox*>(QStringLiteral("DTPicker1"))->date(), QDate::currentDate());
    EXPECT_TRUE(editor->records()->isEditing());
}

} // namespace
