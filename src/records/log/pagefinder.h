#pragma once

#include "data/datasource.h"

#include <QWidget>

#include <tuple>
#include <utility>

class QLabel;
class QPushButton;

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
    // Data1 on the Diary table, warning when it cannot be opened.
    void openSource(Services& services);
    // The two lists on Data1; returns their captions.
    std::pair<QLabel*, QLabel*> createLists();
    // The lists scroll, pick and highlight together.
    void connectLists();
    // Escape closes the finder.
    void closeOnEscape();
    // The instruction, the picture, the page count and Close; returns all but the count.
    std::tuple<QLabel*, QLabel*, QPushButton*> createBottomRow();
    // The lists above the instruction and the bottom row.
    void createLayout(QLabel* subjectLabel, QLabel* dateLabel, QLabel* instruction, QLabel* picture,
                      QPushButton* close);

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
