// What the program stores when it ends: by a signal (a logout, Ctrl+C), after which main() ends it as it ends
// after Exit, and by Exit with No to the backup question. Both store the same: text typed into the main window's
// boxes, which have no Save, is written; a row that an editor is still adding or editing, whose Save was not
// pressed, is dropped, as any window's pending row is when the window unloads.

#include "app/startup.h"
#include "testenv.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace quorvik::test {
namespace {

enum class End { ExitAnsweringNo, Signal };
enum class Editor { NewBooking, EditedBooking };

// Every booking as rowid, client and remarks, read from the file once the program has ended.
QStringList bookingsIn(const QString& path)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rowid, Name, Remarks FROM Booking ORDER BY rowid", -1, &q, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(q) == SQLITE_ROW)
                rows << QStringLiteral("%1|%2|%3")
                            .arg(sqlite3_column_int64(q, 0))
                            .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))),
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 2))));
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return rows;
}

template <typename T> T* childOf(QWidget* window, const char* name)
{
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Types remarks into the main window and a client name into the booking editor, leaves the editor without
// Save, and ends the program one way. Returns the bookings as the file then holds them.
QStringList typeAndEnd(End end, Editor editor, QStringList* before)
{
    TestEnv env;
    env.exec(QStringLiteral("UPDATE Booking SET Name = 'Stored client', Remarks = 'Stored remarks'"));
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    EXPECT_NE(main, nullptr);
    if (!main)
        return {};
    EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
    *before = bookingsIn(env.databasePath());
    childOf<QAction>(main, "mnuBookings")->trigger();

    auto* remarks = childOf<QPlainTextEdit>(main, "Text2");
    remarks->setFocus();
    remarks->moveCursor(QTextCursor::End);
    QTest::keyClicks(remarks, QStringLiteral(" typed in the main window"));

    childOf<QPushButton>(main, editor == Editor::NewBooking ? "cmdAddbooking" : "cmdEditbooking")->click();
    QWidget* bookingEditor = env.windows.find(QStringLiteral("frmBooking"));
    EXPECT_NE(bookingEditor, nullptr);
    if (bookingEditor) {
        auto* name = childOf<QLineEdit>(bookingEditor, "Text2");
        name->setFocus();
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral(" typed in the editor"));
        EXPECT_TRUE(name->text().endsWith(QLatin1String(" typed in the editor"))) << name->text().toStdString();
    }

    if (end == End::ExitAnsweringNo) {
        env.messages.expectNo();
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(env.messages.count(), 1);
        EXPECT_TRUE(env.windows.loadedWindows().isEmpty());
        endProgram(env.services); // the last window closed: main() ends the program
    } else {
        endProgram(env.services, true); // the event loop ended by the signal
        EXPECT_EQ(env.messages.count(), 0);
    }
    EXPECT_FALSE(env.database.isOpen());
    return bookingsIn(env.databasePath());
}

class ProgramEnd : public ::testing::TestWithParam<Editor>
{
};

TEST_P(ProgramEnd, BySignalStoresWhatExitStores)
{
    QStringList before;
    QStringList unused;
    const QStringList byExit = typeAndEnd(End::ExitAnsweringNo, GetParam(), &before);
    const QStringList bySignal = typeAndEnd(End::Signal, GetParam(), &unused);
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(bySignal, byExit);

    // The remarks of the booking the main window showed are written; the editor's row is not: no new booking,
    // no changed client.
    QStringList expected = before;
    expected.first().replace(QStringLiteral("|Stored remarks"),
                             QStringLiteral("|Stored remarks typed in the main window"));
    EXPECT_EQ(byExit, expected);
}

INSTANTIATE_TEST_SUITE_P(Editors, ProgramEnd, ::testing::Values(Editor::NewBooking, Editor::EditedBooking),
                         [](const auto& info) {
                             return std::string(info.param == Editor::NewBooking ? "NewBookingNotSaved"
                                                                                 : "EditedBookingNotSaved");
                         });

} // namespace
} // namespace quorvik::test
