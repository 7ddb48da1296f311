// The database utility window: its layout and load, Backup, Restore, Repair, Help, Exit, and how the
// backup question at shutdown hands over to it.

#include "app/startup.h"
#include "app/windowfactories.h"
#include "data/shippedfiles.h"
#include "dbfiles.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/programfolder.h"
#include "setup/databasefile.h"
#include "setup/dbutility.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quorvik::test {
namespace {

const QString kUtility = QStringLiteral("frmDbutility");
const QString kNotRestored = QStringLiteral("Database has not been restored.");

// Sending the posted DeferredDelete events for every object (null receiver) destroys windows
// queued with deleteLater without running an event loop, so QPointer checks that follow see them
// as gone.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How many open descriptors of this process refer to the file.
int openDescriptorsOf(const QString& file)
{
    // Both sides are compared as resolved paths: each /proc/self/fd entry is a link whose target
    // is an absolute path, so the database path is made canonical too, and a file opened twice
    // counts as two.
    const QString target = QFileInfo(file).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target)
            ++count;
    return count;
}

// Each test gets a fresh TestEnv, a temporary folder standing for the user's own folders, and the
// window pointer that open() sets and child() searches in.
class DbUtilityTest : public ::testing::Test
{
protected:
    DbUtilityTest()
    {
        // The factory must be registered before open(), or env.windows.show(kUtility) has nothing
        // to build the window with.
        env.windows.registerFactory(kUtility, makeDatabaseUtility);
        EXPECT_TRUE(m_elsewhere.isValid());
    }

    // The utility as the backup question shows it: with no connection to the file left open.
    DatabaseUtility* open()
    {
        // Closing the environment's connection first leaves the file as the backup question leaves
        // it, so Restore and Repair can replace it.
        env.database.close();
        // show() returns a plain widget; the cast yields null if the factory built another type,
        // which the next check records without stopping the test.
        auto* w = qobject_cast<DatabaseUtility*>(env.windows.show(kUtility));
        EXPECT_NE(w, nullptr);
        if (w) {
            // Waiting for exposure makes visibility, focus and cursor checks meaningful on the
            // real window.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        m_window = w;
        return w;
    }

    template <typename T = QWidget> T* child(const char* name) const
    {
        // findChild searches all descendants by object name; with no window yet shown, null is
        // returned and reported with the name asked for.
        T* found = m_window ? m_window->findChild<T*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }

    // Clicks a command and waits until it has ended and said so.
    void runCommand(const char* name)
    {
        child<QPushButton>(name)->click();
        // qWaitFor keeps processing events while it polls, so the end of the command can reach the
        // window; the limit is 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->isBusy(); }, 20000));
        EXPECT_EQ(m_window->cursor().shape(), Qt::ArrowCursor);
        EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    }

    QString folder(const QString& name) const
    {
        // The folder is made on demand under the temporary folder; calling it twice with one name
        // returns the same existing path.
        const QString path = m_elsewhere.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    void expectBox(MsgIcon icon, const QString& text, const QString& title = QStringLiteral("Quorvik"))
    {
        // Only the most recent message box is compared; the ASSERT leaves this helper, not the
        // calling test, when no box was recorded.
        ASSERT_GT(env.messages.count(), 0);
        EXPECT_EQ(env.messages.last().icon, icon);
        EXPECT_EQ(env.messages.last().text, text);
        EXPECT_EQ(env.messages.last().title, title);
    }

    TestEnv env;
    QTemporaryDir m_elsewhere; // the user's folders: backups, USB drives
    // Not owned: set by open() and left null until then, so child() finds nothing before the
    // window is shown.
    DatabaseUtility* m_window = nullptr;
};

TEST_F(DbUtilityTest, OpensOnBackupWithTheTextsTheSizeAndTheFocusOnExit)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Quorvik Database Utility"));
    EXPECT_EQ(m_window->minimumSize(), m_window->maximumSize()); // fixed border
    auto* tabs = child<QTabWidget>("SSTab1");
    // Asserted rather than expected, because the tab texts below index tabs 0 to 2.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Backup"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Restore"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Repair"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    for (const auto& [name, caption] :
         {std::pair{"cmdBackup", "Backup"}, std::pair{"cmdRestore", "Restore"}, std::pair{"cmdRepair", "Repair"},
          std::pair{"cmdHelp", "Help"}, std::pair{"cmdExit", "Exit"}})
        EXPECT_EQ(child<QPushButton>(name)->text(), QString::fromLatin1(caption));
    // A null pixmap's cache key is the reference, so the check passes only when the picture label
    // holds some image.
    EXPECT_NE(child<QLabel>("Image1")->pixmap().cacheKey(), QPixmap().cacheKey());

    // Texts are gathered from every label in the window, so the check below does not depend on
    // which label holds which paragraph.
    QStringList texts;
    for (const QLabel* label : m_window->findChildren<QLabel*>())
        texts << label->text();
    for (const char* expected :
         {"You should always backup the database after adding a lot of new information or deleting several logs. If "
          "you have just viewed your information, then there is no need to do a backup.",
          "When you click the Backup button, a Folder Dialog box appears. Just navigate to the folder, floppy drive, "
          "USB "
          "drive, or wherever you want to save the backup and then click the \"Save\" button. The file will be saved "
          "as "
          "\"trelby\".",
          "This will restore a previously saved backup of your database.",
          "Clicking the \"Restore\" button opens a Folder Dialog box. Navigate to the folder, floppy disk, or wherever "
          "you saved your backup database and select the \"trelby\" file. Click the \"Open\" button and your backup "
          "will be restored to the program. Restart Quorvik and your backed up information will be displayed.",
          "If Quorvik has been closed by accident, such as a crash or computer malfunction, you should immediately do "
          "a Repair before using the program again.",
          "The \"Repair\" button not only fixes a damaged database, it also compresses or get rids of the empty "
          "records that remain when you delete items.",
          "Current Size:", "After Repair:"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_EQ(child<QGroupBox>("Frame1")->title(), QStringLiteral("Database Size"));
    EXPECT_EQ(child<QLabel>("Label5")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(child<QLabel>("Label8")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(child<QLabel>("Label9")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    // The load-time size comes from the file length through the same formatting helper the window
    // uses.
    EXPECT_EQ(text("Label8"), fileSizeText(QFileInfo(env.databasePath()).size()));
    // The after-repair size stays "?" until a repair has run.
    EXPECT_EQ(text("Label9"), QStringLiteral("?"));
    EXPECT_EQ(child<HelpDialog>("dlgHelp")->helpFile(), env.services.file(QStringLiteral("trelby.hlp")));

    // Exit, Help, the tabs, then the Backup button of the tab shown.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    QStringList order;
    // Four Tab presses walk the focus chain from where the window put it; each focused widget's
    // name is recorded before the key moves focus on.
    for (int i = 0; i < 4; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // The focus lands on the tab widget's inner QTabBar, so it is recorded under the tab
        // widget's name.
        order << (qobject_cast<QTabBar*>(focus) ? QStringLiteral("SSTab1") : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"cmdExit", "cmdHelp", "SSTab1", "cmdBackup"}));
}

TEST(DbUtilitySize, ShowsTheLengthDividedBy1024)
{
    // Worked numbers: 1245184 / 1024 = 1216 exactly, shown as "1216 KB"; 1245696 is 512 bytes
    // more, so 1216.5, shown with its fraction.
    for (const auto& [bytes, shown] : {std::pair{1245184, "1216 KB"}, std::pair{1245696, "1216.5 KB"}}) {
        TestEnv env(false);
        // The file holds only 'x' bytes, no database, so the label can only come from the file's
        // length.
        ASSERT_TRUE(writeFile(env.databasePath(), QByteArray(bytes, 'x')));
        env.windows.registerFactory(kUtility, makeDatabaseUtility);
        QWidget* w = env.windows.show(kUtility);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label8"))->text(), QString::fromLatin1(shown));
    }
}

TEST_F(DbUtilityTest, BackupWritesTrelbyMdbWhateverNameWasTypedAndReplacesTheEarlierOne)
{
    // A row added to the live file lets the backup's contents be told apart from the earlier
    // backup.
    env.exec(QStringLiteral("INSERT INTO Reminder VALUES ('2026-06-01', 'Backed up')"));
    const QString usb = folder(QStringLiteral("usb"));
    // An older backup with different rows sits where the new one goes, to prove it is replaced.
    ASSERT_TRUE(makeDatabase(usb + QStringLiteral("/trelby.mdb"), 2, QStringLiteral("earlier")));
    open();
    // The dialog answers with a name other than trelby; the files left afterwards show which name
    // is written.
    env.files.expect(usb + QStringLiteral("/my backup"));
    // The information box that ends the backup is answered with OK.
    env.messages.expectOk();

    auto* command = child<QPushButton>("cmdBackup");
    // click() returns while the copy is still running, so the busy state can be checked before
    // waiting.
    command->click();
    // At work: the busy pointer, the commands disabled and the progress shown.
    EXPECT_TRUE(m_window->isBusy());
    EXPECT_EQ(m_window->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_FALSE(child<QPushButton>("cmdRepair")->isEnabled());
    EXPECT_TRUE(child<QProgressBar>("ProgressBar1")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->isBusy(); }, 20000));
    EXPECT_EQ(m_window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(command->isEnabled());

    ASSERT_EQ(env.files.requests.size(), 1);
    const FileDialogRequest& request = env.files.requests.first();
    EXPECT_EQ(request.title, QStringLiteral("Save Database Backup"));
    EXPECT_EQ(request.fileName, QStringLiteral("trelby"));
    // Shown as "Database Files (*.mdb*)", matching "*.mdb" only.
    EXPECT_EQ(request.filter, QStringLiteral("Database Files (*.mdb*) (*.mdb)"));
    EXPECT_TRUE(request.hideFilterPattern);
    EXPECT_EQ(request.startFolder, documentsFolder());
    EXPECT_TRUE(QFileInfo(request.startFolder).isDir()); // an existing folder, never a name typed in
    EXPECT_TRUE(request.askBeforeReplacing);
    expectBox(MsgIcon::Information, QStringLiteral("Backup has been saved."));
    // Only trelby.mdb is in the folder: nothing was written under the typed name and the earlier
    // backup was replaced, not kept beside it.
    EXPECT_EQ(filesIn(usb), QStringList{QStringLiteral("trelby.mdb")});
    EXPECT_EQ(rowsOf(usb + QStringLiteral("/trelby.mdb")), rowsOf(env.databasePath()));
    // rowsOf gives each row as table, rowid, then fields, joined by '|'.
    EXPECT_TRUE(
        rowsOf(usb + QStringLiteral("/trelby.mdb")).contains(QStringLiteral("Reminder|2|2026-06-01|Backed up")));
}

TEST_F(DbUtilityTest, BackupCancelledSaysNothingAndAFailedOneSaysNoBackupWasMade)
{
    const QString usb = folder(QStringLiteral("usb"));
    open();
    // An empty answer stands for a cancelled dialog.
    env.files.expect(QString());
    child<QPushButton>("cmdBackup")->click();
    // A cancel never starts the work: the window is not busy and no box is shown.
    EXPECT_FALSE(m_window->isBusy());
    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_EQ(m_window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(filesIn(usb), QStringList{});

    // The folder holds a folder named "trelby.mdb": the copy cannot take its place.
    ASSERT_TRUE(QDir().mkpath(usb + QStringLiteral("/trelby.mdb")));
    // The chosen name resolves to trelby.mdb in the same folder, where a folder now sits.
    env.files.expect(usb + QStringLiteral("/trelby"));
    env.messages.expectOk();
    runCommand("cmdBackup");
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
    EXPECT_TRUE(env.messages.last().text.startsWith(QStringLiteral("Backup has not been saved.\n")))
        << env.messages.last().text.toStdString();
    EXPECT_EQ(filesIn(usb), QStringList{});
    // The folder in the way is untouched by the failed copy.
    EXPECT_TRUE(QFileInfo(usb + QStringLiteral("/trelby.mdb")).isDir());
}

TEST_F(DbUtilityTest, RestoreTakesTheTrelbyMdbOfTheChosenFilesFolder)
{
    const QString saved = folder(QStringLiteral("saved"));
    ASSERT_TRUE(makeDatabase(saved + QStringLiteral("/trelby.mdb"), 5, QStringLiteral("saved")));
    // The file picked in the dialog is another database file; the restore reads the trelby.mdb of
    // its folder instead.
    ASSERT_TRUE(writeFile(saved + QStringLiteral("/notes.mdb"), "another file"));
    const QStringList savedRows = rowsOf(saved + QStringLiteral("/trelby.mdb"));
    open();

    // Choosing notes.mdb proves the file's name is ignored and only its folder is used.
    env.files.expect(saved + QStringLiteral("/notes.mdb"));
    env.messages.expectOk();
    runCommand("cmdRestore");
    ASSERT_EQ(env.files.requests.size(), 1);
    const FileDialogRequest& request = env.files.requests.first();
    EXPECT_EQ(request.title, QStringLiteral("Restore Backup Database"));
    // No name is proposed for a restore, unlike a backup, which proposes "trelby".
    EXPECT_EQ(request.fileName, QString());
    // Shown as "Database Files (*.mdb*)", matching "*.mdb" only.
    EXPECT_EQ(request.filter, QStringLiteral("Database Files (*.mdb*) (*.mdb)"));
    EXPECT_TRUE(request.hideFilterPattern);
    EXPECT_EQ(request.startFolder, documentsFolder());
    EXPECT_TRUE(request.fileMustExist);
    expectBox(MsgIcon::Information, QStringLiteral("Your backup copy of the database has been restored !"));
    EXPECT_EQ(rowsOf(env.databasePath()), savedRows);
    // The restore leaves nothing beside the live file in the program folder.
    EXPECT_EQ(filesIn(env.folder()), QStringList{QStringLiteral("trelby.mdb")});
    // check() returning no value means start-up's checks find nothing wrong with the restored
    // file.
    EXPECT_FALSE(Database::check(env.databasePath()).has_value());
}

// The bar of a backup and of a restore only moves forward and always has a measure: it is never the busy bar
// that has none.
TEST_F(DbUtilityTest, BackupAndRestoreProgressOnlyMovesForward)
{
    const QString usb = folder(QStringLiteral("usb"));
    // The live file is replaced by a 600-row database, large enough for the copy to report several
    // steps.
    env.database.close();
    ASSERT_TRUE(QFile::remove(env.databasePath()));
    ASSERT_TRUE(makeDatabase(env.databasePath(), 600, QStringLiteral("live")));
    open();
    auto* bar = child<QProgressBar>("ProgressBar1");
    QList<int> values;
    bool unmeasured = false;
    // With the window as context the connection ends when the window is destroyed; captured locals
    // outlive the loop.
    QObject::connect(bar, &QProgressBar::valueChanged, m_window, [&](int value) {
        if (!m_window->isBusy())
            return; // the bar put back when the command ends
        values << value;
        // A maximum of 0 is QProgressBar's busy mode, with no measure.
        unmeasured = unmeasured || bar->maximum() == 0;
    });
    for (const char* command : {"cmdBackup", "cmdRestore"}) {
        SCOPED_TRACE(command);
        values.clear();
        // Both commands get the same path: Backup writes usb/trelby.mdb and Restore then reads it
        // back.
        env.files.expect(usb + QStringLiteral("/trelby.mdb"));
        // Clearing the earlier messages makes last() belong to this command.
        env.messages.clear();
        env.messages.expectOk();
        runCommand(command);
        ASSERT_GT(env.messages.count(), 0);
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Information) << env.messages.last().text.toStdString();
        ASSERT_FALSE(values.isEmpty());
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        EXPECT_EQ(values.last(), 100);
        EXPECT_FALSE(unmeasured);
    }
}

TEST_F(DbUtilityTest, RestoreRefusesACancelAMissingBackupAndEveryUnsoundFile)
{
    const QString saved = folder(QStringLiteral("saved"));
    // The good database lives outside the saved folder; its bytes are the source of the truncated
    // case.
    const QString good = m_elsewhere.filePath(QStringLiteral("good.mdb"));
    ASSERT_TRUE(makeDatabase(good, 200, QStringLiteral("good")));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    const QString backup = saved + QStringLiteral("/trelby.mdb");
    open();
    // The live file's hash before any attempt; each refusal must leave it identical.
    const QByteArray before = hashOf(env.databasePath());

    // Each case prepares the saved folder; its make function returns false if the files cannot be
    // written.
    const struct
    {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"cancel", [] { return true; }},
        {"no trelby.mdb", [&] { return writeFile(saved + QStringLiteral("/other.mdb"), "x"); }},
        {"0 bytes", [&] { return writeFile(backup, {}); }},
        {"text", [&] { return writeFile(backup, "not a database at all\n"); }},
        {"truncated", [&] { return writeFile(backup, goodBytes.left(goodBytes.size() / 3)); }},
        {"missing a table",
         [&] {
             return makeDatabase(backup, 1, QStringLiteral("x")) &&
                    execOn(backup, QStringLiteral("DROP TABLE \"Guide Info\""));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The backup is removed first so each case starts without the previous case's trelby.mdb.
        QFile::remove(backup);
        ASSERT_TRUE(c.make());
        const bool cancel = QString::fromLatin1(c.what) == QStringLiteral("cancel");
        // For every case but the cancel, the dialog answers other.mdb, so the restore looks for
        // trelby.mdb beside it.
        env.files.expect(cancel ? QString() : saved + QStringLiteral("/other.mdb"));
        env.messages.clear();
        env.messages.expectOk();
        runCommand("cmdRestore");
        ASSERT_GT(env.messages.count(), 0);
        EXPECT_EQ(env.messages.last().icon, MsgIcon::Warning);
        // The Part's line, then the reason in a second line (none for a cancel).
        const QStringList lines = env.messages.last().text.split(QLatin1Char('\n'));
        // kNotRestored is the fixed first line of every refusal.
        EXPECT_EQ(lines.first(), kNotRestored);
        if (cancel)
            EXPECT_EQ(lines.size(), 1);
        else
            EXPECT_TRUE(lines.size() >= 2 && !lines.at(1).isEmpty()) << env.messages.last().text.toStdString();
        EXPECT_EQ(hashOf(env.databasePath()), before);
        EXPECT_EQ(filesIn(env.folder()), QStringList{QStringLiteral("trelby.mdb")});
    }
}

TEST_F(DbUtilityTest, RepairTwiceShowsTheLatestSizeAndKeepsTheLoadSize)
{
    // Two hundred bookings with long notes are added by a recursive count from 1 to 200, then
    // deleted, leaving free pages in the file.
    env.exec(QStringLiteral("INSERT INTO Booking (Name, Notes) SELECT 'n', printf('%.*c', 3000, 'x') FROM "
                            "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                            "SELECT i FROM n)"));
    // Deleting them leaves the file as large as before, so only a compaction changes its size.
    env.exec(QStringLiteral("DELETE FROM Booking WHERE Name = 'n'"));
    const QStringList rows = rowsOf(env.databasePath());
    open();
    // The size shown at load, which later repairs must leave unchanged.
    const QString loaded = text("Label8");
    // Tab index 2 is Repair.
    child<QTabWidget>("SSTab1")->setCurrentIndex(2);

    env.messages.expectOk();
    runCommand("cmdRepair");
    expectBox(MsgIcon::Information, QStringLiteral("DataBase has been repaired !"));
    const QString first = text("Label9");
    EXPECT_EQ(first, fileSizeText(QFileInfo(env.databasePath()).size()));
    // The free pages left by the deleted bookings are gone, so the size after repair differs from
    // the one at load.
    EXPECT_NE(first, loaded);
    EXPECT_EQ(text("Label8"), loaded);

    // A row is written through a separate connection between the two repairs, so the second repair
    // has new data to keep.
    ASSERT_TRUE(execOn(env.databasePath(), QStringLiteral("INSERT INTO Reminder VALUES ('2026-01-02', 'later')")));
    env.messages.expectOk();
    runCommand("cmdRepair");
    // Messages are not cleared between repairs: one box from each makes two.
    EXPECT_EQ(env.messages.count(), 2);
    EXPECT_EQ(text("Label9"), fileSizeText(QFileInfo(env.databasePath()).size()));
    // The second repair keeps every row, including the one added between repairs.
    EXPECT_EQ(rowsOf(env.databasePath()).size(), rows.size() + 1);
    EXPECT_EQ(filesIn(env.folder()), QStringList{QStringLiteral("trelby.mdb")});
}

TEST_F(DbUtilityTest, ALeftOverTemporaryFileNoLongerStopsRepairAndIsRemoved)
{
    // A leftover temporary file and its journal from an interrupted repair sit beside the live
    // file.
    ASSERT_TRUE(writeFile(env.folder() + QStringLiteral("/trelby2.mdb"), "left from a crash"));
    ASSERT_TRUE(writeFile(env.folder() + QStringLiteral("/trelby2.mdb-journal"), "left from a crash"));
    const QStringList rows = rowsOf(env.databasePath());
    open();
    child<QTabWidget>("SSTab1")->setCurrentIndex(2);
    env.messages.expectOk();
    runCommand("cmdRepair");
    expectBox(MsgIcon::Information, QStringLiteral("DataBase has been repaired !"));
    EXPECT_EQ(rowsOf(env.databasePath()), rows);
    // Both leftovers are gone: only the live file remains.
    EXPECT_EQ(filesIn(env.folder()), QStringList{QStringLiteral("trelby.mdb")});
    // The focus is back on the command, not on "Exit".
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("cmdRepair"));
}

TEST_F(DbUtilityTest, RepairThatCannotMendSaysWhyUnderThePartsLine)
{
    open();
    // Written after open(), when the environment's connection is already closed, so the live file
    // is plain text.
    ASSERT_TRUE(writeFile(env.databasePath(), "not a database at all\n"));
    const QByteArray before = hashOf(env.databasePath());
    child<QTabWidget>("SSTab1")->setCurrentIndex(2);
    env.messages.expectOk();
    runCommand("cmdRepair");
    ASSERT_GT(env.messages.count(), 0);
    // An unreadable file gets its own title and text, not the "repaired" box.
    EXPECT_EQ(env.messages.last().title, QStringLiteral("Database not found"));
    const QStringList lines = env.messages.last().text.split(QLatin1Char('\n'));
    // Exactly two lines: the fixed sentence, then the reason from SQLite.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("Can't find database."));
    EXPECT_TRUE(lines.at(1).contains(QLatin1String("not an SQLite database"))) << lines.at(1).toStdString();
    EXPECT_EQ(hashOf(env.databasePath()), before);
    // No size after repair is shown when the repair fails.
    EXPECT_EQ(text("Label9"), QStringLiteral("?"));
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>("cmdRepair"));
}

TEST_F(DbUtilityTest, HelpShowsTopic1200ThroughItsOwnHelpDialog)
{
    QString error;
    // The shipped files include the help file, so the help window can open.
    ASSERT_TRUE(installShippedFiles(env.folder(), &error)) << error.toStdString();
    ASSERT_EQ(env.services.help, nullptr); // the main window's is gone
    // The utility's own HelpDialog is used, since no main-window help service remains.
    open();
    child<QPushButton>("cmdHelp")->click();
    auto* help = child<HelpDialog>("dlgHelp");
    EXPECT_EQ(help->helpContext(), 1200);
    // Topic 1200 is shown through help command 1.
    EXPECT_EQ(help->helpCommand(), 1);
    ASSERT_NE(help->window(), nullptr);
    EXPECT_EQ(help->window()->currentTopic(), QStringLiteral("1200"));
    // A guarded pointer, nulled if Exit destroys the help window.
    QPointer<QWidget> helpWindow = help->window();

    // Exit takes the help window along: nothing of the program stays open.
    child<QPushButton>("cmdExit")->click();
    processDeletes();
    EXPECT_TRUE(helpWindow.isNull() || !helpWindow->isVisible());
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(DbUtilityTest, ExitAndTheCloseBoxEndTheProgram)
{
    // Both ways of closing are tried; open() shows a new window each time because the previous one
    // was destroyed.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Exit");
        open();
        QPointer<QWidget> w = m_window;
        if (closeBox)
            m_window->close();
        else
            child<QPushButton>("cmdExit")->click();
        processDeletes();
        EXPECT_TRUE(w.isNull());
        // Both an empty window registry and no visible top-level widget are required.
        EXPECT_TRUE(env.windows.loadedWindows().isEmpty());
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
    }
}

TEST_F(DbUtilityTest, ClosingWhileAtWorkEndsTheCommandFirst)
{
    open();
    QPointer<QWidget> w = m_window;
    env.messages.expectOk();
    child<QPushButton>("cmdRepair")->click();
    // The repair runs in the background, so the window is busy when close() is called.
    ASSERT_TRUE(m_window->isBusy());
    m_window->close();
    // The close is held back while the command runs: the window is still visible.
    EXPECT_TRUE(m_window->isVisible());
    // The window then closes itself once the repair has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull() || !w->isVisible(); }, 20000));
    // The repair still finishes and reports before the window goes.
    expectBox(MsgIcon::Information, QStringLiteral("DataBase has been repaired !"));
    processDeletes();
    EXPECT_TRUE(w.isNull());
}

TEST(DbUtilityShutdown, TheYesAnswerLeavesItAloneWithTheFileClosed)
{
    TestEnv env;
    // All program windows are registered, so the main window and the others can be shown by name.
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(env.windows.show(QStringLiteral("frmReminder")), nullptr);
    ASSERT_NE(env.windows.show(QStringLiteral("frmCalendar")), nullptr);
    ASSERT_NE(env.windows.show(QStringLiteral("frmFind")), nullptr); // with a connection of its own
    // A positive count confirms the program holds the file open before shutdown.
    ASSERT_GT(openDescriptorsOf(env.databasePath()), 0);

    // The backup question asked when the main window closes is answered Yes.
    env.messages.expectYes();
    main->close();
    processDeletes();

    QStringList left;
    for (QWidget* w : env.windows.loadedWindows())
        left << w->objectName();
    // Only the utility stays loaded; every other window, the one with its own connection included,
    // is gone.
    EXPECT_EQ(left, QStringList{kUtility});
    EXPECT_FALSE(env.database.isOpen());
    // No descriptor of this process refers to the file: every connection was closed, not just the
    // environment's.
    EXPECT_EQ(openDescriptorsOf(env.databasePath()), 0); // nothing of the program holds the file
    auto* utility = env.windows.find<DatabaseUtility>(kUtility);
    ASSERT_NE(utility, nullptr);
    EXPECT_TRUE(utility->isVisible());

    // The file is free: a repair replaces it.
    QTemporaryDir usb;
    // The backup is written to a fresh temporary folder.
    env.files.expect(usb.filePath(QStringLiteral("trelby.mdb")));
    env.messages.expectOk();
    utility->findChild<QPushButton*>(QStringLiteral("cmdBackup"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !utility->isBusy(); }, 20000));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("Backup has been saved."));
    // The backup holds the same rows as the live file.
    EXPECT_EQ(rowsOf(usb.filePath(QStringLiteral("trelby.mdb"))), rowsOf(env.databasePath()));
    env.messages.expectOk();
    utility->findChild<QPushButton*>(QStringLiteral("cmdRepair"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !utility->isBusy(); }, 20000));
    EXPECT_EQ(env.messages.last().text, QStringLiteral("DataBase has been repaired !"));
    // Ends what is left of the program once the checks are done.
    endProgram(env.services);
}

} // namespace
} // namespace quorvik::test
