/*
 * Drives a report preview window by keyboard alone. It checks that Tab reaches every toolbar
 * command and the page box, and that Alt access keys and Enter or Space on a focused button run
 * the same commands as triggering their actions. The fixture adds 150 contacts, prints the contact
 * list through a ReportComponent, and waits until the first preview is idle and active with more
 * than one page. Every test starts from that window. button() maps an action name to the tool
 * button that shows it, and tabRound() records the focus chain the tests compare against.
 */
#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "platform/reportcomponent.h"
#include "platform/reportpageview.h"
#include "platform/reportpreview.h"
#include "previewtesting.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvik;
using namespace quorvik::test;

namespace {

// A preview of the contact list, shown and active, its pages laid out.
class PreviewKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
        // 150 rows make the contact list run past one page, which the assertion at the end of
        // SetUp needs and the page-box test relies on when it types page 2.
        for (int i = 0; i < 150; ++i)
            env.exec(QStringLiteral("INSERT INTO Phone (Name) VALUES ('Contact %1')").arg(i));
        report.setFileDialogs(&env.files);
        report.setReportFileName(env.services.file(QStringLiteral("contacts.rpt")));
        // Action 1 opens a preview; previews() must hold at least one window afterwards.
        report.setAction(1);
        ASSERT_FALSE(report.previews().isEmpty());
        preview = report.previews().constFirst();
        // Layout may still be running after the window opens, so events are pumped until the
        // preview is no longer busy, for at most 20 s, before pageCount() is read.
        ASSERT_TRUE(waitIdle(preview));
        // Access keys and keyboard focus act only on the active window, so the test waits until
        // activation is confirmed.
        preview->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
        ASSERT_GT(preview->pageCount(), 1);
    }

    // Looks the action up by object name, then the tool button whose default action it is. A
    // missing action or button records a failure and yields nullptr, so callers assert before use.
    QToolButton* button(const char* action) const
    {
        auto* a = preview->findChild<QAction*>(QString::fromLatin1(action));
        EXPECT_NE(a, nullptr) << action;
        for (QToolButton* b : preview->findChildren<QToolButton*>())
            if (b->defaultAction() == a)
                return b;
        ADD_FAILURE() << "no button for " << action;
        return nullptr;
    }

    // The widgets Tab reaches from the page view, once round.
    QList<QWidget*> tabRound() const
    {
        QList<QWidget*> reached;
        preview->pageView()->setFocus(Qt::TabFocusReason);
        // The 40 presses bound the walk if focus never returns. The loop stops when focus is lost,
        // comes back to the page view, or repeats a widget, so each widget is listed once.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || now == preview->pageView() || reached.contains(now))
                break;
            reached << now;
        }
        return reached;
    }

    // Members are built in declaration order, and report takes env's message boxes, its database
    // path and owner, so these two must stay above report.
    TestEnv env;
    QWidget owner;
    ReportComponent report{env.messages, env.databasePath(), &owner};
    ReportPreview* preview = nullptr;
};

// Alt and a letter; the button it names shows itself pressed for a moment, then runs.
void accessKey(QWidget* window, Qt::Key letter)
{
    QTest::keyClick(window, letter, Qt::AltModifier);
    // The 250 ms pause lets the pressed button finish its animation and run its command before the
    // test reads the result.
    QTest::qWait(250);
}

const char* const kCommands[] = {"actionPrint",    "actionSavePdf", "actionZoomIn", "actionZoomOut",
                                 "actionFitWidth", "actionFitPage", "actionClose"};

TEST_F(PreviewKeys, TabReachesEveryToolbarCommandAndThePageBox)
{
    const QList<QWidget*> reached = tabRound();
    for (const char* name : kCommands) {
        QToolButton* b = button(name);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(reached.contains(b)) << name;
        // Each shows its access key.
        EXPECT_TRUE(b->text().contains(QLatin1Char('&'))) << name << " " << b->text().toStdString();
    }
    EXPECT_TRUE(reached.contains(preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"))));
}

TEST_F(PreviewKeys, AccessKeysAndEnterRunTheViewCommands)
{
    ReportPageView* view = preview->pageView();
    // Triggering the action directly gives the reference result that the key paths must match.
    const auto run = [this](const char* action) {
        preview->findChild<QAction*>(QString::fromLatin1(action))->trigger();
        QCoreApplication::processEvents();
    };
    const qreal start = view->zoom();
    accessKey(preview, Qt::Key_I); // Zoom &In
    const qreal zoomedIn = view->zoom();
    EXPECT_GT(zoomedIn, start);
    accessKey(preview, Qt::Key_O); // Zoom &Out
    EXPECT_LT(view->zoom(), zoomedIn);

    // Each access key does what its command does.
    run("actionZoomIn");
    // Two zoom steps move the view off whole-page size, so Alt+A has to change the zoom for the
    // next check to pass.
    run("actionZoomIn");
    const qreal beforePage = view->zoom();
    accessKey(preview, Qt::Key_A); // Whole P&age
    const qreal wholePage = view->zoom();
    EXPECT_NE(wholePage, beforePage);
    run("actionZoomIn");
    // Zooming in once and then running Fit Page must land on the zoom Alt+A gave, showing that
    // both paths reach the same command.
    run("actionFitPage");
    EXPECT_DOUBLE_EQ(view->zoom(), wholePage);
    run("actionZoomIn");
    run("actionZoomIn");
    const qreal beforeWidth = view->zoom();
    accessKey(preview, Qt::Key_W); // Fit &Width
    const qreal fitWidth = view->zoom();
    EXPECT_NE(fitWidth, beforeWidth);
    run("actionZoomIn");
    run("actionFitWidth");
    EXPECT_DOUBLE_EQ(view->zoom(), fitWidth);

    // The same by Tab and Enter, and by Tab and Space.
    run("actionZoomIn");
    QToolButton* page = button("actionFitPage");
    page->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->zoom(), wholePage);
    run("actionZoomIn");
    QToolButton* width = button("actionFitWidth");
    width->setFocus(Qt::TabFocusReason);
    QTest::keyClick(width, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view->zoom(), fitWidth);

    // The page box by its access key, then a page typed.
    accessKey(preview, Qt::Key_G); // Pa&ge
    auto* number = preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"));
    // Alt+G moves focus to the page box rather than running a command.
    EXPECT_TRUE(number->hasFocus());
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("2"));
    QTest::keyClick(number, Qt::Key_Return);
    // Typing 2 gives currentPage() 1: the box counts pages from 1, the view from 0.
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_EQ(env.messages.count(), 0);
}

// A PDF saved with the keyboard alone: Alt+D, the file dialog, and the file written.
TEST_F(PreviewKeys, SavesAPdfByKeyboardAlone)
{
    const QString pdf = env.folder() + QStringLiteral("/contacts.pdf");
    // The fake file dialog answers with this path, so no real dialog opens.
    env.files.expect(pdf);
    accessKey(preview, Qt::Key_D); // Save as P&DF...
    ASSERT_TRUE(waitIdle(preview));
    ASSERT_EQ(env.files.requests.size(), 1);
    EXPECT_EQ(env.files.requests.constFirst().title, QStringLiteral("Save as PDF"));
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    written.close();

    // Again by Tab to the button and Enter.
    QFile::remove(pdf);
    env.files.expect(pdf);
    QToolButton* save = nullptr;
    const QList<QWidget*> reached = tabRound();
    for (QWidget* w : reached)
        if (w == button("actionSavePdf"))
            save = static_cast<QToolButton*>(w);
    ASSERT_NE(save, nullptr);
    save->setFocus(Qt::TabFocusReason);
    // Key_Enter is the keypad key; the earlier test used Return.
    QTest::keyClick(save, Qt::Key_Enter);
    ASSERT_TRUE(waitIdle(preview));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(PreviewKeys, AltCClosesThePreview)
{
    // QPointer turns null if the preview is deleted, so the check holds whether Close hides the
    // window or deletes it.
    QPointer<ReportPreview> alive(preview);
    accessKey(preview, Qt::Key_C);
    // Delivers pending deleteLater requests so a deleted preview is actually gone before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

} // namespace
