#pragma once

#include "data/datasource.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QPushButton;
class QVBoxLayout;

namespace quorvik {

struct Services;
class MainWindow;

// A window that adds or changes one row of one table, Data1. Save writes the row, refreshes a list of the
// main window and closes; Cancel drops the row and closes.
class RowEditor : public QWidget
{
    Q_OBJECT
public:
    ~RowEditor() override;

    DataSource* data() const { return m_data1; }

    // The openers' step: markEditing, the row made current by its bookmark, then Edit. Does nothing and
    // returns false while a row is already pending.
    bool startEdit(Bookmark bookmark);

protected:
    // what: how Save's failure message names the row ("The booking"); refresh: the main window's list that
    // Save refreshes.
    RowEditor(Services& services, const QString& what, void (MainWindow::*refresh)(), QWidget* parent);

    // Data1 on that table.
    void createDataSource(const QString& table);
    // AddNew. Does nothing and returns false while a row is already pending.
    bool startNew();
    // What startEdit shows before it positions the row; nothing here.
    virtual void markEditing();
    // The checks Save runs before it writes the row; false stops Save. None here.
    virtual bool checkBeforeSave();
    // Cancel and Save at the foot of the body and last in the tab order, then the strip over the body;
    // returns Cancel and Save.
    std::pair<QPushButton*, QPushButton*> stackUnderStrip(QWidget* strip, QVBoxLayout* body, QList<QWidget*>& tabOrder);
    // Tab runs through the widgets in that order.
    void applyTabOrder(const QList<QWidget*>& tabOrder);
    // Save and Cancel.
    void connectCommands(QPushButton* cancelButton, QPushButton* saveButton);

    void save();
    void cancel();

    Services& m_services;
    DataSource* m_data1 = nullptr;

private:
    QString m_what;
    void (MainWindow::*m_refresh)();
};

} // namespace quorvik
