/*
 * Base behaviour of a window that edits one row of one table held in Data1. A subclass calls
 * createDataSource, builds its boxes, then stackUnderStrip, applyTabOrder and connectCommands; an
 * opener then calls startNew or startEdit. Save runs the subclass's checkBeforeSave, writes the
 * row, calls the stored MainWindow member to refresh a list and closes; Cancel drops a pending row
 * and closes. Data1 must exist before startNew, startEdit, save or cancel, since they use it
 * without a null check.
 */
#include "main/bookings/roweditor.h"

#include "app/services.h"
#include "app/windowregistry.h"
#include "controls/windowparts.h"
#include "main/mainwindow/mainwindow.h"
#include "platform/messages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvik {

// refresh is a pointer to a MainWindow member function, called on whichever MainWindow is
// registered once Save succeeds.
RowEditor::RowEditor(Services& services, const QString& what, void (MainWindow::*refresh)(), QWidget* parent)
    : QWidget(parent), m_services(services), m_what(what), m_refresh(refresh)
{
}

RowEditor::~RowEditor() = default;

void RowEditor::createDataSource(const QString& table)
{
    // Parented to this window, so it is deleted along with it.
    m_data1 = new DataSource(m_services.database, table, this);
    m_data1->setObjectName(QStringLiteral("Data1"));
}

bool RowEditor::startNew()
{
    if (m_data1->isPending())
        return false;
    return m_data1->addNew();
}

bool RowEditor::startEdit(Bookmark bookmark)
{
    if (m_data1->isPending())
        return false;
    // markEditing runs before positioning, so the caption changes even if setBookmark or edit then
    // fails; edit runs only when setBookmark succeeds.
    markEditing();
    return m_data1->setBookmark(bookmark) && m_data1->edit();
}

void RowEditor::markEditing() {}

bool RowEditor::checkBeforeSave()
{
    return true;
}

std::pair<QPushButton*, QPushButton*> RowEditor::stackUnderStrip(QWidget* strip, QVBoxLayout* body,
                                                                 QList<QWidget*>& tabOrder)
{
    // Cancel on the left, Save at the right end; Enter on the focused button presses it, as Space does.
    QPushButton* cancelButton =
        controls::commandButton(QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), this, true);
    QPushButton* saveButton = controls::commandButton(QStringLiteral("cmdSave"), QStringLiteral("&Save"), this, true);
    // Appended after the caller's boxes, so Tab reaches Cancel and Save last.
    tabOrder << cancelButton << saveButton;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);

    body->addLayout(buttons);
    // The strip sits flush with the window edges (no margins, no spacing), and the body gets
    // stretch 1 so extra height goes to it rather than to the strip.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(strip);
    layout->addLayout(body, 1);
    return {cancelButton, saveButton};
}

void RowEditor::applyTabOrder(const QList<QWidget*>& tabOrder)
{
    // Chains neighbouring pairs; a list of one or no widgets sets nothing. For example, [a, b, c]
    // sets a→b, then b→c.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void RowEditor::connectCommands(QPushButton* cancelButton, QPushButton* saveButton)
{
    connect(saveButton, &QPushButton::clicked, this, &RowEditor::save);
    connect(cancelButton, &QPushButton::clicked, this, &RowEditor::cancel);
}

void RowEditor::save()
{
    if (!checkBeforeSave())
        return;
    // A failed write keeps the window open with its row pending and what was typed.
    if (!m_data1->update()) {
        m_services.messages.warning(
            this, messageLines({m_what + QStringLiteral(" could not be saved:"), m_data1->lastError(),
                                QStringLiteral("What you typed is still here, so nothing is lost.")}));
        return;
    }
    // The refresh runs only if a MainWindow is registered; Save still closes without one.
    if (auto* main = m_services.windows.find<MainWindow>())
        (main->*m_refresh)();
    close();
}

void RowEditor::cancel()
{
    // A row that is not pending closes at once. A failed cancelUpdate keeps the window open with
    // the row still in it.
    if (m_data1->isPending() && !m_data1->cancelUpdate()) {
        m_services.messages.warning(
            this, messageLines({QStringLiteral("The changes could not be dropped:"), m_data1->lastError()}));
        return;
    }
    close();
}

} // namespace quorvik
