#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QWidget>

#include <utility>

class QFormLayout;
class QLabel;
class QPushButton;

namespace quorvik {

struct Services;

// frmAddcontact: adds a row to Phone or changes the main window's current contact. Save refreshes the
// main window's contact list and rewrites its contact count.
class ContactEditor final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kContact;

    explicit ContactEditor(Services& services, QWidget* parent = nullptr);
    ~ContactEditor() override;

    DataSource* data() const { return m_data1; }

    // The openers' steps; each does nothing and returns false while a row is already pending.
    bool startNew();
    // Heading "Editing this Contact", the row made current by its bookmark, then Edit.
    bool startEdit(Bookmark bookmark);
    // The heading alone, which the main window gives before it stores what was typed there.
    void markEditing();

private:
    // The heading strip at the top.
    QWidget* createHeader();
    // Data1 on the Phone table.
    void createDataSource(Services& services);
    // The ten bound boxes in a form, with their tab order.
    std::pair<QFormLayout*, QList<QWidget*>> createBoxes();
    // Cancel and Save, then the window layout; returns Cancel and Save.
    std::pair<QPushButton*, QPushButton*> createLayout(QWidget* strip, QFormLayout* form, QList<QWidget*>& tabOrder);
    // Tab runs through the boxes, Cancel and Save in that order.
    void applyTabOrder(const QList<QWidget*>& tabOrder);
    // Save and Cancel.
    void connectCommands(QPushButton* cancelButton, QPushButton* saveButton);

    void save();
    void cancel();

    Services& m_services;
    DataSource* m_data1 = nullptr;
    QLabel* m_heading = nullptr;
};

} // namespace quorvik
