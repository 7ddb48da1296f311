#pragma once

#include "platform/helpfile.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QTextBrowser;
class QUrl;

namespace quorvik {

class HelpBrowser;

// The help window, titled "Quorvik Help": one topic of the help file at a time, with Contents, Back and
// Forward; links between topics are followed inside the window.
class HelpWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    void setHelpFile(const HelpFile& file);
    // Shows a topic of the help file; false for an unknown topic.
    bool showTopic(const QString& topic);
    QString currentTopic() const;
    QTextBrowser* browser() const;
    // The pictures decoded since the window opened (each file once, while it stays in the cache).
    int picturesDecoded() const;

private:
    void display(const QString& topic);
    void followLink(const QUrl& url);
    void updateActions();

    HelpFile m_file;
    HelpBrowser* m_browser = nullptr;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QStringList m_history;
    int m_position = -1;
};

} // namespace quorvik
