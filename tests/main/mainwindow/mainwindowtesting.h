/*
 * Shared setup for the main window tests. MainWindowFixture registers the program's windows at
 * construction; a test then seeds rows with insert, booking or contact and calls openMain, which
 * shows "frmMain" through the registry. The lookup helpers all search below m_main, so they find
 * nothing until openMain has run. StandInWindow and standIn let a test register small windows that
 * record their shows and closes in the shared WindowLog. Sorting runs off the window's thread, so
 * sortBy polls the grid until the sort has finished.
 */
#pragma once

#include "app/services.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "data/database.h"
#include "data/datalist.h"
#include "data/datasource.h"
#include "data/datebox.h"
#include "data/flexgrid.h"
#include "main/mainwindow/mainwindow.h"
#include "testenv.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace quorvik::test {

// What the small stand-in windows of these tests saw: "close <name>", "show <name>", and whether the main
// window's data sources were open when each showed.
struct WindowLog
{
    // Entries are kept in the order they happen, for example "show X" followed later by "close X".
    QStringList events;
    // Keyed by window name, so a second show of the same window overwrites the first entry.
    QMap<QString, bool> mainSourcesOpenAtShow;
};

// A small window standing in for a window of the program in the shutdown tests: optionally a data source
// (opened on its table), a closing handler, and a close box that refuses.
class StandInWindow final : public QWidget
{
public:
    struct Options
    {
        QString source; // data source name, "" for none
        QString table;
        bool refuseClose = false;
        std::function<void()> onClose; // runs in the closing handler
    };

    // A DataSource is made only when Options names one. It is parented to the window, so it goes
    // away with the window, and it is opened right away on Options.table.
    StandInWindow(Services& services, const QString& name, Options options, WindowLog& log)
        : m_services(services), m_name(name), m_options(std::move(options)), m_log(log)
    {
        setObjectName(name);
        if (!m_options.source.isEmpty()) {
            m_data = new DataSource(services.database, m_options.table, this);
            // The object name lets tests find this source by name among the window's children.
            m_data->setObjectName(m_options.source);
            m_data->open();
        }
    }

    DataSource* data() const { return m_data; }

protected:
    // The event is logged first. Then every DataSource child of frmMain is checked, and open is
    // true if any one of them is open. If frmMain is not registered as open, open stays false.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        m_log.events << QStringLiteral("show ") + m_name;
        bool open = false;
        if (QWidget* main = m_services.windows.find(QStringLiteral("frmMain")))
            for (const DataSource* source : main->findChildren<DataSource*>())
                open = open || source->isOpen();
        m_log.mainSourcesOpenAtShow.insert(m_name, open);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // The close is logged before onClose runs, so anything onClose logs appears after this
        // entry.
        m_log.events << QStringLiteral("close ") + m_name;
        if (m_options.onClose)
            m_options.onClose();
        // Ignoring the event keeps the window open, which lets a test see a refused close.
        if (m_options.refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    Services& m_services;
    QString m_name;
    Options m_options;
    WindowLog& m_log;
    DataSource* m_data = nullptr;
};

inline void processDeletes()
{
    // Delivers any pending deferred deletes at once, so objects queued with deleteLater are
    // destroyed without waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the main window through the registry over a test program folder.
class MainWindowFixture : public ::testing::Test
{
protected:
    // Runs before SetUp, so a derived SetUp can already call openMain.
    MainWindowFixture() { registerWindows(env.services); }

    // If the registry gives back something that is not a MainWindow, this records a non-fatal
    // failure and both m_main and the return value are null.
    MainWindow* openMain()
    {
        auto* main = qobject_cast<MainWindow*>(env.windows.show(QStringLiteral("frmMain")));
        EXPECT_NE(main, nullptr);
        m_main = main;
        return main;
    }

    void standIn(const QString& name, const QString& source = {}, const QString& table = {}, bool refuseClose = false,
                 std::function<void()> onClose = {})
    {
        StandInWindow::Options options;
        options.source = source;
        options.table = table;
        options.refuseClose = refuseClose;
        options.onClose = std::move(onClose);
        // The options are captured by copy, and the log through this. Each show of the name builds
        // a new StandInWindow that writes to the fixture's log.
        env.windows.registerFactory(name, [this, name, options](Services& services) -> QWidget* {
            return new StandInWindow(services, name, options, log);
        });
    }

    template <typename T> T* child(const QString& name) const
    {
        // Returns null, with a failure that names the object, when nothing matches or openMain has
        // not run, so callers must check the result.
        T* found = m_main ? m_main->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QString text(const QString& label) const
    {
        auto* l = child<QLabel>(label);
        return l ? l->text() : QString();
    }
    void click(const QString& button) const
    {
        if (auto* b = child<QPushButton>(button))
            b->click();
    }
    // A sort button: the order shows once the sort, which runs off the window's thread, is done.
    void sortBy(const QString& button) const
    {
        click(button);
        finishSort();
    }
    void finishSort() const
    {
        FlexGrid* g = grid();
        QElapsedTimer waited;
        waited.start();
        // Polls every 2 ms for at most 60 s. qWait processes events, which lets the sort's
        // completion reach the grid.
        while (g && g->isSorting() && waited.elapsed() < 60000)
            QTest::qWait(2);
        EXPECT_FALSE(g && g->isSorting());
    }
    void trigger(const QString& menuItem) const
    {
        if (auto* a = child<QAction>(menuItem))
            a->trigger();
    }
    void clickToolbar(int position) const
    {
        auto* toolbar = child<QToolBar>(QStringLiteral("Toolbar1"));
        QAction* action = m_main->toolbarButton(position);
        // An ASSERT here returns only from this helper, not from the calling test.
        ASSERT_NE(action, nullptr);
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    DataSource* bookings() const { return child<DataSource>(QStringLiteral("DatBookings")); }
    DataSource* contacts() const { return child<DataSource>(QStringLiteral("DatContacts")); }
    FlexGrid* grid() const { return child<FlexGrid>(QStringLiteral("MSFlexGrid1")); }

    // Rows for fixtures, written before the main window opens.
    qint64 insert(const QString& table, const QMap<QString, QString>& fields)
    {
        QStringList names;
        QStringList marks;
        // Column names come from the map keys in QMap's sorted order. The values loop below
        // iterates in that same order, so each positional ? lines up with its column.
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            names << Database::quoted(it.key());
            marks << QStringLiteral("?");
        }
        QSqlQuery q(env.database.connection());
        q.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(Database::quoted(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QString& value : fields)
            q.addBindValue(value);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // The last insert id is the new row's rowid. It is read even when exec failed.
        return q.lastInsertId().toLongLong();
    }
    qint64 booking(const QString& date, const QString& lake, const QString& name, const QString& email = {})
    {
        return insert(QStringLiteral("Booking"), {{QStringLiteral("Date"), date},
                                                  {QStringLiteral("Lake"), lake},
                                                  {QStringLiteral("Name"), name},
                                                  {QStringLiteral("Email"), email}});
    }
    qint64 contact(const QString& name, const QString& email = {})
    {
        return insert(QStringLiteral("Phone"), {{QStringLiteral("Name"), name}, {QStringLiteral("Email"), email}});
    }

    // The texts of one grid column, top to bottom.
    QStringList gridColumn(int col) const
    {
        QStringList texts;
        FlexGrid* g = grid();
        for (int row = 1; row < g->rows(); ++row)
            texts << g->textMatrix(row, col);
        return texts;
    }

    WindowLog log; // outlives the windows, which env unloads
    TestEnv env;
    MainWindow* m_main = nullptr;
};

} // namespace quorvik::test
