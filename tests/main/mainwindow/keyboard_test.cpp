// The main window by the keyboard alone: the File menu to each view, Tab through each view's list and
// commands, the arrow keys in the lists and the grid, and the sorts by their access keys.

#include "mainwindowtesting.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

namespace quorvik::test {
namespace {

using View = MainWindow::View;

// The name of a control as the walk reports it: its own, or that of the named control it is part of.
QString nameOf(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return QStringLiteral("<unnamed>");
}

// Waits for what a key starts to be done (a menu closing, a button showing itself pressed).
template <typename Done> bool waitUntil(Done done)
{
    return QTest::qWaitFor(done, 3000);
}

class KeyboardTest : public MainWindowFixture
{
protected:
    // Three bookings and contacts, the window shown and active.
    void openActive()
    {
        env.clearTable(QStringLiteral("Booking"));
        env.clearTable(QStringLiteral("Phone"));
        booking(QStringLiteral("2005-12-01"), QStringLiteral("Lake B"), QStringLiteral("Ann"));
        booking(QStringLiteral("2005-01-05"), QStringLiteral("Lake C"), QStringLiteral("Bob"));
        booking(QStringLiteral("2005-03-03"), QStringLiteral("Lake A"), QStringLiteral("Cy"));
        for (const char* name : {"Ann", "Bob", "Cy"})
            contact(QString::fromLatin1(name));
        openMain();
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    }
    QWindow* window() const { return m_main->windowHandle(); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(window(), static_cast<Qt::Key>(key), modifiers);
    }
    QString focused() const { return nameOf(QApplication::focusWidget()); }
    // Tab from the focused control until the focus is back on it; the controls met on the way.
    QStringList tabRound(Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* start = QApplication::focusWidget();
        QStringList met;
        for (int i = 0; i < 50; ++i) {
            key(Qt::Key_Tab, modifiers);
            if (QApplication::focusWidget() == start)
                return met;
            met << focused();
        }
        ADD_FAILURE() << "Tab never came back to " << nameOf(start).toStdString() << ": "
                      << met.join(QLatin1Char(' ')).toStdString();
        return met;
    }
    DataList* dateList() const { return child<DataList>(QStringLiteral("DBList2")); }
};

// A view chosen in the File menu by keys, its first list, and the commands Tab reaches from it in turn.
struct ViewCase
{
    const char* name;
    QList<int> menuKeys; // after Alt+F
    View view;
    const char* list;
    QStringList round;
};

void PrintTo(const ViewCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewByKeys : public KeyboardTest, public ::testing::WithParamInterface<ViewCase>
{
};

TEST_P(ViewByKeys, TheMenuPutsTheFocusOnTheViewsListAndTabGoesRoundItsCommands)
{
    const ViewCase& c = GetParam();
    openActive();
    // Away from the view first, so that choosing it changes the view.
    key(Qt::Key_F, Qt::AltModifier);
    key(c.view == View::Contacts ? Qt::Key_B : Qt::Key_C);
    ASSERT_TRUE(waitUntil([&] { return m_main->view() != c.view; }));

    key(Qt::Key_F, Qt::AltModifier);
    for (int k : c.menuKeys)
        key(k);
    waitUntil([&] { return m_main->view() == c.view; });
    EXPECT_EQ(m_main->view(), c.view);
    waitUntil([&] { return focused() == QString::fromLatin1(c.list); });
    EXPECT_EQ(focused(), QString::fromLatin1(c.list));
    EXPECT_EQ(tabRound(), c.round);
    // Shift+Tab goes the same way back.
    QStringList back = c.round;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(tabRound(Qt::ShiftModifier), back);
    EXPECT_EQ(env.messages.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Views, ViewByKeys,
                         ::testing::Values(
                             // As a user found it: Alt+F, Down, Return.
                             ViewCase{"BookingsByArrows",
                                      {Qt::Key_Down, Qt::Key_Return},
                                      View::Bookings,
                                      "DBList2",
                                      {"cmdEditbooking", "cmdAddtrip", "cmdDeletebooking", "cmdPrintbooking",
                                       "cmdPictures", "cmdInvoice", "SSTab1", "Text2"}},
                             ViewCase{"BookingsByAccessKey",
                                      {Qt::Key_B},
                                      View::Bookings,
                                      "DBList2",
                                      {"cmdEditbooking", "cmdAddtrip", "cmdDeletebooking", "cmdPrintbooking",
                                       "cmdPictures", "cmdInvoice", "SSTab1", "Text2"}},
                             ViewCase{"Contacts",
                                      {Qt::Key_C},
                                      View::Contacts,
                                      "DBList1",
                                      {"cmdContadd", "cmdContedit", "cmdContdelete", "cmdContemail", "cmdContprint",
                                       "Text1"}},
                             // Tab leaves the grid: one stop, not one per cell.
                             ViewCase{"Schedule",
                                      {Qt::Key_S},
                                      View::Schedule,
                                      "MSFlexGrid1",
                                      {"cmdDate", "cmdLake", "cmdAddbooking", "cmdPrintsched"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The keys go to the view shown: the date list moves the current booking, and the hidden grid keeps its cell.
TEST_F(KeyboardTest, ArrowsMoveTheShownListAndLeaveTheHiddenGridAlone)
{
    openActive();
    FlexGrid* g = grid();
    ASSERT_EQ(focused(), QStringLiteral("MSFlexGrid1"));
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    const QModelIndex cell = g->currentIndex();
    ASSERT_TRUE(cell.isValid());

    key(Qt::Key_F, Qt::AltModifier);
    key(Qt::Key_B);
    waitUntil([&] { return focused() == QStringLiteral("DBList2"); });
    EXPECT_EQ(focused(), QStringLiteral("DBList2"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(text(QStringLiteral("Label40")), QStringLiteral("Cy"));
    EXPECT_EQ(bookings()->bookmark(), dateList()->selectedBookmark());

    key(Qt::Key_F, Qt::AltModifier);
    key(Qt::Key_S);
    waitUntil([&] { return focused() == QStringLiteral("MSFlexGrid1"); });
    EXPECT_EQ(focused(), QStringLiteral("MSFlexGrid1"));
    EXPECT_EQ(g->currentIndex(), cell);
    // In the grid the arrows move from cell to cell, as in a spreadsheet.
    key(Qt::Key_Down);
    EXPECT_EQ(g->currentIndex(), cell.sibling(cell.row() + 1, cell.column()));
    key(Qt::Key_Left);
    EXPECT_EQ(g->currentIndex(), cell.sibling(cell.row() + 1, cell.column() - 1));
    // Ctrl+Tab leaves it as Tab does.
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focused(), QStringLiteral("cmdDate"));
    EXPECT_EQ(env.messages.count(), 0);
}

// The sort buttons by their access keys, from the grid.
TEST_F(KeyboardTest, AltLAndAltDSortTheSchedule)
{
    openActive();
    ASSERT_EQ(focused(), QStringLiteral("MSFlexGrid1"));
    ASSERT_EQ(gridColumn(2), (QStringList{"Lake B", "Lake C", "Lake A"}));
    key(Qt::Key_L, Qt::AltModifier);
    waitUntil([&] { return gridColumn(2) == (QStringList{"Lake A", "Lake B", "Lake C"}); });
    EXPECT_EQ(gridColumn(2), (QStringList{"Lake A", "Lake B", "Lake C"}));
    key(Qt::Key_D, Qt::AltModifier);
    waitUntil([&] { return gridColumn(1) == (QStringList{"1/5/2005", "3/3/2005", "12/1/2005"}); });
    EXPECT_EQ(gridColumn(1), (QStringList{"1/5/2005", "3/3/2005", "12/1/2005"}));
    EXPECT_EQ(env.messages.count(), 0);
}

// The booking's two tabs by their access keys; the Customer tab's E-mail button is then in the Tab round.
TEST_F(KeyboardTest, TheBookingTabsHaveAccessKeys)
{
    openActive();
    key(Qt::Key_F, Qt::AltModifier);
    key(Qt::Key_B);
    waitUntil([&] { return focused() == QStringLiteral("DBList2"); });
    EXPECT_EQ(focused(), QStringLiteral("DBList2"));
    auto* tabs = child<QTabWidget>(QStringLiteral("SSTab1"));
    key(Qt::Key_C, Qt::AltModifier);
    waitUntil([&] { return tabs->currentIndex() == 1; });
    EXPECT_EQ(tabs->currentIndex(), 1);
    const QStringList round = tabRound();
    EXPECT_TRUE(round.contains(QStringLiteral("cmdEmailcust"))) << round.join(QLatin1Char(' ')).toStdString();
    key(Qt::Key_T, Qt::AltModifier);
    waitUntil([&] { return tabs->currentIndex() == 0; });
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(env.messages.count(), 0);
}

} // namespace
} // namespace quorvik::test
