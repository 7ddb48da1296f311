#pragma once

#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QTabWidget;

namespace quorvik {

struct Services;
class DataSource;
class RecordSet;
class KeyedToolbar;

// frmFgear: the gear log on three tabs (rods and reels, boat and motor, other equipment), each a record
// window of its own over its own table, with its own toolbar and moves. Hides nothing itself: the main
// window hides when it opens this one, and this one shows it again whenever it unloads.
class GearWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTabs = 3;

    explicit GearWindow(Services& services, QWidget* parent = nullptr);
    ~GearWindow() override;

    RecordSet* records(int tab) const { return m_pages.at(tab).records; }
    KeyedToolbar* toolbar(int tab) const { return m_pages.at(tab).toolbar; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Page
    {
        DataSource* data = nullptr;
        RecordSet* records = nullptr;
        KeyedToolbar* toolbar = nullptr;
        QGroupBox* frame = nullptr;
        QList<QWidget*> boxes;
        QWidget* newFocus = nullptr;
        QWidget* firstText = nullptr;
    };

    // Data source of each tab.
    void createDataSources(Services& services);
    // Label22, the count over the tabs.
    void createCount();
    // SSTab1 with its three pages.
    void createTabs();
    // The picture strip beside the count and the tabs.
    void createLayout();
    // Opens the three data sources, warning when they cannot.
    void openSources(Services& services);
    // Each tab's bound boxes, record set, Print and Help.
    void makeRecordSets();
    // A chosen tab colours the count; each activation counts the rods.
    void watchActivation(Services& services);

    QWidget* buildRodsPage();
    QWidget* buildBoatPage();
    QWidget* buildEquipmentPage();
    QWidget* pageFrame(int tab, QWidget* page, QLayout* body);
    void setUpRecords(int tab);
    void tabChosen(int tab);

    Services& m_services;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_count = nullptr;
    std::array<Page, kTabs> m_pages;
};

} // namespace quorvik
