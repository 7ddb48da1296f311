#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QWidget>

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
    void save();
    void cancel();

    Services& m_services;
    DataSource* m_data1 = nullptr;
};

} // namespace quorvik
