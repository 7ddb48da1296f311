/*
 * Checks the help feature end to end: the shipped help file, HelpDialog that opens it at a topic
 * or at its contents, the HelpWindow it shows and the F1 handler installed for the application.
 * Each test hands a help file path to setHelpFile before showTopic or showContents; installHelp
 * supplies the shipped one, while later tests write their own. Failures reach the user as warnings
 * through env.messages, which records each box and needs expectOk queued before a box appears. The
 * later sections feed files that reference devices, FIFOs, links out of the folder or remote
 * pictures, or nest deeply, and check such content is refused or bounded.
 */
#include "data/shippedfiles.h"
#include "platform/helpdialog.h"
#include "platform/helpfile.h"
#include "platform/helpwindow.h"
#include "platform/programfolder.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvik::test {
namespace {

// Uses EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that returns
// a value; a failure is recorded and the path still returned.
QString installHelp(TestEnv& env)
{
    QString error;
    EXPECT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    return env.services.file(QString::fromLatin1(kHelpFileName));
}

// When opening fails the failure is recorded and an empty string is returned, so the caller's
// content check fails too.
QString readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// One shipped topic: its number, the heading its page must start with, and a text from the
// matching window.
struct TopicCase
{
    int topic;
    const char* heading;
    const char* mentions; // a text of that window that its help explains
};

class HelpTopic : public ::testing::TestWithParam<TopicCase>
{
};

TEST_P(HelpTopic, OpensAtItsAnchor)
{
    TestEnv env;
    const QString path = installHelp(env);
    const TopicCase& c = GetParam();
    // The raw file must hold a named anchor for the topic, such as <a name="10"></a> for topic 10.
    EXPECT_TRUE(readAll(path).contains(QStringLiteral("<a name=\"%1\"></a>").arg(c.topic)));

    HelpDialog help(env.messages);
    help.setHelpFile(path);
    ASSERT_TRUE(help.showTopic(c.topic));
    EXPECT_EQ(help.helpContext(), c.topic);
    EXPECT_EQ(help.helpCommand(), 1);
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvik Help"));
    // Topics are tracked as strings, so topic 400 is "400".
    EXPECT_EQ(window->currentTopic(), QString::number(c.topic));
    const QString text = window->browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.heading))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.mentions))) << c.mentions;
    // The contents page would hold this phrase; its absence shows the window displays the topic
    // page alone.
    EXPECT_FALSE(text.contains(QLatin1String("Choose a topic"))) << "the topic shows alone, not the contents";
    EXPECT_EQ(env.messages.count(), 0);
}

// Each instance is named by its topic number, e.g. HelpTopic/OpensAtItsAnchor/2200.
INSTANTIATE_TEST_SUITE_P(
    Shipped, HelpTopic,
    ::testing::Values(TopicCase{10, "The Main Window", "Do you want to backup the Database ?"},
                      TopicCase{400, "Adding or Editing a Booking",
                                "Please enter a client name or press Cancel to exit."},
                      TopicCase{1200, "Backing Up, Restoring and Repairing", "Backup has been saved."},
                      TopicCase{2200, "The Fishing Log", "Please enter a Subject for this page."},
                      TopicCase{2300, "Trip Pictures", "Please select a Picture"},
                      TopicCase{2600, "Rods and Reels", "Are you sure you want to delete this Rod and Reel?"},
                      TopicCase{2700, "Boat and Motor", "This is the first boat record."},
                      TopicCase{2800, "Other Equipment", "Are you sure you want to delete this item?"},
                      TopicCase{3000, "Fishing Patterns", "Please enter a Lake or click Cancel."},
                      TopicCase{3200, "Searching the Bookings", "Lakes or Rivers"},
                      TopicCase{3300, "The Invoice", "Changes have been Saved."},
                      TopicCase{3400, "Database Setup", "Please enter the name of your Guide Service."}),
    [](const auto& info) { return std::to_string(info.param.topic); });

TEST(Help, ContentsLinkEveryTopicAndLinksAreFollowed)
{
    TestEnv env;
    const QString path = installHelp(env);
    QString error;
    const auto file = HelpFile::load(path, &error);
    ASSERT_TRUE(file) << error.toStdString();
    // The contents page must link to each of the twelve shipped topics by href="#topic".
    const QString contents = file->topicPage(HelpFile::contentsTopic());
    for (const int topic : {10, 400, 1200, 2200, 2300, 2600, 2700, 2800, 3000, 3200, 3300, 3400})
        EXPECT_TRUE(contents.contains(QStringLiteral("href=\"#%1\"").arg(topic))) << topic;

    HelpDialog help(env.messages);
    help.setHelpFile(path);
    ASSERT_TRUE(help.showContents());
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentTopic(), HelpFile::contentsTopic());
    EXPECT_TRUE(window->browser()->toPlainText().startsWith(QLatin1String("Quorvik Help")));

    // Emitting anchorClicked stands in for the user clicking a link in the browser.
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("#3300")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("3300"));
    // A link off the help file is ignored, even though its fragment names a real topic, and the
    // topic stays at 3300.
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("https://example.com/#10")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("3300")) << "only links between topics are followed";
    // Back and Forward are found by object name, so renaming those actions breaks this test.
    window->findChild<QAction*>(QStringLiteral("actionBack"))->trigger();
    EXPECT_EQ(window->currentTopic(), HelpFile::contentsTopic());
    window->findChild<QAction*>(QStringLiteral("actionForward"))->trigger();
    EXPECT_EQ(window->currentTopic(), QStringLiteral("3300"));

    // One help window: a later topic opens in the same one.
    ASSERT_TRUE(help.showTopic(400));
    EXPECT_EQ(help.window(), window);
    EXPECT_EQ(window->currentTopic(), QStringLiteral("400"));

    // A closed help window opens anew.
    window->close();
    // The window is expected to be deleted after closing; flushing deferred deletes here makes
    // that happen before help.window() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(help.window(), nullptr);
    ASSERT_TRUE(help.showTopic(10));
    EXPECT_EQ(help.window()->currentTopic(), QStringLiteral("10"));
}

// Each case must produce exactly one warning naming the file and the reason, and no window.
TEST(Help, UnknownTopicAndMissingFileWarn)
{
    TestEnv env;
    const QString path = installHelp(env);
    const QString missing = env.folder() + QStringLiteral("/gone.hlp");
    const QString empty = env.folder() + QStringLiteral("/empty.hlp");
    // Creates a file with no content for the "holds no help topics" case.
    QFile(empty).open(QIODevice::WriteOnly);
    struct Case
    {
        QString file;
        int topic;
        QString why;
    };
    const QList<Case> cases = {
        {path, 999, QStringLiteral("has no topic 999")},
        {missing, 10, QStringLiteral("was not found")},
        {empty, 10, QStringLiteral("holds no help topics")},
        {QString(), 10, QStringLiteral("was not found")},
    };
    // The caller is shown and passed to showTopic, so the check on isEnabled shows the warning
    // does not leave it disabled.
    QWidget caller;
    caller.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        HelpDialog help(env.messages);
        help.setHelpFile(c.file);
        // Queued before the call, since the warning is answered from the queue while showTopic
        // runs.
        env.messages.expectOk();
        EXPECT_FALSE(help.showTopic(c.topic, &caller));
        ASSERT_EQ(env.messages.count(), 1);
        const ShownBox& box = env.messages.last();
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Quorvik Help"));
        EXPECT_TRUE(box.text.startsWith(QLatin1String("Help cannot be shown.\n")));
        EXPECT_TRUE(box.text.contains(c.why)) << box.text.toStdString();
        if (!c.file.isEmpty()) {
            // The path is expected in native separators; the case with no path has none to show.
            EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(c.file))) << box.text.toStdString();
        }
        EXPECT_EQ(help.window(), nullptr);
        EXPECT_TRUE(caller.isEnabled());
        // Clears the recorded boxes so the next case's count starts at zero.
        env.messages.clear();
    }
}

TEST(Help, F1OpensTheContentsFromAnyWindow)
{
    TestEnv env;
    HelpDialog help(env.messages);
    help.setHelpFile(installHelp(env));
    // The F1 handler is installed for the whole application, so a key pressed in any window
    // reaches it.
    installF1Help(&help);

    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_EQ(help.window()->currentTopic(), HelpFile::contentsTopic());
    // The line edit stays empty, so the handler consumes the key instead of passing it on.
    EXPECT_TRUE(box->text().isEmpty());

    // F1 in the help window itself comes back to the contents.
    help.window()->browser()->setFocus();
    // Moves away from the contents first, so returning to contents proves F1 acted inside the help
    // window too.
    Q_EMIT help.window()->browser()->anchorClicked(QUrl(QStringLiteral("#2200")));
    QTest::keyClick(help.window()->browser(), Qt::Key_F1);
    EXPECT_EQ(help.window()->currentTopic(), HelpFile::contentsTopic());
    EXPECT_EQ(env.messages.count(), 0);
}

// While a modal dialog is active, F1 opens no help; once the dialog is hidden it does.
TEST(Help, F1IsLeftToAModalBox)
{
    TestEnv env;
    HelpDialog help(env.messages);
    help.setHelpFile(installHelp(env));
    installF1Help(&help);

    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(help.window(), nullptr);
    // Hiding the dialog ends its modality, so the next F1 reaches the handler.
    dialog.hide();

    QWidget window;
    window.show();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_NE(help.window(), nullptr);
}

// A single F1 with a missing help file gives exactly one warning, and the window is not left
// disabled.
TEST(Help, F1WithoutTheHelpFileWarnsOnce)
{
    TestEnv env;
    HelpDialog help(env.messages);
    help.setHelpFile(env.folder() + QStringLiteral("/trelby.hlp"));
    installF1Help(&help);
    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    env.messages.expectOk();
    QTest::keyClick(box, Qt::Key_F1);
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_TRUE(env.messages.last().text.contains(QLatin1String("was not found")));
    EXPECT_TRUE(window.isEnabled());
}

} // namespace
} // namespace quorvik::test

namespace quorvik::test {
namespace {

// A listening socket on this machine, to see whether anything connects to it.
class Listener
{
public:
    // Binds to the loopback address with port 0, so the system picks a free port, which
    // getsockname reads back; m_port stays 0 if any step fails, and the test asserts it is not.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int port() const { return m_port; }
    // A listening socket turns readable when a connection is waiting, so a positive poll result
    // means something connected; a timeout gives false.
    bool connected(int msecs) const
    {
        pollfd p = {m_fd, POLLIN, 0};
        return ::poll(&p, 1, msecs) > 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// The help window shows only what the help file and its folder hold.
TEST(HelpResources, OnlyPlainFilesOfTheFolderAreShownAndNothingIsFetched)
{
    TestEnv env;
    QTemporaryDir elsewhere;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString inside = env.folder() + QStringLiteral("/lake.png");
    const QString outside = elsewhere.filePath(QStringLiteral("outside.png"));
    ASSERT_TRUE(image.save(inside));
    ASSERT_TRUE(image.save(outside));
    // A symbolic link inside the help folder pointing to the file outside it.
    ASSERT_TRUE(QFile::link(outside, env.folder() + QStringLiteral("/link.png")));
    // Reading a FIFO with no writer would block, so it must be refused without being opened for
    // reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.folder() + QStringLiteral("/fifo.png")).constData(), 0644), 0);
    QFile huge(env.folder() + QStringLiteral("/huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the resource limit, the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(HelpFile::kMaxResourceBytes + 1));
    huge.close();
    Listener remote;
    ASSERT_NE(remote.port(), 0);
    const QString web = QStringLiteral("http://127.0.0.1:%1/fish.png").arg(remote.port());

    // Each source must be refused: a device, a FIFO, an oversized file, a relative path leaving
    // the folder, a file URL outside it, a link out of it and a web address.
    const QStringList refused = {QStringLiteral("/dev/zero"),
                                 QStringLiteral("fifo.png"),
                                 QStringLiteral("huge.png"),
                                 QStringLiteral("../") + QFileInfo(elsewhere.path()).fileName() +
                                     QStringLiteral("/outside.png"),
                                 QUrl::fromLocalFile(outside).toString(),
                                 QStringLiteral("link.png"),
                                 web};
    // The stylesheet link points to a device, so stylesheet loading is covered as well as
    // pictures.
    QString body = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body>"
                                  "<a name=\"10\"></a><h1>Main window</h1><p><img src=\"lake.png\"></p>");
    for (const QString& source : refused)
        body += QStringLiteral("<p><img src=\"%1\"></p>").arg(source);
    body += QStringLiteral("</body></html>");
    const QString path = env.folder() + QStringLiteral("/trelby.hlp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
    file.close();

    HelpDialog help(env.messages);
    help.setHelpFile(path);
    ASSERT_TRUE(help.showTopic(10));
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    // grab() forces the page to be laid out and painted, which is when the browser requests its
    // pictures.
    window->grab();
    QTextBrowser* browser = window->browser();
    auto picture = [&](const QString& source) {
        // Calls the browser's resource loader directly, the same path the document uses for each
        // img source.
        return qvariant_cast<QImage>(browser->loadResource(QTextDocument::ImageResource, QUrl(source)));
    };
    EXPECT_EQ(picture(QStringLiteral("lake.png")).size(), QSize(8, 8));
    for (const QString& source : refused) {
        EXPECT_EQ(picture(source).size(), QSize(1, 1)) << source.toStdString(); // a blank, never the file
        EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl(source)).toByteArray().isEmpty())
            << source.toStdString();
    }
    // Lets any network request queued during layout start before the listener is polled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(remote.connected(200)) << "a remote picture was fetched";
    EXPECT_EQ(env.messages.count(), 0);
    window->close();
}

// A help file that is a FIFO, a device or far too large is refused with a warning, without waiting.
TEST(HelpResources, AHelpFileThatIsNoPlainFileOrTooLargeIsRefused)
{
    TestEnv env;
    const QString fifo = env.folder() + QStringLiteral("/fifo.hlp");
    // A FIFO with no writer; opening or reading it would wait, which the refusal must avoid.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString huge = env.folder() + QStringLiteral("/huge.hlp");
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // The file begins with a valid contents anchor, so only its size can cause the refusal.
    big.write("<a name=\"contents\"></a><h1>Help</h1>");
    ASSERT_TRUE(big.resize(HelpFile::kMaxFileBytes + 1));
    big.close();
    const QString device = env.folder() + QStringLiteral("/zero.hlp");
    // A symbolic link to a device, so the file looks like a help file by name but is not a plain
    // file.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    struct Case
    {
        QString path;
        QString why;
    };
    for (const Case& c : {Case{fifo, QStringLiteral("cannot be read")}, Case{device, QStringLiteral("cannot be read")},
                          Case{huge, QStringLiteral("is larger than 16 MB")}}) {
        HelpDialog help(env.messages);
        help.setHelpFile(c.path);
        env.messages.expectOk();
        // Each case must return false with a warning carrying its reason and must not block.
        EXPECT_FALSE(help.showContents());
        EXPECT_TRUE(env.messages.last().text.contains(c.why)) << env.messages.last().text.toStdString();
    }
}

} // namespace
} // namespace quorvik::test

namespace quorvik::test {
namespace {

// Wraps inside in depth copies of open and close, e.g. nested("<ul><li>", "</li></ul>", 2) gives
// <ul><li><ul><li>x</li></ul></li></ul>.
QString nested(const QString& open, const QString& close, int depth, const QString& inside = QStringLiteral("x"))
{
    QString html;
    for (int i = 0; i < depth; ++i)
        html += open;
    html += inside;
    for (int i = 0; i < depth; ++i)
        html += close;
    return html;
}

// Counts the deepest chain of child frames below frame; each table is a frame in a QTextDocument,
// so a root with one table gives 1 and one table inside another gives 2.
int frameDepth(QTextFrame* frame)
{
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = qMax(deepest, 1 + frameDepth(child));
    return deepest;
}

// Takes the largest list indent of any block as the list nesting depth, since each nested list
// level is indented one step further.
int listDepth(QTextDocument* document)
{
    int deepest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (QTextList* list = block.textList())
            deepest = qMax(deepest, list->format().indent());
    }
    return deepest;
}

// Expected limits are upper bounds checked with EXPECT_LE, so a document shallower or decoding
// fewer pictures also passes.
struct HostileCase
{
    const char* name;
    QString body;    // of the contents page
    const char* why; // part of the refusal; nullptr when the page is shown
    int tables = 0;  // the deepest nesting of tables the shown document may hold
    int lists = 0;   // the deepest nesting of lists it may hold
    int decodes = 0; // the most pictures it may decode
    int files = 0;   // the picture files it shows
};

// gtest uses this to print a parameter, so failures name the case instead of dumping its fields.
void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

// Emits files × repeats picture tags cycling through big0.png to big(files-1).png; bigPictures(6,
// 50) gives 300 tags naming six files.
QString bigPictures(int files, int repeats)
{
    QString html;
    for (int r = 0; r < repeats; ++r) {
        for (int f = 0; f < files; ++f)
            html += QStringLiteral("<img src=\"big%1.png\" width=\"40\" height=\"40\">").arg(f);
    }
    return html;
}

class HostileHelp : public ::testing::TestWithParam<HostileCase>
{
};

// A help page that would take the layout long is refused before it is laid out; one that is shown holds no
// deeper nesting than allowed and decodes a bounded number of pictures, each file once.
TEST_P(HostileHelp, IsShownOrRefusedWithinBoundedWork)
{
    const HostileCase& c = GetParam();
    TestEnv env;
    if (c.files > 0) {
        // A 4096 × 4096 picture makes each decode costly; the copies give several files with the
        // same content but different names.
        QImage big(4096, 4096, QImage::Format_RGB32);
        big.fill(Qt::darkCyan);
        const QString first = env.folder() + QStringLiteral("/big0.png");
        ASSERT_TRUE(big.save(first));
        for (int f = 1; f < c.files; ++f)
            ASSERT_TRUE(QFile::copy(first, env.folder() + QStringLiteral("/big%1.png").arg(f)));
    }
    const QString path = env.folder() + QStringLiteral("/trelby.hlp");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The contents page holds the case's body, then topic 10 follows with a link back to the
    // contents.
    file.write(QStringLiteral("<html><body><a name=\"contents\"></a><h1>Help</h1>%1<a name=\"10\"></a><h1>Main</h1>"
                              "<p><a href=\"#contents\">Contents</a></p></body></html>")
                   .arg(c.body)
                   .toUtf8());
    file.close();

    HelpDialog help(env.messages);
    help.setHelpFile(path);
    if (c.why) {
        env.messages.expectOk();
        EXPECT_FALSE(help.showContents());
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_TRUE(env.messages.last().text.startsWith(QLatin1String("Help cannot be shown.\n")));
        EXPECT_TRUE(env.messages.last().text.contains(QLatin1String(c.why))) << env.messages.last().text.toStdString();
        // No window exists after a refusal, so the page was rejected before layout.
        EXPECT_EQ(help.window(), nullptr) << "nothing was laid out";
        // Reached by a link from another topic, the window says why in place of the page.
        env.messages.clear();
        // Topic 10 follows the offending body in the same file yet opens, so the refusal applies
        // to the contents page alone.
        ASSERT_TRUE(help.showTopic(10));
        // Reached by a link, the refusal appears in the browser and raises no message box, as the
        // count of zero checks.
        Q_EMIT help.window()->browser()->anchorClicked(QUrl(QStringLiteral("#contents")));
        const QString text = help.window()->browser()->toPlainText();
        EXPECT_TRUE(text.startsWith(QLatin1String("Help cannot be shown."))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.why)));
        EXPECT_EQ(env.messages.count(), 0);
        return;
    }
    ASSERT_TRUE(help.showContents());
    HelpWindow* window = help.window();
    ASSERT_NE(window, nullptr);
    // Lays out and paints the page so pictures are decoded before their count is read.
    window->grab();
    QTextDocument* document = window->browser()->document();
    EXPECT_LE(frameDepth(document->rootFrame()), c.tables);
    EXPECT_LE(listDepth(document), c.lists);
    EXPECT_LE(window->picturesDecoded(), c.decodes);
    // Shown again, a picture already decoded is not decoded again: each file is decoded once at most.
    for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(help.showTopic(10));
        ASSERT_TRUE(help.showContents());
        window->grab();
    }
    EXPECT_LE(window->picturesDecoded(), c.files);
    EXPECT_EQ(env.messages.count(), 0);
}

// Cases around each limit: four nested tables are shown and deeper ones refused, 24 nested lists
// are shown and 20000 refused, 20001 paragraphs exceed the element limit, and the picture cases
// bound decoding by the number of distinct files.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileHelp,
    ::testing::Values(
        HostileCase{"tables_4", nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 4),
                    nullptr, 4, 0, 0},
        HostileCase{"tables_20", nested(QStringLiteral("<table><tr><td>"), QStringLiteral("</td></tr></table>"), 20),
                    "has tables nested more than 4 deep"},
        HostileCase{
            "tables_25",
            nested(QStringLiteral("<table border=1><tr><td>a</td><td>"), QStringLiteral("</td></tr></table>"), 25),
            "has tables nested more than 4 deep"},
        HostileCase{"tables_3000_unclosed", QStringLiteral("<table><tr><td>").repeated(3000),
                    "has tables nested more than 4 deep"},
        HostileCase{"tables_closed_by_other_tags",
                    QStringLiteral("<ul><table><tr><td></ul>").repeated(50) + QStringLiteral("<p>end</p>"), nullptr, 1,
                    1, 0},
        HostileCase{"lists_24", nested(QStringLiteral("<ul><li>"), QStringLiteral("</li></ul>"), 24), nullptr, 0, 24,
                    0},
        HostileCase{"lists_20000", nested(QStringLiteral("<ul><li>"), QStringLiteral("</li></ul>"), 20'000),
                    "nested more than 24 deep"},
        HostileCase{"too_many_elements", QStringLiteral("<p>x</p>").repeated(20'001), "more than 20000 elements"},
        HostileCase{"pictures_300_of_one_file", bigPictures(1, 300), nullptr, 1, 0, 1, 1},
        HostileCase{"pictures_of_6_files_50_times", bigPictures(6, 50), nullptr, 1, 0, 2, 6}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvik::test
