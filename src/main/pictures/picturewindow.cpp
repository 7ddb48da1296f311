/*
 * Shows and prints the picture of one booking, whose path comes from the Picture field bound to
 * the read-only path box. The constructor builds the widgets, binds the date, lake and path fields
 * to the Booking source and opens it. After that, each activation calls loadStoredPicture and
 * Select runs selectPicture. Both read the file once with a pixel limit: a small picture is shown
 * at once, while a larger one comes back Deferred and is decoded by a std::async reader. That
 * reader posts its result to the window's thread, where it is accepted only if its ticket still
 * matches m_reading. m_loaded records the file and fit-in size last shown, so an unchanged file is
 * not decoded again and printing can decode it afresh at the printer's resolution.
 */
#include "main/pictures/picturewindow.h"

#include "app/formactivation.h"
#include "app/services.h"
#include "app/windowfactories.h"
#include "controls/windowparts.h"
#include "data/exacttext.h"
#include "main/pictures/picturebox.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"
#include "platform/pictureprinter.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvik {

namespace {

// controls::px turns the twips into screen pixels; showChosen compares a picture's own size in
// hundredths of a millimetre with the same two numbers.
constexpr int kBoxWidth = 7200; // twips, and the size rule's hundredths of a millimetre
constexpr int kBoxHeight = 5400;
constexpr int kPrintLeft = 80;
constexpr int kPrintTop = 80;
constexpr int kHelpTopic = 2300;
// Pictures of more pixels than this are decoded off the window's thread (some tens of milliseconds and up).
constexpr qint64 kPixelsReadAtOnce = 2'000'000;

// The picture area in screen pixels, also the bound that setStretch keeps the box within.
QSize boxSize()
{
    return QSize(controls::px(kBoxWidth), controls::px(kBoxHeight));
}

// Dark blue, wrapping text for the values bound to the booking.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

} // namespace

PictureWindow::PictureWindow(Services& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QStringLiteral("Picture Viewer"));

    // The source comes first because bindFields and openSource use m_data1.
    createDataSource(services);
    const auto [area, select] = createPictureArea();
    const auto [trip, date, lake] = createTripFrame();
    QWidget* information = createInformation();
    const auto [print, help, exit] = createLayout(area, select, trip, information);
    bindFields(date, lake);
    applyTabOrder(select, print, help, exit);
    connectCommands(select, print, help, exit);
    watchActivation(services);
    openSource(services);
    controls::placeCentred(this, 9480, 6690);
}

void PictureWindow::createDataSource(Services& services)
{
    m_data1 = new DataSource(services.database, QStringLiteral("Booking"), this);
    m_data1->setObjectName(QStringLiteral("Data1"));
}

std::pair<QWidget*, QPushButton*> PictureWindow::createPictureArea()
{
    // Image1 in a fixed area of the box's size; with stretching off it shrinks to the picture's own size.
    auto* area = new QWidget(this);
    // The fixed area keeps the layout steady while the box inside it shrinks or grows.
    area->setFixedSize(boxSize());
    m_image = new PictureBox(area);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->move(0, 0);
    // Stretching starts on, so the box fills the whole area until a picture says otherwise.
    m_image->setStretch(true, boxSize());

    auto* select = controls::commandButton(QStringLiteral("cmdSelect"), QStringLiteral("&Select a Picture"), this);
    m_path = new QPlainTextEdit(this);
    m_path->setObjectName(QStringLiteral("Text1"));
    m_path->setReadOnly(true);
    m_path->setTabChangesFocus(true);
    m_path->setFixedHeight(40);
    return {area, select};
}

std::tuple<QWidget*, QLabel*, QLabel*> PictureWindow::createTripFrame()
{
    auto* trip = new QGroupBox(QStringLiteral("Trip"), this);
    trip->setObjectName(QStringLiteral("Frame2"));
    auto* date = valueLabel(trip, "Label4");
    auto* lake = valueLabel(trip, "Label5");
    auto* tripLayout = new QVBoxLayout(trip);
    tripLayout->setSpacing(1);
    tripLayout->addWidget(new QLabel(QStringLiteral("Date:"), trip));
    tripLayout->addWidget(date);
    tripLayout->addWidget(new QLabel(QStringLiteral("Lake or River:"), trip));
    tripLayout->addWidget(lake);
    return {trip, date, lake};
}

QWidget* PictureWindow::createInformation()
{
    auto* information = new QGroupBox(QStringLiteral(" Information "), this);
    information->setObjectName(QStringLiteral("Frame1"));
    auto* note1 = new QLabel(QStringLiteral("The picture that is displayed when you close this form will be saved as "
                                            "the default picture for the above Trip."),
                             information);
    note1->setObjectName(QStringLiteral("Label1"));
    auto* note2 = new QLabel(
        QStringLiteral("Pictures are resized for viewing and may appear distorted if they are of a non-standard size."),
        information);
    note2->setObjectName(QStringLiteral("Label6"));
    auto* infoLayout = new QVBoxLayout(information);
    for (QLabel* note : {note1, note2}) {
        note->setWordWrap(true);
        infoLayout->addWidget(note);
    }
    return information;
}

std::tuple<QPushButton*, QPushButton*, QPushButton*> PictureWindow::createLayout(QWidget* area, QPushButton* select,
                                                                                 QWidget* trip, QWidget* information)
{
    auto* print = controls::commandButton(QStringLiteral("cmdPrint"), QStringLiteral("&Print"), this);
    auto* help = controls::commandButton(QStringLiteral("cmdHelp"), QStringLiteral("&Help"), this);
    auto* exit = controls::commandButton(QStringLiteral("cmdExit"), QStringLiteral("&Close"), this);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(trip);
    right->addWidget(information);
    right->addStretch(1);
    for (QPushButton* b : {print, help, exit})
        right->addWidget(b);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(area);
    left->addWidget(select, 0, Qt::AlignLeft);
    left->addWidget(m_path);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(controls::px(60), controls::px(60), controls::px(60), controls::px(60));
    root->setSpacing(8);
    root->addLayout(left);
    root->addLayout(right, 1);
    return {print, help, exit};
}

void PictureWindow::bindFields(QLabel* date, QLabel* lake)
{
    m_data1->bind(date, QStringLiteral("Date"));
    m_data1->bind(lake, QStringLiteral("Lake"));
    m_data1->bind(m_path, QStringLiteral("Picture"));
}

void PictureWindow::applyTabOrder(QPushButton* select, QPushButton* print, QPushButton* help, QPushButton* exit)
{
    setTabOrder(select, m_path);
    setTabOrder(m_path, print);
    setTabOrder(print, help);
    setTabOrder(help, exit);
}

void PictureWindow::connectCommands(QPushButton* select, QPushButton* print, QPushButton* help, QPushButton* exit)
{
    connect(select, &QPushButton::clicked, this, &PictureWindow::selectPicture);
    connect(print, &QPushButton::clicked, this, &PictureWindow::printPicture);
    connect(help, &QPushButton::clicked, this, [this] { controls::showHelp(m_services, kHelpTopic, this); });
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
}

void PictureWindow::watchActivation(Services& services)
{
    // Each activation loads the picture again; coming back from a message box or another program is none.
    new FormActivation(services.windows, this, [this] { loadStoredPicture(); });
}

void PictureWindow::openSource(Services& services)
{
    // A failure only warns; the constructor goes on and the window is still built.
    if (!m_data1->open())
        services.messages.warning(
            nullptr, messageLines({QStringLiteral("The booking could not be opened."), m_data1->lastError()}));
}

// Waiting here keeps the this captured by each reader valid until the reader has posted its
// result.
PictureWindow::~PictureWindow()
{
    // A reader posts its picture to this window: it ends before the window goes.
    for (std::future<void>& reader : m_readers)
        reader.wait();
}

bool PictureWindow::showBooking(Bookmark booking)
{
    // With a row pending the window stays where it is and reports success; setBookmark runs only
    // otherwise.
    return m_data1->isPending() || m_data1->setBookmark(booking);
}

QSize PictureWindow::screenPixels() const
{
    // The box in device pixels: with a ratio of 2 the decode aims at twice the logical size.
    return boxSize() * devicePixelRatioF();
}

PictureWindow::FileStamp PictureWindow::stampOf(const QString& path)
{
    // A missing file gives exists false, size 0 and invalid times, and callers also require exists
    // before trusting a match.
    const QFileInfo info(path);
    FileStamp stamp;
    stamp.path = path;
    stamp.exists = info.exists();
    stamp.size = info.size();
    stamp.modified = info.lastModified();
    stamp.changed = info.metadataChangeTime();
    return stamp;
}

bool PictureWindow::FileStamp::operator==(const FileStamp& other) const
{
    // fitIn takes part, so a change of screen ratio makes an unchanged file decode again.
    return exists == other.exists && path == other.path && size == other.size && modified == other.modified &&
           changed == other.changed && fitIn == other.fitIn;
}

void PictureWindow::loadStoredPicture()
{
    // ExactText gives the path as stored, with no conversion by the text box.
    const QString path = ExactText::text(m_path);
    if (path.isEmpty()) {
        // Resetting the ticket makes any reader still running stale.
        stopReading();
        m_image->clear();
        m_loaded = {};
        return;
    }
    // The same file, unchanged since it was decoded for this size, is not decoded again.
    FileStamp stamp = stampOf(path);
    stamp.fitIn = screenPixels();
    // The non-null check covers a box cleared since that picture was shown.
    if (stamp.exists && stamp == m_loaded && !m_image->picture().isNull())
        return;
    if (m_reading.ticket != 0 && !m_reading.chosen && m_reading.stamp == stamp)
        return; // already being read
    // Reached unless a stored read of this same stamp is pending; a pending chosen read is
    // overtaken by the new ticket or by stopReading. The checks and header run on the window's
    // thread; only a large decode moves to a reader.
    const PictureRead read = readPictureFile(path, stamp.fitIn, kPixelsReadAtOnce);
    if (read.status == PictureRead::Status::Deferred) {
        // The old picture is cleared so it is not kept under a different path while the
        // placeholder shows.
        m_image->clear();
        m_loaded = {};
        startReading(stamp, false);
        return;
    }
    // Clears any pending read and the placeholder before the result is shown.
    stopReading();
    showStored(stamp, read);
}

void PictureWindow::showStored(const FileStamp& stamp, const PictureRead& read)
{
    // Set even when the read failed, so a failed stored picture empties the box.
    m_image->setPicture(read.image, read.himetric);
    if (read.status != PictureRead::Status::Read) {
        m_loaded = {};
        QStringList lines;
        if (!read.reason.isEmpty())
            lines << read.reason;
        lines << QStringLiteral("Please select a Picture");
        m_services.messages.plain(this, messageLines(lines));
        return;
    }
    m_loaded = stamp;
    // With stretching off the box's size follows the new picture's own size; with it on the size
    // does not depend on the picture.
    if (!m_image->stretch())
        m_image->setStretch(false, boxSize()); // the own size of the file as it is now
}

void PictureWindow::selectPicture()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Select Picture");
    request.filter = QStringLiteral("All Files (*)");
    request.startFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to the home folder when the system has no pictures folder or it is missing.
    if (request.startFolder.isEmpty() || !QDir(request.startFolder).exists())
        request.startFolder = QDir::homePath();
    request.fileMustExist = true;
    const QString chosen = m_services.files.openFile(this, request);
    if (chosen.isEmpty())
        return;
    FileStamp stamp = stampOf(chosen);
    stamp.fitIn = screenPixels();
    const PictureRead read = readPictureFile(chosen, stamp.fitIn, kPixelsReadAtOnce);
    // The current picture stays while the chosen one is read, so a chosen file that turns out
    // unreadable leaves it in place.
    if (read.status == PictureRead::Status::Deferred) {
        startReading(stamp, true);
        return;
    }
    stopReading();
    showChosen(stamp, read);
}

void PictureWindow::showChosen(const FileStamp& stamp, const PictureRead& read)
{
    if (read.status != PictureRead::Status::Read) {
        // Not a picture: the command ends without a word. A picture that can not be shown is told.
        if (!read.reason.isEmpty())
            m_services.messages.plain(this, read.reason);
        return;
    }
    m_image->setPicture(read.image, read.himetric);
    m_loaded = stamp;
    // Stretched unless the picture fits the box in both directions and is smaller in at least one:
    // 5000x4000 and 7200x4000 keep their own size, while 8000x3000 and exactly 7200x5400 are
    // stretched.
    const QSize own = read.himetric;
    bool stretch = true;
    if (own.height() < kBoxHeight)
        stretch = false;
    if (own.width() < kBoxWidth)
        stretch = false;
    if (own.width() > kBoxWidth || own.height() > kBoxHeight)
        stretch = true;
    m_image->setStretch(stretch, boxSize());
    // The path as the system gives it, never through the box's own conversion of the text.
    ExactText::setText(m_path, QFileInfo(stamp.path).absoluteFilePath());
}

void PictureWindow::startReading(const FileStamp& stamp, bool chosen)
{
    // Tickets only grow, so each result names the request that started it; 0 stays free to mean
    // idle.
    const int ticket = ++m_lastTicket;
    m_reading = {ticket, stamp, chosen};
    m_image->setLoading(true);
    // Destroying a std::async future that is still running would block until its reader ends, so
    // only finished ones are erased.
    std::erase_if(m_readers, [](const std::future<void>& reader) {
        return reader.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The reader copies the path and size instead of reading m_reading, which the window's thread
    // may change, and passes no maxPixelsNow, so it never gets Deferred back.
    m_readers.push_back(std::async(std::launch::async, [this, ticket, path = stamp.path, fitIn = stamp.fitIn] {
        const PictureRead read = readPictureFile(path, fitIn);
        // Queued to the window's thread, where pictureRead compares tickets.
        QMetaObject::invokeMethod(
            this, [this, ticket, read] { pictureRead(ticket, read); }, Qt::QueuedConnection);
    }));
}

int PictureWindow::readersRunning() const
{
    return static_cast<int>(std::count_if(m_readers.begin(), m_readers.end(), [](const std::future<void>& reader) {
        return reader.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }));
}

void PictureWindow::stopReading()
{
    // Ticket 0 makes any result still on its way stale.
    m_reading = {};
    m_image->setLoading(false);
}

void PictureWindow::pictureRead(int ticket, const PictureRead& read)
{
    // A later load or choice, or another booking, made this one stale.
    if (ticket != m_reading.ticket)
        return;
    // Copied because stopReading clears m_reading.
    const Reading reading = m_reading;
    stopReading();
    if (reading.chosen) {
        showChosen(reading.stamp, read);
        return;
    }
    // The booking may have moved during the read and changed the path; the result is then dropped.
    if (ExactText::text(m_path) != reading.stamp.path)
        return;
    showStored(reading.stamp, read);
}

void PictureWindow::printPicture()
{
    const int dotsPerInch = m_services.printer ? m_services.printer->resolution() : 0;
    QImage picture = m_image->picture();
    // The printed size uses 1440 twips to the inch: at 600 dots per inch the box prints at
    // 3000x2250 pixels.
    if (!picture.isNull() && dotsPerInch > 0) {
        // Decoded again at the printed size, when the shown file is still there as it was.
        const QSize printed(int(std::lround(kBoxWidth * dotsPerInch / 1440.0)),
                            int(std::lround(kBoxHeight * dotsPerInch / 1440.0)));
        FileStamp stamp = stampOf(m_path->toPlainText());
        // fitIn is copied from m_loaded, so the comparison tests only that the file is the one
        // shown and unchanged.
        stamp.fitIn = m_loaded.fitIn;
        if (stamp.exists && stamp == m_loaded && printed != picture.size()) {
            const PictureRead read = readPictureFile(stamp.path, printed);
            // On any other status the shown image is printed.
            if (read.status == PictureRead::Status::Read)
                picture = read.image;
        }
    }
    // The printer is used only after dotsPerInch > 0, which needs a printer to exist.
    const bool printed = dotsPerInch > 0 && !picture.isNull() &&
                         m_services.printer->print(picture, kPrintLeft, kPrintTop, kBoxWidth, kBoxHeight);
    if (!printed)
        m_services.messages.plain(this, QStringLiteral("There was a problem printing to your printer."));
}

QWidget* makePictureWindow(Services& services)
{
    return new PictureWindow(services);
}

} // namespace quorvik
