#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QWidget>

class QLabel;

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
    void save();
    void cancel();

    Services& m_services;
    DataSource* m_data1 = nullptr;
    QLabel* m_heading = nullptr;
};

} // namespace quorvik
