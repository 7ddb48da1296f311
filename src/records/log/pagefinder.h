#pragma once

#include "data/datasource.h"

#include <QWidget>

class QLabel;

namespace quorvik {

struct Services;
class DataList;

// frmFinddiary: every page of the fishing log listed twice, by subject and by date, side by side (line k
// of both lists is the same page). A single click moves the fishing log window to that page and closes
// the finder.
class PageFinder final : public QWidget
{
    Q_OBJECT
public:
    explicit PageFinder(Services& services, QWidget* parent = nullptr);
    ~PageFinder() override;

    DataList* subjects() const { return m_subjects; }
    DataList* dates() const { return m_dates; }

private:
    void writeCount();
    void pick(Bookmark page);

    Services& m_services;
    DataSource* m_data = nullptr;
    DataList* m_subjects = nullptr; // DBList1
    DataList* m_dates = nullptr;    // DBList2
    QLabel* m_count = nullptr;      // Label4
    bool m_picked = false;
};

} // namespace quorvik
