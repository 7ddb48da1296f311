/*
 * Tests the about box and the update window by opening each one through the test environment's
 * window registry and driving its buttons and keys. The fixture points native user-scope QSettings
 * at a temporary folder, so each test starts with no stored update address and leaves nothing
 * behind. show opens a window by name and waits until it is exposed. click presses a named button
 * and then runs deferred deletions, so a QPointer to a window that closed itself reads null.
 * Addresses handed to the desktop are recorded in env.shell.openedUrls, and message boxes are
 * recorded in env.messages.
 */
#include "app/windowfactories.h"
#include "main/about/aboutwindows.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// The program's settings in a folder of the test's own.
class AboutTest : public ::testing::Test
{
protected:
    AboutTest()
    {
        // This must run before any QSettings object is built in a test, because the path applies
        // only to objects created afterwards. settingsDir already exists here, since members are
        // constructed before the constructor body runs.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        env.windows.registerFactory(QStringLiteral("frmAbout"), makeAboutBox);
        env.windows.registerFactory(QStringLiteral("frmUpdate"), makeUpdateWindow);
    }
    QWidget* show(const char* name)
    {
        QWidget* window = env.windows.show(QLatin1String(name));
        EXPECT_NE(window, nullptr);
        // QTest key and mouse events only reach a window once it is exposed, so each test waits
        // for that before touching it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    static void click(QWidget* window, const char* name)
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        // Inside a void helper, ASSERT_NE ends only the helper, not the test. The streamed name
        // tells which button was missing.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        // A window that closes itself is deleted later, so the DeferredDelete events are
        // dispatched here to let the caller's QPointer turn null before it checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void setAddress(const QString& address)
    {
        // These are the organisation and application names the tests read back, so a value written
        // here is what the update window finds when it opens.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvik"),
                           QStringLiteral("Quorvik"));
        settings.setValue(QStringLiteral("Update/PageAddress"), address);
    }

    QTemporaryDir settingsDir;
    TestEnv env;
};

} // namespace

TEST_F(AboutTest, AboutBoxShowsNameAndVersionAndOkCloses)
{
    QPointer<QWidget> about = show("frmAbout");
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About"));
    auto* name = about->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Quorvik"));
    EXPECT_EQ(name->font().pointSize(), 12);
    EXPECT_EQ(name->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(about->findChild<QLabel*>(QStringLiteral("Label2"))->text(), QStringLiteral("Version: 2.0"));
    // The test only requires that Label5 carries some text; its wording is not fixed.
    EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("Label5"))->text().isEmpty());
    click(about, "cmdExit");
    EXPECT_TRUE(about.isNull());
}

TEST_F(AboutTest, CheckNowOpensTheDefaultPageKeptInTheSettingsAndCloses)
{
    QPointer<QWidget> update = show("frmUpdate");
    click(update, "cmdCheck");
    ASSERT_EQ(env.shell.openedUrls.size(), 1);
    // The fresh settings folder holds nothing, so the window falls back to kDefaultUpdatePage.
    EXPECT_EQ(env.shell.openedUrls[0], QUrl(QString::fromLatin1(kDefaultUpdatePage)));
    EXPECT_TRUE(update.isNull());
    EXPECT_EQ(env.messages.count(), 0);

    // The default is now in the settings file, where it can be seen and changed.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvik"),
                       QStringLiteral("Quorvik"));
    EXPECT_EQ(settings.value(QStringLiteral("Update/PageAddress")).toString(), QString::fromLatin1(kDefaultUpdatePage));
}

TEST_F(AboutTest, ChangedAddressIsOpened)
{
    // The query part must survive, because the stored address is handed on unchanged.
    setAddress(QStringLiteral("http://updates.example.org/quorvik?from=2.0"));
    QPointer<QWidget> update = show("frmUpdate");
    click(update, "cmdCheck");
    ASSERT_EQ(env.shell.openedUrls.size(), 1);
    EXPECT_EQ(env.shell.openedUrls[0], QUrl(QStringLiteral("http://updates.example.org/quorvik?from=2.0")));
}

TEST_F(AboutTest, AddressThatCannotBeHandedOffWarnsAndTheWindowStays)
{
    struct Case
    {
        QString address;
        bool desktopTakesIt;
        int handedOff;
    };
    // The first row is a web address that the fake desktop refuses, so it is handed off once and
    // still warns. The fake desktop would take the other rows, but they are never passed on at
    // all.
    const Case cases[] = {
        {QString::fromLatin1(kDefaultUpdatePage), false, 1}, // nothing took it
        {QStringLiteral("file:///etc/passwd"), true, 0},     // never opened: not a web page
        {QStringLiteral("ftp://example.org/update"), true, 0},
        {QStringLiteral("javascript:alert(1)"), true, 0},
        {QString(), true, 0},
    };
    for (const Case& c : cases) {
        setAddress(c.address);
        // urlResult is the answer the fake shell gives when it is asked to open an address.
        env.shell.urlResult = c.desktopTakesIt;
        // The list is cleared per case so that the count below covers this case alone.
        env.shell.openedUrls.clear();
        QPointer<QWidget> update = show("frmUpdate");
        // This is set up before the click because the warning appears during it.
        env.messages.expectOk();
        click(update, "cmdCheck");
        EXPECT_EQ(env.shell.openedUrls.size(), c.handedOff) << c.address.toStdString();
        ASSERT_EQ(env.messages.count(), 1) << c.address.toStdString();
        EXPECT_EQ(env.messages.last().text, QStringLiteral("There is a problem connecting to the Internet.\n"
                                                           "This feature may not work if you are using a browser \n"
                                                           "other than Microsoft Internet Explorer."));
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Connection Problem"));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        // A failed check keeps the window open, so Cancel is still there to close it.
        EXPECT_FALSE(update.isNull());
        click(update, "cmdCancel");
        EXPECT_TRUE(update.isNull());
        // The messages are cleared so that the next case again expects exactly one.
        env.messages.clear();
    }
}

TEST_F(AboutTest, CloseBoxDoesWhatOkAndCancelDo)
{
    for (const char* name : {"frmAbout", "frmUpdate"}) {
        QPointer<QWidget> window = show(name);
        // close() acts like the title bar's close box: each window is deleted, and closing the
        // update window never counts as Check Now.
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << name;
    }
    EXPECT_TRUE(env.shell.openedUrls.isEmpty());
}

TEST_F(AboutTest, KeyboardClosesAndChecks)
{
    QPointer<QWidget> about = show("frmAbout");
    QTest::keyClick(about, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());

    QPointer<QWidget> update = show("frmUpdate");
    // Escape cancels the update window without opening any address.
    QTest::keyClick(update, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(update.isNull());
    EXPECT_TRUE(env.shell.openedUrls.isEmpty());

    update = show("frmUpdate");
    QTest::keyClick(update, Qt::Key_Return); // Check Now has the focus
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(env.shell.openedUrls.size(), 1);
    EXPECT_TRUE(update.isNull());
}
