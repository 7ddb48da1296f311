/*
 * Drives the program's message boxes and file dialogs through their real Qt widgets and checks
 * what a user would see and what the services return. The services block in the dialog's own event
 * loop, so each case first schedules whenModal with a callback that inspects the dialog and
 * answers it, then makes the blocking call. Table-driven cases (BoxCase, FileCase) pair each
 * request with the expected look, the button to press and the expected result. ScriptedMessages is
 * checked on its own: it records each box and answers from answers queued beforehand, reporting a
 * test failure when none fits.
 */
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "scriptedmessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace quorvik::test {
namespace {

// Calls act with the modal dialog as soon as the dialog about to be shown is up.
// A dialog that the act leaves open (a failed assertion) is rejected after a while, so a failing test
// ends instead of waiting forever; a slow machine gets ten seconds for the dialog to appear.
void whenModal(std::function<void(QWidget*)> act, int triesLeft = 2000)
{
    // Each try arms a fresh 5 ms timer rather than looping, so the event loop of the dialog being
    // opened keeps running between tries and the dialog can appear.
    QTimer::singleShot(5, [act, triesLeft] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            act(modal);
            // The watchdog timer has the modal widget as its context, so it never fires if that
            // widget is destroyed first; otherwise a dialog still visible after 10 s is rejected
            // and the blocked service call returns.
            QTimer::singleShot(10000, modal, [modal] {
                if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) {
                    ADD_FAILURE() << "A dialog was left open";
                    dialog->reject();
                }
            });
        } else if (triesLeft > 0)
            whenModal(act, triesLeft - 1);
        else
            ADD_FAILURE() << "No modal dialog appeared";
    });
}

// One message-box case: the request handed to the service, what the box must show, the button the
// test presses and the answer the service must return.
struct BoxCase
{
    MsgIcon icon;
    MsgButtons buttons;
    // An empty title makes the box show the program's name instead, as the cases with {} and
    // shownTitle "Quorvik" expect.
    QString title;
    QMessageBox::Icon shownIcon;
    QString shownTitle;
    QMessageBox::StandardButton press; // NoButton: Esc
    MsgAnswer answer;
};

TEST(QtMessages, BoxesFollowTheProgramsForm)
{
    // Holds markup and a newline, so the exact text match together with Qt::PlainText shows the
    // tags reach the box as written and are not rendered.
    const QString text = QStringLiteral("First line of <b>Joe's</b> note.\nSecond line.");
    // The last case presses Esc on a Yes/No box and expects MsgAnswer::No, so escaping counts as
    // declining.
    const QList<BoxCase> cases = {
        {MsgIcon::Warning,
         MsgButtons::Ok,
         {},
         QMessageBox::Warning,
         QStringLiteral("Quorvik"),
         QMessageBox::Ok,
         MsgAnswer::Ok},
        {MsgIcon::Information, MsgButtons::Ok, QStringLiteral("Information Saved"), QMessageBox::Information,
         QStringLiteral("Information Saved"), QMessageBox::Ok, MsgAnswer::Ok},
        {MsgIcon::Stop,
         MsgButtons::Ok,
         {},
         QMessageBox::Critical,
         QStringLiteral("Quorvik"),
         QMessageBox::Ok,
         MsgAnswer::Ok},
        {MsgIcon::None,
         MsgButtons::Ok,
         {},
         QMessageBox::NoIcon,
         QStringLiteral("Quorvik"),
         QMessageBox::Ok,
         MsgAnswer::Ok},
        {MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Delete Information"), QMessageBox::Question,
         QStringLiteral("Delete Information"), QMessageBox::Yes, MsgAnswer::Yes},
        {MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Delete Information"), QMessageBox::Question,
         QStringLiteral("Delete Information"), QMessageBox::No, MsgAnswer::No},
        {MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Close Program"), QMessageBox::Question,
         QStringLiteral("Close Program"), QMessageBox::NoButton, MsgAnswer::No},
    };
    QtMessageService service;
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.shownTitle.toStdString() + " " + std::to_string(int(c.icon)));
        bool seen = false;
        // Scheduled before show() because show() does not return until a button is pressed; c and
        // seen are captured by reference and outlive the callback, which runs inside show().
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // An ASSERT here returns from the callback only; seen then stays false, so the check
            // after show() fails as well, and the watchdog rejects the box left open.
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), c.shownTitle);
            EXPECT_EQ(box->icon(), c.shownIcon);
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            const auto expected = c.buttons == MsgButtons::YesNo
                                      ? QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No)
                                      : QMessageBox::StandardButtons(QMessageBox::Ok);
            EXPECT_EQ(box->standardButtons(), expected);
            if (c.buttons == MsgButtons::YesNo) {
                // With Yes/No the default must be Yes, so Enter answers Yes.
                EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
            }
            if (c.press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        // Returns once the callback has pressed a button; the returned answer must match the case.
        EXPECT_EQ(service.show(nullptr, c.icon, text, c.title, c.buttons), c.answer);
        EXPECT_TRUE(seen);
    }
}

// Answers are queued before the boxes appear, one per box in order: No answers the question, Ok
// answers the warning, and nothing is left afterwards.
TEST(ScriptedMessages, RecordsAndAnswersFromTheQueue)
{
    ScriptedMessages messages;
    messages.expectNo();
    messages.expectOk();
    EXPECT_FALSE(messages.askYesNo(nullptr, QStringLiteral("Sure?"), QStringLiteral("Delete Information")));
    // The expected text "a\nb" shows messageLines joins its parts with a newline.
    messages.warning(nullptr, messageLines({QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.shown().at(0).icon, MsgIcon::Question);
    EXPECT_EQ(messages.shown().at(0).buttons, MsgButtons::YesNo);
    // A warning given no title is shown under the program's name.
    EXPECT_EQ(messages.last().title, QStringLiteral("Quorvik"));
    EXPECT_EQ(messages.last().text, QStringLiteral("a\nb"));
    EXPECT_TRUE(messages.allAnswered());
}

TEST(ScriptedMessages, AnUnexpectedOrMismatchedBoxFailsTheTest)
{
    ScriptedMessages messages;
    // EXPECT_NONFATAL_FAILURE passes only if the call reports a failure containing this text, so
    // the check proves an unqueued box is reported.
    EXPECT_NONFATAL_FAILURE(messages.information(nullptr, QStringLiteral("Surprise")), "Unexpected message box");
    messages.expectOk();
    // A queued Ok answer cannot serve a Yes/No question, which is reported as a mismatch.
    EXPECT_NONFATAL_FAILURE(messages.askYesNo(nullptr, QStringLiteral("Sure?")), "does not fit");
}

struct FileCase
{
    bool save;
    // Its fifth field decides the open mode in the cases: true expects ExistingFile, false
    // AnyFile; askBeforeReplacing is its last.
    FileDialogRequest request;
    QString answer; // empty: cancel
    QFileDialog::FileMode mode;
    bool replaces = false; // the answer is a file that exists: the dialog asks before replacing it
};

TEST(QtFileDialogs, DialogsCarryTheRequest)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString existing = folder + QStringLiteral("/trelby.mdb");
    // Creates the file empty so the cases that answer with it meet a file that exists.
    QFile(existing).open(QIODevice::WriteOnly);
    const QString filter = QStringLiteral("Database Files (*.mdb);;All files (*)");
    const QList<FileCase> cases = {
        {false,
         {QStringLiteral("Restore Backup Database"), filter, folder, {}, true, true},
         existing,
         QFileDialog::ExistingFile},
        {false,
         {QStringLiteral("Select Picture"), QStringLiteral("All Files (*)"), folder, {}, false, true},
         folder + QStringLiteral("/new.png"),
         QFileDialog::AnyFile},
        {true,
         {QStringLiteral("Save Database Backup"), filter, folder, QStringLiteral("trelby"), false, true},
         existing,
         QFileDialog::AnyFile,
         true},
        {true, {QStringLiteral("Save as PDF"), filter, folder, {}, false, false}, existing, QFileDialog::AnyFile},
        {true,
         {QStringLiteral("Save as PDF"), QStringLiteral("PDF files (*.pdf)"), folder, {}, false, false},
         folder + QStringLiteral("/out.pdf"),
         QFileDialog::AnyFile},
        {false,
         {QStringLiteral("Restore Backup Database"), filter, folder, {}, true, true},
         {},
         QFileDialog::ExistingFile},
        {true, {QStringLiteral("Save Database Backup"), filter, folder, {}, false, true}, {}, QFileDialog::AnyFile},
    };
    QtFileDialogService service;
    for (const FileCase& c : cases) {
        // The trace names the dialog and the answer, or "cancel", to tell the seven cases apart.
        SCOPED_TRACE(c.request.title.toStdString() + (c.answer.isEmpty() ? " cancel" : " " + c.answer.toStdString()));
        bool asked = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), c.request.title);
            EXPECT_EQ(dialog->nameFilters(), c.request.filter.split(QStringLiteral(";;")));
            // Compared as canonical paths so two spellings of one folder, such as one through a
            // symbolic link, still match.
            EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder).canonicalPath());
            EXPECT_EQ(dialog->acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->fileMode(), c.mode);
            if (c.save) {
                // Only save dialogs are checked, since the overwrite question belongs to saving.
                EXPECT_EQ(dialog->testOption(QFileDialog::DontConfirmOverwrite), !c.request.askBeforeReplacing);
            }
            // An empty answer cancels; the service must then return an empty string.
            if (c.answer.isEmpty()) {
                dialog->reject();
                return;
            }
            if (c.replaces) {
                // Armed before accept, so it is already polling when the overwrite question opens
                // inside accept; it answers Yes so the save goes through.
                whenModal([&asked](QWidget* question) {
                    auto* box = qobject_cast<QMessageBox*>(question);
                    ASSERT_NE(box, nullptr);
                    asked = true;
                    EXPECT_TRUE(box->text().contains(QLatin1String("trelby.mdb")));
                    box->button(QMessageBox::Yes)->click();
                });
            }
            // A dialog leaves its name box alone while the box has the focus (the user may be typing there),
            // and the focus comes when the window system activates it: take it away first.
            if (QWidget* focused = dialog->focusWidget())
                focused->clearFocus();
            dialog->selectFile(c.answer);
            // A direct call makes any overwrite question open within this call, where the nested
            // whenModal answers it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        });
        const QString chosen = c.save ? service.saveFile(nullptr, c.request) : service.openFile(nullptr, c.request);
        if (c.answer.isEmpty())
            EXPECT_TRUE(chosen.isEmpty());
        else
            EXPECT_EQ(QFileInfo(chosen).fileName(), QFileInfo(c.answer).fileName());
        // The question must appear exactly for the cases that replace an existing file.
        EXPECT_EQ(asked, c.replaces);
    }
}

} // namespace
} // namespace quorvik::test
