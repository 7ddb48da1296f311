#pragma once

#include "app/windownames.h"
#include "main/bookings/roweditor.h"

#include <utility>

class QFormLayout;
class QLabel;
class QPushButton;

namespace quorvik {

struct Services;

// frmAddcontact: adds a row to Phone or changes the main window's current contact. Save refreshes the
// main window's contact list and rewrites its contact count.
class ContactEditor final : public RowEditor
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kContact;

    explicit ContactEditor(Services& services, QWidget* parent = nullptr);
    ~ContactEditor() override;

    // The openers' steps; each does nothing and returns false while a row is already pending.
    using RowEditor::startNew;
    // startEdit: heading "Editing this Contact", the row made current by its bookmark, then Edit.
    using RowEditor::startEdit;
    // The heading alone, which the main window gives before it stores what was typed there.
    void markEditing() override;

private:
    // The heading strip at the top.
    QWidget* createHeader();
    // The ten bound boxes in a form, with their tab order.
    std::pair<QFormLayout*, QList<QWidget*>> createBoxes();
    // The body of the window, with Cancel and Save under it and the strip over it; returns Cancel and Save.
    std::pair<QPushButton*, QPushButton*> createLayout(QWidget* strip, QFormLayout* form, QList<QWidget*>& tabOrder);

    QLabel* m_heading = nullptr;
};

} // namespace quorvik
