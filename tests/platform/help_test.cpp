#include "data/shippedfiles.h"
#include "platform/programfolder.h"
#include "platform/helpdialog.h"
#include "platform/helpfile.h"
#include "platform/helpwindow.h"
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
#include <QTextBrowser>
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

QString installHelp(TestEnv& env)
{
    QString error;
    EXPECT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    return env.services.file(QString::fromLatin1(kHelpFileName));
}

QString readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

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
    EXPECT_EQ(window->currentTopic(), QString::number(c.topic));
    const QString text = window->browser()->toPlainText();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.heading))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.mentions))) << c.mentions;
    EXPECT_FALSE(text.contains(QLatin1String("Choose a topic"))) << "the topic shows alone, not the contents";
    EXPECT_EQ(env.messages.count(), 0);
}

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

    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("#3300")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("3300"));
    Q_EMIT window->browser()->anchorClicked(QUrl(QStringLiteral("https://example.com/#10")));
    EXPECT_EQ(window->currentTopic(), QStringLiteral("3300")) << "only links between topics are followed";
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(help.window(), nullptr);
    ASSERT_TRUE(help.showTopic(10));
    EXPECT_EQ(help.window()->currentTopic(), QStringLiteral("10"));
}

TEST(Help, UnknownTopicAndMissingFileWarn)
{
    TestEnv env;
    const QString path = installHelp(env);
    const QString missing = env.folder() + QStringLiteral("/gone.hlp");
    const QString empty = env.folder() + QStringLiteral("/empty.hlp");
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
    QWidget caller;
    caller.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        HelpDialog help(env.messages);
        help.setHelpFile(c.file);
        env.messages.expectOk();
        EXPECT_FALSE(help.showTopic(c.topic, &caller));
        ASSERT_EQ(env.messages.count(), 1);
        const ShownBox& box = env.messages.last();
        EXPECT_EQ(box.icon, MsgIcon::Warning);
        EXPECT_EQ(box.title, QStringLiteral("Quorvik Help"));
        EXPECT_TRUE(box.text.startsWith(QLatin1String("Help cannot be shown.\n")));
        EXPECT_TRUE(box.text.contains(c.why)) << box.text.toStdString();
        if (!c.file.isEmpty()) {
            EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(c.file))) << box.text.toStdString();
        }
        EXPECT_EQ(help.window(), nullptr);
        EXPECT_TRUE(caller.isEnabled());
        env.messages.clear();
    }
}

TEST(Help, F1OpensTheContentsFromAnyWindow)
{
    TestEnv env;
    HelpDialog help(env.messages);
    help.setHelpFile(installHelp(env));
    installF1Help(&help);

    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->isVisible());
    EXPECT_EQ(help.window()->currentTopic(), HelpFile::contentsTopic());
    EXPECT_TRUE(box->text().isEmpty());

    // F1 in the help window itself comes back to the contents.
    help.window()->browser()->setFocus();
    Q_EMIT help.window()->browser()->anchorClicked(QUrl(QStringLiteral("#2200")));
    QTest::keyClick(help.window()->browser(), Qt::Key_F1);
    EXPECT_EQ(help.window()->currentTopic(), HelpFile::contentsTopic());
    EXPECT_EQ(env.messages.count(), 0);
}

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
    dialog.hide();

    QWidget window;
    window.show();
    QTest::keyClick(&window, Qt::Key_F1);
    EXPECT_NE(help.window(), nullptr);
}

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
    ASSERT_TRUE(QFile::link(outside, env.folder() + QStringLiteral("/link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.folder() + QStringLiteral("/fifo.png")).constData(), 0644), 0);
    QFile huge(env.folder() + QStringLiteral("/huge.png"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(HelpFile::kMaxResourceBytes + 1));
    huge.close();
    Listener remote;
    ASSERT_NE(remote.port(), 0);
    const QString web = QStringLiteral("http://127.0.0.1:%1/fish.png").arg(remote.port());

    const QStringList refused = {QStringLiteral("/dev/zero"),
                                 QStringLiteral("fifo.png"),
                                 QStringLiteral("huge.png"),
                                 QStringLiteral("../") + QFileInfo(elsewhere.path()).fileName() +
                                     QStringLiteral("/outside.png"),
                                 QUrl::fromLocalFile(outside).toString(),
                                 QStringLiteral("link.png"),
                                 web};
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
    window->grab();
    QTextBrowser* browser = window->browser();
    auto picture = [&](const QString& source) {
        return qvariant_cast<QImage>(browser->loadResource(QTextDocument::ImageResource, QUrl(source)));
    };
    EXPECT_EQ(picture(QStringLiteral("lake.png")).size(), QSize(8, 8));
    for (const QString& source : refused) {
        EXPECT_TRUE(picture(source).isNull()) << source.toStdString();
        EXPECT_TRUE(browser->loadResource(QTextDocument::StyleSheetResource, QUrl(source)).toByteArray().isEmpty())
            << source.toStdString();
    }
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString huge = env.folder() + QStringLiteral("/huge.hlp");
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("<a name=\"contents\"></a><h1>Help</h1>");
    ASSERT_TRUE(big.resize(HelpFile::kMaxFileBytes + 1));
    big.close();
    const QString device = env.folder() + QStringLiteral("/zero.hlp");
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
        EXPECT_FALSE(help.showContents());
        EXPECT_TRUE(env.messages.last().text.contains(c.why)) << env.messages.last().text.toStdString();
    }
}

} // namespace
} // namespace quorvik::test
