// The main window's layout in each view: nothing clipped, the whole toolbar shown. With QUORVIK_SCREENSHOTS
// naming a folder, each view is also saved there as a PNG to look at.

#include "mainwindowtesting.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace quorvik::test {
namespace {

// Fills 40 bookings with every field set, plus 40 contacts, so that each view has realistic texts
// to lay out.
class LayoutTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        env.clearTable(QStringLiteral("Booking"));
        env.clearTable(QStringLiteral("Phone"));
        for (int i = 0; i < 40; ++i) {
            // Dates are three days apart. Odd i gets one lake and even i the other.
            insert(QStringLiteral("Booking"),
                   {{QStringLiteral("Date"), QDate(2024, 4, 1).addDays(i * 3).toString(Qt::ISODate)},
                    {QStringLiteral("Lake"), i % 2 ? QStringLiteral("Kentucky Lake") : QStringLiteral("Dale Hollow")},
                    {QStringLiteral("Type"), QStringLiteral("Full Day")},
                    {QStringLiteral("Name"), QStringLiteral("Client %1").arg(i + 1)},
                    {QStringLiteral("Address"), QStringLiteral("%1 Harbor Road").arg(100 + i)},
                    {QStringLiteral("City"), QStringLiteral("Lakeview")},
                    {QStringLiteral("State"), QStringLiteral("TN")},
                    {QStringLiteral("ZipCode"), QStringLiteral("37000")},
                    {QStringLiteral("Telephone"), QStringLiteral("(555) 010-0111")},
                    {QStringLiteral("Email"), QStringLiteral("client%1@example.com").arg(i + 1)},
                    {QStringLiteral("Meet At"), QStringLiteral("Harbor Point Marina")},
                    {QStringLiteral("Deposit Received"), QStringLiteral("2024-03-01")},
                    {QStringLiteral("Deposit Amount"), QStringLiteral("50.00")},
                    {QStringLiteral("Balance Due"), QStringLiteral("200.00")},
                    {QStringLiteral("Paid By"), QStringLiteral("Cash")},
                    {QStringLiteral("Weather"), QStringLiteral("Sunny")},
                    {QStringLiteral("Species"), QStringLiteral("Striper")},
                    {QStringLiteral("Lure"), QStringLiteral("Spinnerbait")},
                    {QStringLiteral("Remarks"), QStringLiteral("Fish were on the channel ledge at first light.")},
                    {QStringLiteral("Notes"), QStringLiteral("Wants an early start.")}});
            contact(QStringLiteral("Contact %1").arg(i + 1), QStringLiteral("contact%1@example.com").arg(i + 1));
        }
        // The window opens only after the rows exist, so it loads them. processEvents then lets
        // pending show and layout events run before anything is measured.
        openMain();
        QApplication::processEvents();
    }

    // Every label and button shown in the window is wide and tall enough for its text.
    void expectNothingClipped(const QString& view)
    {
        QApplication::processEvents();
        const auto widgets = m_main->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* w : widgets) {
            // isVisibleTo(m_main) counts widgets that would show inside the main window. Widgets
            // with no object name are skipped.
            if (!w->isVisibleTo(m_main) || w->objectName().isEmpty())
                continue;
            const bool label = qobject_cast<QLabel*>(w) != nullptr;
            const bool button = qobject_cast<QAbstractButton*>(w) != nullptr;
            if (!label && !button)
                continue;
            // Value labels too: the rows here hold values of ordinary length.
            const QSize needed = label ? w->sizeHint() : w->minimumSizeHint();
            EXPECT_GE(w->width(), needed.width()) << view.toStdString() << ": " << w->objectName().toStdString();
            EXPECT_GE(w->height(), needed.height()) << view.toStdString() << ": " << w->objectName().toStdString();
            ++checked;
        }
        EXPECT_GT(checked, 5) << view.toStdString();
    }

    // Does nothing unless QUORVIK_SCREENSHOTS is set. Otherwise it creates the folder if needed
    // and writes the window's grab as name.png.
    void save(const QString& name)
    {
        const QString folder = qEnvironmentVariable("QUORVIK_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        EXPECT_TRUE(m_main->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
};

TEST_F(LayoutTest, EveryViewShowsItsTextsWhole)
{
    // By integer division, the central widget must be at least 659 pixels wide, and the window
    // must be at least the menu bar's height plus 452 pixels tall.
    EXPECT_GE(m_main->centralWidget()->width() + 0, 9885 / 15);
    EXPECT_GE(m_main->height(), m_main->menuBar()->height() + 6780 / 15);
    expectNothingClipped(QStringLiteral("Schedule"));
    save(QStringLiteral("mainwindow-schedule"));

    clickToolbar(4);
    // A line is clicked so a record is current and its values fill the labels before measuring.
    // Tab index 1 then shows the second page of SSTab1.
    child<DataList>(QStringLiteral("DBList2"))->clickLine(3);
    expectNothingClipped(QStringLiteral("Bookings, trip"));
    save(QStringLiteral("mainwindow-bookings-trip"));
    child<QTabWidget>(QStringLiteral("SSTab1"))->setCurrentIndex(1);
    expectNothingClipped(QStringLiteral("Bookings, customer"));
    save(QStringLiteral("mainwindow-bookings-customer"));

    clickToolbar(5);
    child<DataList>(QStringLiteral("DBList1"))->clickLine(2);
    expectNothingClipped(QStringLiteral("Contacts"));
    save(QStringLiteral("mainwindow-contacts"));
}

TEST_F(LayoutTest, TheWholeToolbarIsShown)
{
    auto* toolbar = child<QToolBar>(QStringLiteral("Toolbar1"));
    // Positions run from 1 to 15, and separators are skipped. Each remaining button must be
    // visible, with its right edge inside the toolbar's contents rectangle.
    for (int position = 1; position <= 15; ++position) {
        QAction* action = m_main->toolbarButton(position);
        if (action->isSeparator())
            continue;
        QWidget* button = toolbar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
        EXPECT_LE(button->geometry().right(), toolbar->contentsRect().right()) << action->text().toStdString();
    }
}

// Each of the four menus is popped up near the window's top-left corner. It must be at least as
// wide as its sizeHint, and every item that is not a separator must give a non-null 16×16 icon
// pixmap.
TEST_F(LayoutTest, MenusOpenWideEnoughForTheirItems)
{
    for (const char* name : {"mnuFile", "mnuUtilities", "mnuOptions", "mnuHelp"}) {
        auto* menu = child<QMenu>(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr);
        menu->popup(m_main->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        EXPECT_TRUE(menu->isVisible()) << name;
        EXPECT_GE(menu->width(), menu->sizeHint().width()) << name;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << action->objectName().toStdString();
            }
        }
        // Unlike save(), this writes menu-<name>.png without creating the folder first.
        const QString folder = qEnvironmentVariable("QUORVIK_SCREENSHOTS");
        if (!folder.isEmpty()) {
            const QString file = QDir(folder).filePath(QStringLiteral("menu-%1.png").arg(QString::fromLatin1(name)));
            EXPECT_TRUE(menu->grab().save(file));
        }
        // Hidden before the next menu opens, so only one popup is shown at a time.
        menu->hide();
    }
}

} // namespace
} // namespace quorvik::test
