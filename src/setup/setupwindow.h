#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace quorvik {

struct Services;
class DataSource;
class RecordSet;
class ReferenceList;

// frmSetup: the service details (the one row of Guide Info) and the eight reference lists, on three
// panels switched by the buttons of the left column. Its unload shows the main window again.
class SetupWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit SetupWindow(Services& services, QWidget* parent = nullptr);
    ~SetupWindow() override;

    RecordSet* serviceDetails() const { return m_details; }
    const QList<ReferenceList*>& lists() const { return m_lists; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The panel buttons and the editing notice; returns the panel button size.
    QSize createPanelButtons();
    // The Service Info panel, the instructions and the two list panels, in one container.
    QWidget* createPanels();
    // Help and Close, then the left column beside the panels.
    void createLayout(QSize panelSize, QWidget* right);
    // The panel buttons, Help and Close.
    void connectCommands();
    // The state codes, the data sources on their first rows and the bound boxes.
    void openSources(Services& services);
    // The service details record set and the reference lists' record behaviour.
    void makeRecordSets(Services& services);

    QWidget* buildInfoPanel();
    QWidget* buildListPanel(const char* name, int panel);
    void showPanel(QWidget* panel);
    void showHelp();
    void showMainWindow();

    Services& m_services;
    DataSource* m_data1 = nullptr;
    RecordSet* m_details = nullptr;
    QList<ReferenceList*> m_lists;

    QAbstractButton* m_info = nullptr;
    QAbstractButton* m_rates = nullptr;
    QAbstractButton* m_fishing = nullptr;
    QAbstractButton* m_help = nullptr;
    QAbstractButton* m_close = nullptr;
    QLabel* m_notice = nullptr;
    QWidget* m_picInfo = nullptr;
    QWidget* m_picTrip = nullptr;
    QWidget* m_picFish = nullptr;
    QList<QLineEdit*> m_detailBoxes;
    QComboBox* m_state = nullptr;
    bool m_mainShown = false;
};

} // namespace quorvik
