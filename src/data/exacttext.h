#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QTextDocument;
class QWidget;

namespace quorvik {

// The exact text of a multi-line box. The box's document turns CR LF, a lone CR and U+2029 into its own
// paragraph breaks, and reading it back as plain text turns U+00A0 into a blank and U+2028 into LF; this
// keeps the text the box was filled with, character for character, and follows every change made in the
// box, so that what is read back is the stored text with only the user's changes in it. A line break typed
// into text that uses CR LF is written as CR LF, else as LF.
class ExactText final : public QObject
{
    Q_OBJECT
public:
    // The exact text of a QPlainTextEdit or QTextEdit (its plain text when it is followed by no ExactText).
    static QString text(const QWidget* box);
    // Fills the box with the text, kept exactly.
    static void setText(QWidget* box, const QString& text);
    // Follows the box from now on.
    static ExactText* follow(QWidget* box);

    // Takes the text the document was just filled with as the exact text.
    void reset(const QString& text);
    QString value() const;

private:
    explicit ExactText(QTextDocument* document, QObject* parent);
    void changed(int position, int removed, int added);
    void rebuild(); // from the document alone, when its text no longer matches

    QTextDocument* m_document;
    QString m_value;
    // Where each character of the document starts in m_value, and m_value's length at the end.
    std::vector<qsizetype> m_start;
    QString m_newline = QStringLiteral("\n");
};

} // namespace quorvik
