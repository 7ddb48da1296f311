/*
 * Builds a fixed toolbar from a list of entries whose keyed actions can be found by one-based
 * position or by key, plus free helpers for records windows: printing through the shared report
 * component, showing a help topic, setting up note boxes and building a white panel of pictures.
 */
#include "records/recordtoolbar.h"

#include "app/services.h"
#include "platform/helpdialog.h"
#include "platform/reportcomponent.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolButton>

namespace quorvik {

// Entries without a key become a fixed-width spacer or a separator, yet still take a position, so
// positions match the entry list.
RecordToolbar::RecordToolbar(const QString& name, const QList<Entry>& entries, QWidget* parent) : QToolBar(name, parent)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    // Hiding the toggle action keeps the toolbar out of the context menu, so it cannot be hidden.
    toggleViewAction()->setVisible(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const Entry& entry : entries) {
        if (!entry.key) {
            if (entry.width > 0) {
                auto* placeholder = new QWidget(this);
                placeholder->setFixedWidth(entry.width);
                m_positions << addWidget(placeholder);
            } else {
                m_positions << addSeparator();
            }
            continue;
        }
        const QString key = QString::fromLatin1(entry.key);
        QAction* action = addAction(QIcon(QStringLiteral(":/icons/%1-16.png").arg(QLatin1String(entry.icon))),
                                    QString::fromLatin1(entry.caption));
        // For toolbar "Records" and key "first", the name is "Records_first".
        action->setObjectName(name + QLatin1Char('_') + key);
        // The key stored as data is what action() matches against.
        action->setData(key);
        action->setToolTip(QString::fromLatin1(entry.toolTip));
        action->setEnabled(entry.enabled);
        // Buttons take focus by Tab only, so a click does not pull focus away.
        if (QWidget* button = widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
        m_positions << action;
    }
}

QAction* RecordToolbar::button(int position) const
{
    // Position 1 is the first entry; 0 or anything past the count gives nullptr.
    return position >= 1 && position <= m_positions.size() ? m_positions.at(position - 1) : nullptr;
}

QAction* RecordToolbar::action(const QString& key) const
{
    // Separators are skipped; the first action whose data equals the key wins, otherwise nullptr.
    for (QAction* action : m_positions)
        if (!action->isSeparator() && action->data().toString() == key)
            return action;
    return nullptr;
}

namespace records {

void printReport(Services& services, const QString& templateName)
{
    ReportComponent* report = services.report;
    // Without a report component, printing does nothing.
    if (!report)
        return;
    report->setReportFileName(services.file(templateName));
    report->setAction(1);
}

void showHelp(Services& services, int topic, QWidget* caller)
{
    if (services.help)
        services.help->showTopic(topic, caller);
}

void makeNoteBox(QWidget* box)
{
    // Only plain text edits are changed; other widgets pass through untouched.
    if (auto* text = qobject_cast<QPlainTextEdit*>(box)) {
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves to the next box instead of inserting a tab.
        text->setTabChangesFocus(true);
    }
}

QWidget* picturePanel(QWidget* parent, const QString& name, const QStringList& pictures, Qt::Orientation orientation)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    QBoxLayout* layout = orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(panel))
                                                     : static_cast<QBoxLayout*>(new QHBoxLayout(panel));
    layout->setContentsMargins(8, 12, 8, 12);
    layout->setSpacing(24);
    // A leading stretch here plus the trailing one centres pictures horizontally, while vertical
    // panels keep them at the top.
    if (orientation == Qt::Horizontal)
        layout->addStretch(1);
    for (const QString& picture : pictures) {
        auto* image = new QLabel(panel);
        image->setPixmap(QPixmap(QStringLiteral(":/icons/%1.png").arg(picture)));
        image->setAlignment(Qt::AlignCenter);
        layout->addWidget(image);
    }
    layout->addStretch(1);
    return panel;
}

} // namespace records
} // namespace quorvik
