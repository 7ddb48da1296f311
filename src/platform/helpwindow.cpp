#include "platform/helpwindow.h"

#include "platform/boundedread.h"

#include <QAction>
#include <QBuffer>
#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvik {

namespace {

constexpr int kMaxPictureSide = 4096;
// A picture is shown at most this large; the author's width and height scale it further down.
constexpr int kMaxShownSide = 1024;
// What one showing of a page may decode at most, in bytes of decoded picture: one of the largest pictures at
// 16 bits a channel (decoding it takes a second or two), or more smaller ones. Pictures past it show empty
// until the page is shown again, each file decoding once while it stays in the cache.
constexpr qint64 kMaxPageDecodeBytes = 8LL * kMaxPictureSide * kMaxPictureSide;
// The decoded pictures kept, in bytes.
constexpr int kCacheBytes = 64 << 20;

} // namespace

// Shows only what the help file and its folder hold: a picture or a style sheet is a plain file of bounded
// size inside the help file's folder; nothing is fetched from elsewhere, and no device or FIFO is opened.
// Each picture file is decoded once, kept no larger than it can be shown, and a page decodes a bounded amount,
// so that a page of many large pictures lays out quickly.
class HelpBrowser final : public QTextBrowser
{
public:
    HelpBrowser(const HelpFile& file, QWidget* parent) : QTextBrowser(parent), m_file(file), m_pictures(kCacheBytes) {}

    // A new page starts its own count of decoded bytes.
    void startPage() { m_pageBytes = 0; }
    int decoded() const { return m_decoded; }

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QString path = target(name);
        if (type != QTextDocument::ImageResource)
            return read(path);
        // Never an empty answer nor an empty picture: the document would then read the file itself, and ask
        // again each time it lays out or paints.
        const QImage image = picture(path);
        return image.isNull() ? placeholder() : image;
    }

private:
    static QImage placeholder()
    {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }

    QImage picture(const QString& path)
    {
        if (path.isEmpty())
            return QImage();
        const QFileInfo info(path);
        const QString key =
            QStringLiteral("%1|%2|%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
        if (const QImage* kept = m_pictures.object(key))
            return *kept;
        const QByteArray bytes = read(path);
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // A picture is decoded only when the size it claims is a sane one and the page has room for it.
        const QSize size = reader.size();
        if (bytes.isEmpty() || !size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
            return QImage();
        const int depth = qMax(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
        const qint64 decodedBytes = qint64(size.width()) * size.height() * depth / 8;
        if (m_pageBytes + decodedBytes > kMaxPageDecodeBytes)
            return QImage();
        m_pageBytes += decodedBytes;
        ++m_decoded;
        if (size.width() > kMaxShownSide || size.height() > kMaxShownSide)
            reader.setScaledSize(size.scaled(kMaxShownSide, kMaxShownSide, Qt::KeepAspectRatio));
        QImage image;
        reader.read(&image);
        const qsizetype cost = image.sizeInBytes();
        m_pictures.insert(key, new QImage(image), int(qMin<qsizetype>(cost, kCacheBytes)));
        return image;
    }

    // The file's path when it may be shown, else empty.
    QString target(const QUrl& name) const
    {
        const QString folder = m_file.folder();
        if (folder.isEmpty() || name.isEmpty())
            return {};
        QString path;
        if (name.isRelative() && name.host().isEmpty())
            path = QDir(folder).filePath(name.path());
        else if (name.isLocalFile())
            path = name.toLocalFile();
        else
            return {}; // another machine's, a program resource or any other scheme
        const QString inside = QFileInfo(folder).canonicalFilePath();
        const QString target = QFileInfo(path).canonicalFilePath();
        if (inside.isEmpty() || target.isEmpty() || !target.startsWith(inside + QLatin1Char('/')))
            return {};
        return target;
    }

    static QByteArray read(const QString& path)
    {
        QByteArray bytes;
        if (path.isEmpty() || readRegularFile(path, HelpFile::kMaxResourceBytes, &bytes) != ReadRefusal::None)
            return {};
        return bytes;
    }

    const HelpFile& m_file;
    QCache<QString, QImage> m_pictures;
    qint64 m_pageBytes = 0;
    int m_decoded = 0;
};

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quorvik Help"));

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* contents = toolbar->addAction(QStringLiteral("&Contents"));
    contents->setObjectName(QStringLiteral("actionContents"));
    connect(contents, &QAction::triggered, this, [this] { showTopic(HelpFile::contentsTopic()); });
    m_back = toolbar->addAction(QStringLiteral("&Back"));
    m_back->setObjectName(QStringLiteral("actionBack"));
    m_back->setShortcut(QKeySequence::Back);
    connect(m_back, &QAction::triggered, this, [this] {
        if (m_position > 0)
            display(m_history.at(--m_position));
        updateActions();
    });
    m_forward = toolbar->addAction(QStringLiteral("&Forward"));
    m_forward->setObjectName(QStringLiteral("actionForward"));
    m_forward->setShortcut(QKeySequence::Forward);
    connect(m_forward, &QAction::triggered, this, [this] {
        if (m_position + 1 < m_history.size())
            display(m_history.at(++m_position));
        updateActions();
    });
    toolbar->addSeparator();
    QAction* close = toolbar->addAction(QStringLiteral("C&lose"));
    close->setObjectName(QStringLiteral("actionClose"));
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);

    m_browser = new HelpBrowser(m_file, this);
    m_browser->setObjectName(QStringLiteral("helpText"));
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_browser, 1);
    resize(640, 720);
    updateActions();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::setHelpFile(const HelpFile& file)
{
    m_file = file;
}

bool HelpWindow::showTopic(const QString& topic)
{
    if (!m_file.hasTopic(topic))
        return false;
    if (currentTopic() != topic) {
        m_history = m_history.mid(0, m_position + 1);
        m_history.append(topic);
        m_position = int(m_history.size()) - 1;
    }
    display(topic);
    updateActions();
    return true;
}

QString HelpWindow::currentTopic() const
{
    return m_position >= 0 ? m_history.at(m_position) : QString();
}

QTextBrowser* HelpWindow::browser() const
{
    return m_browser;
}

int HelpWindow::picturesDecoded() const
{
    return m_browser->decoded();
}

void HelpWindow::display(const QString& topic)
{
    // A page the layout would take too long over is refused before it reaches the document.
    const QString problem = m_file.topicProblem(topic);
    m_browser->startPage();
    if (problem.isEmpty())
        m_browser->setHtml(m_file.topicPage(topic));
    else
        m_browser->setPlainText(QStringLiteral("Help cannot be shown.\n") + problem);
}

void HelpWindow::followLink(const QUrl& url)
{
    if (url.scheme().isEmpty() && url.path().isEmpty() && m_file.hasTopic(url.fragment()))
        showTopic(url.fragment());
}

void HelpWindow::updateActions()
{
    m_back->setEnabled(m_position > 0);
    m_forward->setEnabled(m_position + 1 < m_history.size());
}

} // namespace quorvik
