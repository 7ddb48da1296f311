/*
 * Tests RecordSet, which takes a RecordSetup naming a window, its data source, its bound boxes,
 * its commands and its texts, and switches the window between browsing and editing. While
 * browsing, the bound boxes are locked and the browse-only commands are enabled. While editing,
 * the key box is checked on save, refused writes are reported and the stateChanged callback is
 * told. Three helper windows build typical setups: an edit-only set that refuses closing, a
 * toolbar set with the count in its caption and its own delete question, and two sets on the tabs
 * of one window. Before a step that shows a box, each test calls expectOk or expectYes on
 * env.messages, then reads the recorded text, icon or title.
 */
#include "data/datasource.h"
#include "data/recordwindow.h"
#include "testenv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

// Delivers the pending deleteLater events, so that a window closed with WA_DeleteOnClose is really
// destroyed and its QPointer becomes null.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- an Edit-only set with a refused close and no confirmation (service details, invoice) ----

struct EditOnlyWindow
{
    // The window has no parent and deletes itself on an accepted close. alive tracks whether it
    // still exists.
    explicit EditOnlyWindow(TestEnv& env) : window(new QWidget)
    {
        window->setAttribute(Qt::WA_DeleteOnClose);
        alive = window;
        auto* layout = new QVBoxLayout(window);
        data = new DataSource(env.database, QStringLiteral("Guide Info"), window);
        name = new QLineEdit(window);
        state = new QComboBox(window);
        state->addItems({QStringLiteral("AK"), QStringLiteral("AL"), QStringLiteral("AR")});
        state->setEditable(true);
        edit = new QPushButton(QStringLiteral("Edit"), window);
        cancel = new QPushButton(QStringLiteral("Cancel"), window);
        save = new QPushButton(QStringLiteral("Save"), window);
        help = new QPushButton(QStringLiteral("Help"), window);
        for (QWidget* w : std::initializer_list<QWidget*>{name, state, edit, cancel, save, help})
            layout->addWidget(w);
        // The source is opened before any box is bound to it.
        EXPECT_TRUE(data->open());
        data->bind(name, QStringLiteral("Guide Name"));
        data->bind(state, QStringLiteral("State"));

        RecordSetup s;
        s.window = window;
        s.data = data;
        // The bound boxes are locked while browsing. The key box must not be empty on save, or the
        // emptyKey text is shown.
        s.boundBoxes = {name, state};
        s.keyBox = name;
        s.editCommand = edit;
        s.cancelCommand = cancel;
        s.saveCommand = save;
        // Help is enabled only while browsing.
        s.browseOnly = {RecordCommand(help)};
        s.noun = QStringLiteral("Guide Service");
        s.emptyKey = QStringLiteral("Please enter the name of your Guide Service.");
        // With this false, Edit leaves no selection in the name box.
        s.selectOnEdit = false;
        s.clearSelectionOnCancel = false;
        s.bookmarkLastModified = false;
        // Shown when the window is closed during editing.
        s.closeRefusal = QStringLiteral("Please click the Save or Cancel button before exiting.");
        // Shown when the database refuses the write.
        s.saveFailure = QStringLiteral("No Text Box can be Blank.\nPlease enter a Zero or a Dollar Amount.");
        // Records every state change. Construction already reports browsing, as the test's first
        // check shows.
        s.stateChanged = [this](bool editing) { states << editing; };
        records = new RecordSet(env.messages, std::move(s), window);
        window->show();
    }
    // Skipped when an accepted close has already deleted the window. The data sources are unloaded
    // before the window is deleted.
    ~EditOnlyWindow()
    {
        if (alive) {
            unloadDataSources(alive);
            delete alive;
        }
    }

    QWidget* window;
    QPointer<QWidget> alive;
    DataSource* data;
    QLineEdit* name;
    QComboBox* state;
    QPushButton *edit, *cancel, *save, *help;
    RecordSet* records;
    QList<bool> states;
};

TEST(RecordSet, EditOnlySetWithRefusedCloseAndNoConfirmation)
{
    TestEnv env;
    EditOnlyWindow w(env);
    const QString stored = w.name->text();
    EXPECT_EQ(w.states, (QList<bool>{false}));
    EXPECT_TRUE(w.name->isReadOnly());
    // A combo box has no read-only flag, so its lock is queried through isBoxLocked.
    EXPECT_TRUE(isBoxLocked(w.state));
    EXPECT_FALSE(w.cancel->isEnabled());
    EXPECT_FALSE(w.save->isEnabled());
    EXPECT_TRUE(w.help->isEnabled());

    // A locked drop-down offers no choice.
    w.state->setCurrentIndex(0);
    QTest::keyClick(w.state, Qt::Key_Down);
    EXPECT_EQ(w.state->currentText(), QStringLiteral("AK"));

    QTest::mouseClick(w.edit, Qt::LeftButton);
    EXPECT_EQ(w.states.last(), true);
    EXPECT_FALSE(w.name->isReadOnly());
    EXPECT_FALSE(isBoxLocked(w.state));
    EXPECT_FALSE(w.help->isEnabled());
    EXPECT_FALSE(w.edit->isEnabled());
    EXPECT_EQ(w.window->focusWidget(), w.name);
    EXPECT_FALSE(w.name->hasSelectedText());
    QTest::keyClick(w.state, Qt::Key_Down);
    EXPECT_EQ(w.state->currentText(), QStringLiteral("AL"));

    // The close box is refused while editing.
    env.messages.expectOk();
    // close() returns false when the close is refused. The deferred deletes are then delivered to
    // show that the window survived.
    EXPECT_FALSE(w.window->close());
    processDeletes();
    ASSERT_TRUE(w.alive);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please click the Save or Cancel button before exiting."));
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(w.records->isEditing());

    // An empty key box makes the save stop with the emptyKey text.
    w.name->clear();
    env.messages.expectOk();
    QTest::mouseClick(w.save, Qt::LeftButton);
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Please enter the name of your Guide Service."));
    EXPECT_TRUE(w.records->isEditing());

    QTest::keyClicks(w.name, QStringLiteral("Bass Busters"));
    // A refused write shows the set's own warning and keeps the editing state.
    env.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"Guide Info\" "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    env.messages.expectOk();
    QTest::mouseClick(w.save, Qt::LeftButton);
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("No Text Box can be Blank.\nPlease enter a Zero or a Dollar Amount."));
    EXPECT_TRUE(w.records->isEditing());
    // The failed write leaves the row's change pending, so a later save can still write it.
    EXPECT_TRUE(w.data->isPending());
    env.exec(QStringLiteral("DROP TRIGGER refuse"));
    QTest::mouseClick(w.save, Qt::LeftButton);
    // The three boxes are the close refusal, the empty key and the refused write. This setup has
    // no saved text, so a good save adds none.
    EXPECT_EQ(env.messages.count(), 3); // no confirmation
    EXPECT_FALSE(w.records->isEditing());
    EXPECT_EQ(env.fieldOf(QStringLiteral("Guide Info"), w.data->bookmark(), QStringLiteral("Guide Name")),
              QStringLiteral("Bass Busters"));
    EXPECT_EQ(env.fieldOf(QStringLiteral("Guide Info"), w.data->bookmark(), QStringLiteral("State")),
              QStringLiteral("AL"));
    // The stored name differs, so the checks above prove that a real write happened.
    EXPECT_NE(stored, QStringLiteral("Bass Busters"));

    // Browsing again, the close box closes.
    EXPECT_TRUE(w.window->close());
    processDeletes();
    EXPECT_TRUE(w.alive.isNull());
}

// ---- a toolbar set with the count in the caption and a question of its own (fishing patterns) ----

struct ToolbarWindow
{
    // The toolbar reads: a separator, the five record commands, a separator, then Print, Help and
    // Exit, ten positions in all.
    explicit ToolbarWindow(TestEnv& env) : window(new QWidget)
    {
        auto* layout = new QVBoxLayout(window);
        toolbar = new QToolBar(window);
        layout->addWidget(toolbar);
        lake = new QLineEdit(window);
        layout->addWidget(lake);
        data = new DataSource(env.database, QStringLiteral("Patterns"), window);
        EXPECT_TRUE(data->open());
        data->bind(lake, QStringLiteral("Lake"));
        toolbar->addSeparator();
        for (const char* key : {"New", "Edit", "Undo", "Save", "Delete"})
            actions[key] = toolbar->addAction(QLatin1String(key));
        toolbar->addSeparator();
        for (const char* key : {"Print", "Help", "Exit"})
            actions[key] = toolbar->addAction(QLatin1String(key));

        RecordSetup s;
        s.window = window;
        s.data = data;
        s.boundBoxes = {lake};
        s.keyBox = lake;
        s.newCommand = actions["New"];
        s.editCommand = actions["Edit"];
        s.cancelCommand = actions["Undo"];
        s.saveCommand = actions["Save"];
        s.deleteCommand = actions["Delete"];
        s.browseOnly = {actions["Print"], actions["Help"], actions["Exit"]};
        s.noun = QStringLiteral("Pattern");
        s.emptyKey = QStringLiteral("Please enter a Lake or click Cancel.");
        s.saved = QStringLiteral("Changes have been Saved.");
        // Called with the row count after writes. The caption shows the count between fixed words.
        s.writeCount = [this](int count) {
            window->setWindowTitle(QStringLiteral("  ") + QString::number(count) +
                                   QStringLiteral(" Fishing Patterns Saved"));
        };
        // Built when Delete is triggered, so it quotes the lake of the row shown at that moment.
        s.deleteQuestionFor = [this] {
            return QStringLiteral("Are you sure you want to delete this Pattern for ") + lake->text() +
                   QStringLiteral(" ?");
        };
        records = new RecordSet(env.messages, std::move(s), window);
        // Sets the first caption. Without this call the caption would stay empty until the first
        // write.
        records->rewriteCount();
    }
    ~ToolbarWindow()
    {
        unloadDataSources(window);
        delete window;
    }
    // Enabled state of the toolbar by position, separators counted (always false).
    QList<bool> positions() const
    {
        QList<bool> list;
        for (QAction* a : toolbar->actions())
            list << (!a->isSeparator() && a->isEnabled());
        return list;
    }

    QWidget* window;
    QToolBar* toolbar;
    QLineEdit* lake;
    DataSource* data;
    std::map<std::string, QAction*> actions;
    RecordSet* records;
};

TEST(RecordSet, ToolbarActionsWithCountInTheCaption)
{
    TestEnv env;
    env.clearTable(QStringLiteral("Patterns"));
    // Three rows, the second with an empty lake, for the delete question below.
    env.exec(QStringLiteral("INSERT INTO Patterns (Lake) VALUES ('Lake Erie'), (''), ('Table Rock')"));
    ToolbarWindow w(env);
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("  3 Fishing Patterns Saved"));
    // Browsing enables New, Edit, Delete, Print, Help and Exit. Editing enables only Undo and
    // Save.
    const QList<bool> browse{false, true, true, false, false, true, false, true, true, true};
    const QList<bool> editing{false, false, false, true, true, false, false, false, false, false};
    EXPECT_EQ(w.positions(), browse);

    w.actions["New"]->trigger();
    EXPECT_EQ(w.positions(), editing);
    // The caption keeps its count while editing and changes only after a write.
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("  3 Fishing Patterns Saved"));
    w.actions["Delete"]->trigger(); // disabled: nothing
    QTest::keyClicks(w.lake, QStringLiteral("Bull Shoals"));
    env.messages.expectOk();
    w.actions["Save"]->trigger();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Changes have been Saved."));
    EXPECT_EQ(w.positions(), browse);
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("  4 Fishing Patterns Saved"));
    EXPECT_EQ(w.lake->text(), QStringLiteral("Bull Shoals"));

    // The question is made from the row shown; an empty lake leaves two blanks before the mark.
    w.data->moveFirst();
    // The second row, the one with the empty lake.
    w.data->moveNext();
    // The question is answered Yes, so the row is deleted, the next row is shown and the count
    // drops back to 3.
    env.messages.expectYes();
    w.actions["Delete"]->trigger();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Are you sure you want to delete this Pattern for  ?"));
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Delete Information"));
    EXPECT_EQ(w.lake->text(), QStringLiteral("Table Rock"));
    EXPECT_EQ(w.window->windowTitle(), QStringLiteral("  3 Fishing Patterns Saved"));
}

// ---- two sets in one window, each on its own tab (fishing gear) ----

struct TabbedWindow
{
    // Each page holds a box and New, Save and Next buttons, bound to Rods."Reel Make" and
    // Boat."Boat" respectively.
    explicit TabbedWindow(TestEnv& env) : window(new QWidget)
    {
        auto* layout = new QVBoxLayout(window);
        tabs = new QTabWidget(window);
        layout->addWidget(tabs);
        const std::pair<const char*, const char*> tables[] = {{"Rods", "Reel Make"}, {"Boat", "Boat"}};
        for (int i = 0; i < 2; ++i) {
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            auto& p = pages[i];
            p.box = new QLineEdit(page);
            p.add = new QPushButton(QStringLiteral("New"), page);
            p.save = new QPushButton(QStringLiteral("Save"), page);
            p.next = new QPushButton(QStringLiteral("Next"), page);
            for (QWidget* c : std::initializer_list<QWidget*>{p.box, p.add, p.save, p.next})
                pageLayout->addWidget(c);
            tabs->addTab(page, QLatin1String(tables[i].first));
            p.data = new DataSource(env.database, QLatin1String(tables[i].first), window);
            EXPECT_TRUE(p.data->open());
            p.data->bind(p.box, QLatin1String(tables[i].second));
        }
        // The sets are made only after both tabs exist, because each set's stateChanged callback
        // runs once at construction and sets the enabled state of the other tab.
        for (int i = 0; i < 2; ++i) {
            auto& p = pages[i];
            RecordSetup s;
            s.window = window;
            s.data = p.data;
            s.boundBoxes = {p.box};
            // Focus for New is given without a key box, so saving checks no box for emptiness.
            s.newFocus = p.box;
            s.newCommand = p.add;
            s.saveCommand = p.save;
            s.next = p.next;
            s.noun = i == 0 ? QStringLiteral("Rod and Reel") : QStringLiteral("Boat and Motor");
            // Rods gives no text of its own, so the standard "This is the last Rod and Reel." is
            // shown. Boats uses its own text.
            s.lastNotice = i == 0 ? QString() : QStringLiteral("This is the last boat record.");
            s.saved = QStringLiteral("Changes have been saved.");
            const int other = 1 - i;
            // While one set edits, the other set's tab is disabled, and it is enabled again once
            // that set browses.
            s.stateChanged = [this, other](bool editing) { tabs->setTabEnabled(other, !editing); };
            p.records = new RecordSet(env.messages, std::move(s), window);
        }
    }
    ~TabbedWindow()
    {
        unloadDataSources(window);
        delete window;
    }

    struct Page
    {
        QLineEdit* box;
        QPushButton *add, *save, *next;
        DataSource* data;
        RecordSet* records;
    };
    QWidget* window;
    QTabWidget* tabs;
    Page pages[2];
};

TEST(RecordSet, SetsOfOneWindowKeepTheirOwnStateAndRow)
{
    TestEnv env;
    // A second rod row, so that Next on Rods has somewhere to go.
    env.exec(QStringLiteral("INSERT INTO Rods (\"Reel Make\") VALUES ('second reel')"));
    TabbedWindow w(env);
    auto& rods = w.pages[0];
    auto& boats = w.pages[1];
    rods.next->click();
    EXPECT_EQ(rods.box->text(), QStringLiteral("second reel"));

    boats.add->click();
    EXPECT_TRUE(boats.records->isEditing());
    EXPECT_FALSE(rods.records->isEditing());
    EXPECT_FALSE(w.tabs->isTabEnabled(0));
    EXPECT_TRUE(w.tabs->isTabEnabled(1));
    EXPECT_FALSE(boats.box->isReadOnly());
    EXPECT_TRUE(rods.box->isReadOnly());
    QTest::keyClicks(boats.box, QStringLiteral("Skeeter"));
    env.messages.expectOk(); // no key box: anything is saved
    boats.save->click();
    EXPECT_TRUE(w.tabs->isTabEnabled(0));
    // Each set kept its own row through the other's edit and save.
    EXPECT_EQ(rods.box->text(), QStringLiteral("second reel"));
    EXPECT_EQ(boats.box->text(), QStringLiteral("Skeeter"));

    env.messages.expectOk();
    boats.next->click();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last boat record."));
    env.messages.expectOk();
    // Rods is on its second and last row, so Next shows the standard notice.
    rods.next->click();
    EXPECT_EQ(env.messages.last().text, QStringLiteral("This is the last Rod and Reel."));
}

// ---- failing steps are reported and the program goes on ----

TEST(RecordSet, FailingStepsOnAnEmptyTableAreReported)
{
    TestEnv env;
    // An empty Diary table, so every step fails.
    env.clearTable(QStringLiteral("Diary"));
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* data = new DataSource(env.database, QStringLiteral("Diary"), &window);
    data->open();
    data->bind(box, QStringLiteral("Subject"));
    RecordSetup s;
    s.window = &window;
    s.data = data;
    s.boundBoxes = {box};
    s.keyBox = box;
    s.noun = QStringLiteral("page");
    // Built without a parent and destroyed before the window, which is declared earlier.
    RecordSet records(env.messages, std::move(s));

    // Each step is a RecordSet member paired with the start of the warning it must show.
    const std::pair<void (RecordSet::*)(), const char*> steps[] = {
        {&RecordSet::editRecord, "This page could not be opened for editing."},
        {&RecordSet::moveFirst, "Could not move to the first page."},
        {&RecordSet::moveNext, "Could not move to another page."},
        {&RecordSet::moveBack, "Could not move to another page."},
    };
    for (const auto& [step, text] : steps) {
        env.messages.expectOk();
        (records.*step)();
        // Only the start of the text is compared.
        EXPECT_TRUE(env.messages.last().text.startsWith(QString::fromLatin1(text))) << text;
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        EXPECT_FALSE(records.isEditing());
        // A failed step leaves the set browsing, with its box locked.
        EXPECT_TRUE(box->isReadOnly());
    }
    // The data sources are unloaded before the window on the stack is destroyed.
    unloadDataSources(&window);
}

// The standard texts are built from the noun alone, with no window or data involved.
TEST(RecordSet, StandardTextsOfANoun)
{
    EXPECT_EQ(RecordSet::firstNoticeOf(QStringLiteral("Lake")), QStringLiteral("This is the first Lake."));
    EXPECT_EQ(RecordSet::lastNoticeOf(QStringLiteral("Deposit Amount")),
              QStringLiteral("This is the last Deposit Amount."));
    EXPECT_EQ(RecordSet::deleteGuardOf(QStringLiteral("Color")),
              (QStringList{"This Color can not be deleted.", "You can edit this Color.",
                           "At least one record has to be present at all times."}));
    EXPECT_EQ(RecordSet::deleteQuestionOf(QStringLiteral("Trip Rate")),
              QStringLiteral("Are you sure you want to delete this Trip Rate?"));
}

} // namespace
