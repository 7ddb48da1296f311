/*
 * Implements the scripted message and file-dialog services: each call records what was asked, then
 * takes the next queued answer from the front, failing the test through gtest when the queue is
 * empty.
 */
#include "scriptedmessages.h"

#include <gtest/gtest.h>

namespace quorvik::test {

MsgAnswer ScriptedMessages::show(QWidget*, MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons)
{
    // The recorded title is the one the user sees, so an empty title becomes programTitle().
    m_shown.append({icon, title.isEmpty() ? programTitle() : title, text, buttons});
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected message box: " << text.toStdString();
        // The fallback is the declining button the box actually has.
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    const MsgAnswer answer = m_answers.front();
    m_answers.pop_front();
    // A YesNo box accepts only a non-Ok answer; any other box accepts only Ok.
    const bool fits = buttons == MsgButtons::YesNo ? (answer != MsgAnswer::Ok) : (answer == MsgAnswer::Ok);
    EXPECT_TRUE(fits) << "The queued answer does not fit the buttons of: " << text.toStdString();
    return answer;
}

QString ScriptedFileDialogs::next()
{
    if (m_paths.empty()) {
        ADD_FAILURE() << "Unexpected file dialog";
        return {};
    }
    QString path = m_paths.front();
    m_paths.pop_front();
    return path;
}

QString ScriptedFileDialogs::openFile(QWidget*, const FileDialogRequest& request)
{
    // Recorded before the queue is checked, so an unexpected dialog still appears in requests.
    requests << request;
    return next();
}

QString ScriptedFileDialogs::saveFile(QWidget*, const FileDialogRequest& request)
{
    requests << request;
    return next();
}

} // namespace quorvik::test
