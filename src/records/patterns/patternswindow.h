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
    // Data1 on the Patterns table.
    void createDataSource(Services& services);
    // The boxes, the move buttons and the toolbar; returns the bound boxes in tab order.
    QList<QWidget*> buildLayout();
    // Opens Data1, warning when it cannot, and binds the boxes.
    void openSource(Services& services, const QList<QWidget*>& boxes);
    // The record set on the toolbar and the move buttons; the caption carries the count.
    void makeRecordSet(Services& services, const QList<QWidget*>& boxes);
    // Each activation writes the count again.
    void watchActivation(Services& services);
    // Print and Help.
    void connectCommands();

    Services& m_services;
    DataSource* m_data = nullptr;
    RecordSet* m_records = nullptr;
    KeyedToolbar* m_toolbar = nullptr;
};

} // namespace quorvik
