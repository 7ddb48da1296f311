#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvik {

// The help file: one HTML document in which each topic begins at an anchor named by its context number
// (<a name="400"></a>); the contents page begins at the anchor "contents". A topic runs to the next topic.
class HelpFile final
{
public:
    // Reads the file; on failure error tells why, naming the file.
    static std::optional<HelpFile> load(const QString& path, QString* error);
    static HelpFile fromHtml(const QString& source);

    static QString contentsTopic() { return QStringLiteral("contents"); }

    bool hasTopic(const QString& topic) const { return m_topics.contains(topic); }
    // The topics in the order of the file.
    QStringList topics() const { return m_order; }
    // A page holding the topic alone, with the file's style sheet, worded for the user's decimal sign (see the
    // help file's first lines); empty for an unknown topic.
    QString topicPage(const QString& topic) const;
    // The text of the topic's first heading.
    QString topicTitle(const QString& topic) const;
    // The folder the file was read from: the only place its pictures and style sheets come from.
    QString folder() const { return m_folder; }
    // Why the topic cannot be laid out in reasonable time (tables or lists nested too deep, too many
    // elements), in one sentence; empty when it can be shown.
    QString topicProblem(const QString& topic) const;

    // The largest help file read, and the largest file it may show from its folder.
    static constexpr qint64 kMaxFileBytes = 16LL << 20;
    static constexpr qint64 kMaxResourceBytes = 8LL << 20;
    // The most a topic may hold: the text layout takes time that grows steeply with each table nested in
    // another, and with the depth of nested lists and quotes.
    static constexpr int kMaxTableNesting = 4;
    static constexpr int kMaxNesting = 24;
    static constexpr int kMaxElements = 20'000;
    static constexpr qsizetype kMaxTopicChars = 1'000'000;

private:
    QString m_style;
    QString m_folder;
    QHash<QString, QString> m_topics;
    QStringList m_order;
};

} // namespace quorvik
