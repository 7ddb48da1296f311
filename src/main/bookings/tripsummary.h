#pragma once

#include "app/windownames.h"
#include "main/bookings/roweditor.h"

#include <array>
#include <utility>

class QGridLayout;
class QPushButton;

namespace quorvik {

struct Services;

// frmAddtrip: the trip results of one booking. It only changes an existing row: the opener positions
// Data1 on the main window's current booking and calls Edit.
class TripSummary final : public RowEditor
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kTrip;

    explicit TripSummary(Services& services, QWidget* parent = nullptr);
    ~TripSummary() override;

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
    // The body of the window, with Cancel and Save under it and the strip over it; returns Cancel and Save.
    std::pair<QPushButton*, QPushButton*> createLayout(QWidget* strip, QWidget* summary, QGridLayout* boxes,
                                                       QList<QWidget*>& tabOrder);
    // The reference tables first, then Data1.
    void openSources(DataSource* dataSpecies, DataSource* dataLure, DataSource* dataColor);
};

} // namespace quorvik
