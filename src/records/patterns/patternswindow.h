#pragma once

#include <QWidget>

namespace quorvik {

struct Services;
class DataSource;
class RecordSet;
class KeyedToolbar;

// frmPatterns: one fishing pattern at a time over table Patterns, a record window whose caption carries
// the count. The main window hides when it opens this one; this one shows it again whenever it unloads.
class PatternsWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit PatternsWindow(Services& services, QWidget* parent = nullptr);
    ~PatternsWindow() override;

    RecordSet* records() const { return m_records; }
    KeyedToolbar* toolbar() const { return m_toolbar; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QList<QWidget*> buildLayout();

    Services& m_services;
    DataSource* m_data = nullptr;
    RecordSet* m_records = nullptr;
    KeyedToolbar* m_toolbar = nullptr;
};

} // namespace quorvik
