#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QWidget>

#include <array>
#include <utility>

class QGridLayout;
class QPushButton;

namespace quorvik {

struct Services;

// frmAddtrip: the trip results of one booking. It only changes an existing row: the opener positions
// Data1 on the main window's current booking and calls Edit.
class TripSummary final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kTrip;

    explicit TripSummary(Services& services, QWidget* parent = nullptr);
    ~TripSummary() override;

    DataSource* data() const { return m_data1; }

    // The opener's steps: the row made current by its bookmark, then Edit. Does nothing and returns false
    // while a row is already pending.
    bool startEdit(Bookmark bookmark);

private:
    // The instruction strip at the top.
    QWidget* createHeader();
    // Data1 and the three reference tables that feed the drop-down boxes (species, lures, colours).
    std::array<DataSource*, 3> makeDataSources(Services& services);
    // The "Summary for:" frame of bound labels.
    QWidget* createSummary();
    // The boxes of the three sections and Remarks, bound, with their tab order.
    std::pair<QGridLayout*, QList<QWidget*>> createBoxes();
    // The reference tables behind the three table-fed boxes.
    void setRowSources(DataSource* dataSpecies, DataSource* dataLure, DataSource* dataColor);
    // Cancel and Save, then the window layout; returns Cancel and Save.
    std::pair<QPushButton*, QPushButton*> createLayout(QWidget* strip, QWidget* summary, QGridLayout* boxes,
                                                       QList<QWidget*>& tabOrder);
    // Tab runs through the boxes, Cancel and Save in that order.
    void applyTabOrder(const QList<QWidget*>& tabOrder);
    // The reference tables first, then Data1.
    void openSources(DataSource* dataSpecies, DataSource* dataLure, DataSource* dataColor);
    // Save and Cancel.
    void connectCommands(QPushButton* cancelButton, QPushButton* saveButton);

    void save();
    void cancel();

    Services& m_services;
    DataSource* m_data1 = nullptr;
};

} // namespace quorvik
