#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <utility>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace quorvik {

class Database;
class DataSource;
class MessageService;
class RecordCommand;
class RecordSet;

// One reference list of the setup window as data: where it stands, its table and field, the names of
// its controls and its texts. The eight lists differ only in these values.
struct ReferenceListInfo
{
    enum class Panel { Trip, Fishing };
    // The list's own step after a successful Save, before the browse state comes back.
    enum class AfterSave { Nothing, Focus, LastThenFocus };

    Panel panel;
    const char* frame; // the list's frame, Picture2..Picture9
    const char* title;
    const char* label;
    bool dollar; // a "$" before the box
    const char* table;
    const char* field;
    const char* dataSource;
    const char* box;
    const char* noun;
    const char* suffix;     // cmdAdd + suffix, cmdEdit + suffix...
    const char* moveSuffix; // cmdBack + moveSuffix, cmdNext + moveSuffix
    const char* emptyEntry;
    const char* saved;
    const char* guardLast; // third line of the delete guard; nullptr: the common line
    AfterSave afterSave;
    bool focusOnCancel;
};

// The eight lists in the order they stand on their panels from the top: the Fishing panel's five, then the
// Trip panel's three.
const QList<ReferenceListInfo>& referenceLists();

// One list frame: the title, the label, the bound box, the hidden data source and the row of seven
// buttons. attach() gives it the record-window behaviour once the window's shared controls exist.
class ReferenceList final : public QFrame
{
    Q_OBJECT
public:
    ReferenceList(const ReferenceListInfo& info, Database& database, QWidget* parent);
    ~ReferenceList() override;

    // Opens the data source on the table's first row; false with the reason in `error`.
    bool open(QString* error);
    // Binds the box to the field, on a data source opened by its window.
    void bindBox();
    // window: parent of the boxes; notice: the shared editing notice; browseOnly: the controls of the
    // window that only the browse state may use (panel buttons, Help, Close, the panel's other frames).
    void attach(MessageService& messages, QWidget* window, QWidget* notice, const QList<RecordCommand>& browseOnly);

    const ReferenceListInfo& info() const { return m_info; }
    DataSource* data() const { return m_data; }
    QLineEdit* box() const { return m_box; }
    RecordSet* records() const { return m_records; }

private:
    // The bold title; returns it with its font.
    std::pair<QLabel*, QFont> createTitle(const ReferenceListInfo& info);
    // The caption, the dollar sign of an amount list and the box.
    QHBoxLayout* createEntry(const ReferenceListInfo& info, const QFont& bold);
    // Back, Next and Delete, then Add, Edit, Cancel and Save.
    QHBoxLayout* createButtons(const ReferenceListInfo& info);
    // The title over the entry and the buttons.
    void createLayout(QLabel* title, QHBoxLayout* entry, QHBoxLayout* buttons);
    // The data source on the list's table.
    void createDataSource(const ReferenceListInfo& info, Database& database);

    ReferenceListInfo m_info;
    DataSource* m_data = nullptr;
    QLineEdit* m_box = nullptr;
    RecordSet* m_records = nullptr;
};

} // namespace quorvik
