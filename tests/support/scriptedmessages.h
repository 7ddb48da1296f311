#pragma once

#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/pictureprinter.h"
#include "platform/shell.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QUrl>

#include <deque>

namespace quorvik::test {

struct ShownBox
{
    MsgIcon icon;
    QString title; // as shown: an empty title shows "Quorvik"
    QString text;
    MsgButtons buttons;
};

// Records every message box and answers from a queue. A box the test did not expect (no answer
// queued) fails the test and is answered Ok or No.
class ScriptedMessages final : public MessageService
{
public:
    MsgAnswer show(QWidget* parent, MsgIcon icon, const QString& text, const QString& title,
                   MsgButtons buttons) override;

    // Queues the answer to the next box.
    void expect(MsgAnswer answer) { m_answers.push_back(answer); }
    void expectOk(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            expect(MsgAnswer::Ok);
    }
    void expectYes() { expect(MsgAnswer::Yes); }
    void expectNo() { expect(MsgAnswer::No); }

    const QList<ShownBox>& shown() const { return m_shown; }
    const ShownBox& last() const { return m_shown.constLast(); }
    int count() const { return static_cast<int>(m_shown.size()); }
    bool allAnswered() const { return m_answers.empty(); }
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

private:
    std::deque<MsgAnswer> m_answers;
    QList<ShownBox> m_shown;
};

// Answers file dialogs from a queue of paths ("" is a cancel); an unexpected dialog fails the test.
class ScriptedFileDialogs final : public FileDialogService
{
public:
    QString openFile(QWidget* parent, const FileDialogRequest& request) override;
    QString saveFile(QWidget* parent, const FileDialogRequest& request) override;
    void expect(const QString& path) { m_paths.push_back(path); }
    QList<FileDialogRequest> requests;

private:
    QString next();
    std::deque<QString> m_paths;
};

// Records hand-offs to the desktop and answers them.
class ScriptedShell final : public Shell
{
public:
    bool openUrl(const QUrl& url) override
    {
        openedUrls << url;
        return urlResult;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started << (QStringList{program} + arguments);
        return startResult;
    }
    QString findProgram(const QString& name) override
    {
        return availablePrograms.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }

    QList<QUrl> openedUrls;
    QList<QStringList> started;
    QStringList availablePrograms;
    bool urlResult = true;
    bool startResult = true;
};

// Records pictures sent to the printer and answers as a printer that works, or as none.
class ScriptedPrinter final : public PicturePrinter
{
public:
    struct Job
    {
        QImage picture;
        QRect twips;
    };
    bool print(const QImage& picture, int left, int top, int width, int height) override
    {
        if (!works)
            return false;
        jobs.append({picture, QRect(left, top, width, height)});
        return true;
    }
    int resolution() override { return works ? dotsPerInch : 0; }
    QList<Job> jobs;
    bool works = true;
    int dotsPerInch = 600;
};

} // namespace quorvik::test
