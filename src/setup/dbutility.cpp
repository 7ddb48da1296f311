/*
 * A stand-alone window with three tabs, Backup, Restore and Repair, each of whose buttons hands
 * one whole-file operation on the database file to run. run does the work on a worker thread,
 * feeds its progress to the bar through queued calls and, once the thread has finished, re-enables
 * the buttons and shows the result in a message box on the window's own thread. While a command is
 * at work the three command buttons stay disabled and a close request is put off until the command
 * ends. The Repair tab shows the file's size at start and again after a successful repair.
 */
#include "setup/dbutility.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "controls/windowparts.h"
#include "platform/filedialogs.h"
#include "platform/helpdialog.h"
#include "platform/helpwindow.h"
#include "platform/messages.h"
#include "platform/programfolder.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace quorvik {

namespace {

// The topic that the Help button opens in this window's own help dialog.
constexpr int kHelpTopic = 1200;

// Shows "Database Files (*.mdb*)" and lists only "*.mdb" files: the dialog shows the text without its last
// parenthesis, which holds the pattern that is matched.
const QString& databaseFilter()
{
    // Built once on first use and returned by reference, so the backup and restore requests share
    // one copy.
    static const QString filter = QStringLiteral("Database Files (*.mdb*) (*.mdb)");
    return filter;
}

// Every caption wraps and sits at the top left, so a long text grows downward inside the
// fixed-size window.
QLabel* text(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// All command buttons share a 24-pixel icon and a minimum of 88 by 34, so the tab buttons match
// Help and Exit.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QIcon& icon)
{
    QPushButton* b = controls::commandButton(QLatin1String(name), caption, parent);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setMinimumSize(88, 34);
    return b;
}

// Changes one role of a copy of the widget's palette and sets it back, so the other roles keep
// their values.
void colour(QWidget* widget, QPalette::ColorRole role, const QColor& value)
{
    QPalette palette = widget->palette();
    palette.setColor(role, value);
    widget->setPalette(palette);
}

// The banner across the top: the program's picture and name on a blue band.
QPixmap bannerPicture(int width, const QFont& font)
{
    // The 32-pixel icon at y 10 leaves 10 pixels above and below in the 52-pixel band; the title
    // starts at x 52 and ends 8 pixels short of the right edge.
    const int height = 52;
    QPixmap picture(width, height);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, width, 0);
    band.setColorAt(0, QColor(0, 51, 102));
    band.setColorAt(1, QColor(0, 128, 160));
    painter.fillRect(picture.rect(), band);
    painter.drawPixmap(
        10, 10,
        QPixmap(QStringLiteral(":/icons/quorvik.png")).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QFont title = font;
    title.setBold(true);
    // The title is half as large again as the window font, for example 9 points becomes 13.5.
    title.setPointSizeF(font.pointSizeF() * 1.5);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(52, 0, width - 60, height), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Quorvik Database Utility"));
    return picture;
}

// A tab's framed panel with its command button at the top left and its text beside it.
QFrame* panel(QWidget* page, const char* name, QPushButton* command, QLabel* beside)
{
    // Moves the command and its text into the frame, and gives the page a layout holding only the
    // frame, so the page must have no layout yet; the caller adds further rows to the returned
    // frame's grid.
    auto* frame = new QFrame(page);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    command->setParent(frame);
    beside->setParent(frame);
    grid->addWidget(command, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(beside, 0, 1);
    // Only the text column stretches, so extra width goes to the text and the button keeps its
    // size.
    grid->setColumnStretch(1, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(6, 6, 6, 6);
    pageLayout->addWidget(frame);
    return frame;
}

} // namespace

DatabaseUtility::DatabaseUtility(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    controls::nameWindow(this, QLatin1String(windownames::kDbUtility), QStringLiteral("Quorvik Database Utility"));
    // A top-level window with a title bar, system menu and close button, and no minimise or
    // maximise hint.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // Its own help dialog: the main window, which owns the program's, is gone.
    m_help = new HelpDialog(services.messages, this);
    m_help->setObjectName(QStringLiteral("dlgHelp"));

    // Must come before the size label and Exit are used below, since it creates them.
    buildLayout();

    // Load: the size of the database file, then the help file.
    const QFileInfo file(databasePath());
    // With no database file the current size keeps its "KB" placeholder.
    if (file.exists())
        m_sizeNow->setText(fileSizeText(file.size()));
    m_help->setHelpFile(services.file(QString::fromLatin1(kHelpFileName)));
    installF1Help(m_help);

    controls::placeCentred(this, 6015, 4965);
    // The window is fixed at the larger of its placed size and the layout's hint, so nothing is
    // clipped and the user cannot resize it.
    setFixedSize(size().expandedTo(sizeHint()));
    controls::centreOnScreen(this);
    // Exit takes the first focus, matching the tab order set in buildLayout.
    m_exit->setFocus();
}

DatabaseUtility::~DatabaseUtility()
{
    // A QThread must not be destroyed while it runs, so a command still at work is waited for
    // before the delete.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void DatabaseUtility::buildLayout()
{
    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(bannerPicture(560, font()));
    banner->setMinimumWidth(1);
    // With the width ignored and a minimum of 1, the 560-pixel picture never widens the window; a
    // narrower window crops it.
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    QStyle* look = style();

    // Backup
    auto* backupPage = new QWidget;
    m_backup =
        button(backupPage, "cmdBackup", QStringLiteral("Backup"), look->standardIcon(QStyle::SP_DialogSaveButton));
    QFrame* backupPanel = panel(
        backupPage, "Shape1", m_backup,
        text(backupPage, "Label1",
             QStringLiteral("You should always backup the database after adding a lot of new information or deleting "
                            "several logs. If you have just viewed your information, then there is no need to do a "
                            "backup.")));
    // The cast relies on panel having given the frame a QGridLayout; this row spans both columns
    // below the button and the first text.
    static_cast<QGridLayout*>(backupPanel->layout())
        ->addWidget(text(backupPanel, "Label2",
                         QStringLiteral("When you click the Backup button, a Folder Dialog box appears. Just navigate "
                                        "to the folder, floppy drive, USB drive, or wherever you want to save the "
                                        "backup and then click the \"Save\" button. The file will be saved as "
                                        "\"trelby\".")),
                    1, 0, 1, 2);
    m_tabs->addTab(backupPage, QStringLiteral("Backup"));

    // Restore
    auto* restorePage = new QWidget;
    m_restore =
        button(restorePage, "cmdRestore", QStringLiteral("Restore"), look->standardIcon(QStyle::SP_DialogOpenButton));
    QFrame* restorePanel = panel(
        restorePage, "Shape2", m_restore,
        text(restorePage, "Label3", QStringLiteral("This will restore a previously saved backup of your database.")));
    // Same row 1 spanning both columns as on the Backup tab.
    static_cast<QGridLayout*>(restorePanel->layout())
        ->addWidget(text(restorePanel, "Label4",
                         QStringLiteral("Clicking the \"Restore\" button opens a Folder Dialog box. Navigate to the "
                                        "folder, floppy disk, or wherever you saved your backup database and select "
                                        "the \"trelby\" file. Click the \"Open\" button and your backup will be "
                                        "restored to the program. Restart Quorvik and your backed up information "
                                        "will be displayed.")),
                    1, 0, 1, 2);
    m_tabs->addTab(restorePage, QStringLiteral("Restore"));

    // Repair
    auto* repairPage = new QWidget;
    m_repair = button(repairPage, "cmdRepair", QStringLiteral("Repair"),
                      QIcon(QStringLiteral(":/icons/emblem-system-16.png")));
    QLabel* warning = text(repairPage, "Label5",
                           QStringLiteral("If Quorvik has been closed by accident, such as a crash or computer "
                                          "malfunction, you should immediately do a Repair before using the program "
                                          "again."));
    colour(warning, QPalette::WindowText, QColor(0, 0, 255));
    QFrame* repairPanel = panel(repairPage, "Shape3", m_repair, warning);

    auto* sizes = new QGroupBox(QStringLiteral("Database Size"), repairPanel);
    sizes->setObjectName(QStringLiteral("Frame1"));
    // The white Window role is painted only because the group box fills its background.
    sizes->setAutoFillBackground(true);
    colour(sizes, QPalette::Window, Qt::white);
    m_sizeNow = new QLabel(QStringLiteral("KB"), sizes);
    m_sizeNow->setObjectName(QStringLiteral("Label8"));
    colour(m_sizeNow, QPalette::WindowText, QColor(0, 0, 255));
    // Stays "?" until a repair succeeds.
    m_sizeAfter = new QLabel(QStringLiteral("?"), sizes);
    m_sizeAfter->setObjectName(QStringLiteral("Label9"));
    colour(m_sizeAfter, QPalette::WindowText, QColor(0, 128, 0));
    auto* sizeGrid = new QGridLayout(sizes);
    sizeGrid->addWidget(text(sizes, "Label10", QStringLiteral("Current Size:")), 0, 0);
    sizeGrid->addWidget(m_sizeNow, 0, 1);
    sizeGrid->addWidget(text(sizes, "Label11", QStringLiteral("After Repair:")), 1, 0);
    sizeGrid->addWidget(m_sizeAfter, 1, 1);
    sizeGrid->setColumnStretch(1, 1);

    // Below: the size frame at the left, the text at the right, both at the bottom.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(12);
    lower->addWidget(sizes, 0, Qt::AlignBottom);
    lower->addWidget(text(repairPanel, "Label6",
                          QStringLiteral("The \"Repair\" button not only fixes a damaged database, it also compresses "
                                         "or get rids of the empty records that remain when you delete items.")),
                     1, Qt::AlignBottom);
    auto* grid = static_cast<QGridLayout*>(repairPanel->layout());
    grid->addLayout(lower, 1, 0, 1, 2);
    // Row 1 takes the extra height, so the bottom-aligned size frame and text sit at the bottom of
    // the panel.
    grid->setRowStretch(1, 1);
    sizes->setMinimumWidth(170);
    m_tabs->addTab(repairPage, QStringLiteral("Repair"));
    // The window opens on the Backup tab.
    m_tabs->setCurrentIndex(0);

    // Below the tabs: progress of a long command at the left, Help and Exit at the right.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    // Hidden until setBusy(true) shows it for a command.
    m_progress->setVisible(false);
    m_helpButton =
        button(this, "cmdHelp", QStringLiteral("Help"), QIcon(QStringLiteral(":/icons/help-browser-16.png")));
    m_exit = button(this, "cmdExit", QStringLiteral("Exit"), QIcon(QStringLiteral(":/icons/system-log-out-16.png")));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addStretch(0);
    bottom->addSpacing(12);
    bottom->addWidget(m_helpButton);
    bottom->addWidget(m_exit);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);
    root->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(8);
    body->addWidget(m_tabs, 1);
    body->addLayout(bottom);
    root->addLayout(body, 1);

    // Exit first, then Help, the tabs and the command buttons.
    setTabOrder(m_exit, m_helpButton);
    setTabOrder(m_helpButton, m_tabs);
    setTabOrder(m_tabs, m_backup);
    setTabOrder(m_backup, m_restore);
    setTabOrder(m_restore, m_repair);

    connect(m_backup, &QPushButton::clicked, this, &DatabaseUtility::backup);
    connect(m_restore, &QPushButton::clicked, this, &DatabaseUtility::restore);
    connect(m_repair, &QPushButton::clicked, this, &DatabaseUtility::repair);
    connect(m_helpButton, &QPushButton::clicked, this, &DatabaseUtility::showHelp);
    // Exit goes through close, so closeEvent can put off the close while a command is at work.
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
}

QString DatabaseUtility::databasePath() const
{
    // The one path used by every command and by both size labels.
    return m_services.file(QString::fromLatin1(kDatabaseFileName));
}

void DatabaseUtility::backup()
{
    // Ignored while a command is at work.
    if (isBusy())
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Save Database Backup");
    request.filter = databaseFilter();
    request.hideFilterPattern = true;
    request.startFolder = documentsFolder();
    request.fileName = QStringLiteral("trelby");
    request.askBeforeReplacing = true;
    const QString chosen = m_services.files.saveFile(this, request);
    if (chosen.isEmpty())
        return; // cancelled: nothing to say
    // Only the folder counts: the backup is always "trelby.mdb".
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString database = databasePath();
    // The work lambda captures both paths by value because it runs later on the worker thread; the
    // done lambda runs on the window's thread after the thread has finished.
    run(
        m_backup, [database, folder](const FileJob& job) { return backupDatabaseFile(database, folder, job); },
        [this](const FileResult& result) {
            if (result.ok)
                m_services.messages.information(this, QStringLiteral("Backup has been saved."));
            else
                m_services.messages.warning(this,
                                            messageLines({QStringLiteral("Backup has not been saved."), result.error}));
        });
}

void DatabaseUtility::restore()
{
    if (isBusy())
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Restore Backup Database");
    request.filter = databaseFilter();
    request.hideFilterPattern = true;
    request.startFolder = documentsFolder();
    request.fileMustExist = true;
    const QString chosen = m_services.files.openFile(this, request);
    const QString refused = QStringLiteral("Database has not been restored.");
    // Unlike backup, a cancelled choice is reported as a refusal.
    if (chosen.isEmpty()) {
        m_services.messages.warning(this, refused);
        return;
    }
    // The chosen file names only the folder whose "trelby.mdb" is restored.
    const QString folder = QFileInfo(chosen).absolutePath();
    const QString database = databasePath();
    run(
        m_restore, [database, folder](const FileJob& job) { return restoreDatabaseFile(database, folder, job); },
        [this, refused](const FileResult& result) {
            if (result.ok)
                m_services.messages.information(this,
                                                QStringLiteral("Your backup copy of the database has been restored !"));
            else
                m_services.messages.warning(this, messageLines({refused, result.error}));
        });
}

void DatabaseUtility::repair()
{
    if (isBusy())
        return;
    const QString database = databasePath();
    // Repair asks for no file; it works on the database file in place.
    run(
        m_repair, [database](const FileJob& job) { return repairDatabaseFile(database, job); },
        [this, database](const FileResult& result) {
            if (!result.ok) {
                // Any failure shows this title and first line, with the operation's own reason
                // beneath.
                m_services.messages.warning(this, messageLines({QStringLiteral("Can't find database."), result.error}),
                                            QStringLiteral("Database not found"));
                return;
            }
            QStringList lines{QStringLiteral("DataBase has been repaired !")};
            if (result.damaged) {
                // Tables that met damage on a line each; the others together.
                QStringList hurt, whole;
                // For example A {kept 10} and B {kept 5, partly 2, lost 1} give the line "B: 5
                // kept, 2 partly kept, 1 could not be read" and then "A: 10".
                for (const FileResult::TableRows& rows : result.tables) {
                    if (rows.partly == 0 && rows.lost == 0) {
                        whole << QStringLiteral("%1: %2").arg(rows.table).arg(rows.kept);
                        continue;
                    }
                    QString line = QStringLiteral("%1: %2 kept").arg(rows.table).arg(rows.kept);
                    if (rows.partly > 0)
                        line += QStringLiteral(", %1 partly kept").arg(rows.partly);
                    if (rows.lost > 0)
                        line += QStringLiteral(", %1 could not be read").arg(rows.lost);
                    hurt << line;
                }
                lines << QString()
                      << QStringLiteral("Some pages of the file were damaged; every row that could still be read "
                                        "was kept. Rows kept in each table:");
                lines << hurt;
                if (!whole.isEmpty())
                    lines << whole.join(QStringLiteral(", "));
                // The note on empty fields is added once, when any table has a partly kept row.
                bool partly = false;
                for (const FileResult::TableRows& rows : result.tables)
                    partly = partly || rows.partly > 0;
                if (partly)
                    lines << QStringLiteral("A row partly kept lost the fields that were on damaged pages; they are "
                                            "empty.");
                lines << QString()
                      << QStringLiteral("The damaged file is kept as \"%1\".")
                             .arg(QDir::toNativeSeparators(result.keptAs));
            }
            m_services.messages.information(this, messageLines(lines));
            // Read after the repair has renamed its copy over the database path, so it shows the
            // new file's size.
            m_sizeAfter->setText(fileSizeText(QFileInfo(database).size()));
        });
}

void DatabaseUtility::showHelp()
{
    m_help->showTopic(kHelpTopic, this);
}

void DatabaseUtility::run(QPushButton* command, std::function<FileResult(const FileJob&)> work,
                          std::function<void(const FileResult&)> done)
{
    // Shared between the worker lambda, which fills it, and the finished handler, which reads it;
    // both outlive this call.
    auto result = std::make_shared<FileResult>();
    FileJob job;
    QProgressBar* bar = m_progress;
    // The callback runs on the worker thread, so it only posts a queued call that touches the bar
    // on the bar's own thread.
    job.progress = [bar](int percent) {
        QMetaObject::invokeMethod(
            bar,
            [bar, percent] {
                // A check without a measure shows the bar busy.
                bar->setRange(0, percent == FileJob::kWorking ? 0 : 100);
                if (percent != FileJob::kWorking)
                    bar->setValue(percent);
            },
            Qt::QueuedConnection);
    };
    // The job, with its progress callback, is copied into the thread's lambda.
    m_worker = QThread::create([work = std::move(work), job, result] { *result = work(job); });
    connect(m_worker, &QThread::finished, this, [this, command, result, done = std::move(done)] {
        // finished is emitted just before the thread ends, so wait makes sure it has stopped
        // before the delete.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        // Re-enables the buttons first, since a disabled button cannot take the focus.
        setBusy(false);
        // The focus goes back to the command, which was disabled while it ran.
        command->setFocus();
        done(*result);
        // Set again after the message box, which may have moved the focus while it was open.
        command->setFocus();
        Q_EMIT commandFinished();
        // A close asked for during the work is carried out now, and closeEvent runs again.
        if (m_closeWhenDone)
            close();
    });
    // The buttons are disabled and the bar is shown before the thread starts, so no progress
    // arrives while they are still enabled.
    setBusy(true);
    m_worker->start();
}

void DatabaseUtility::setBusy(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // Reset on both start and end, so a bar left as a busy indicator by kWorking returns to 0 to
    // 100 at 0.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setVisible(busy);
    // Help and Exit stay enabled, so help and a close request remain possible during the work.
    for (QPushButton* command : {m_backup, m_restore, m_repair})
        command->setEnabled(!busy);
}

void DatabaseUtility::closeEvent(QCloseEvent* event)
{
    // A command at work finishes first; the window closes right after it.
    if (isBusy()) {
        // The close is remembered and done by run's finished handler.
        m_closeWhenDone = true;
        event->ignore();
        return;
    }
    // Nothing of the program may outlive this window: the help window closes with it.
    if (HelpWindow* help = m_help->window())
        help->close();
    event->accept();
}

QWidget* makeDatabaseUtility(Services& services)
{
    // Created without a parent, so it is a top-level window owned by the caller.
    return new DatabaseUtility(services);
}

} // namespace quorvik
