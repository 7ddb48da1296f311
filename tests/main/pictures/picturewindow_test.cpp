#include "app/startup.h"
#include "app/windowfactories.h"
#include "data/datasource.h"
#include "main/pictures/picturebox.h"
#include "main/pictures/picturewindow.h"
#include "testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvik;
using quorvik::test::TestEnv;

namespace {

const QString kWindow = QStringLiteral("frmPicture");
constexpr int kDotsPerMetre96 = 3780; // 96 dots per inch

// Writes a PNG of w x h pixels with the given resolution and returns its path.
QString writePicture(const QTemporaryDir& dir, const QString& name, int w, int h, int dotsPerMetre = kDotsPerMetre96,
                     QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QString writeText(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A baseline JPEG of w x h pixels, all of one grey, made without encoding its pixels: every 8 x 8 block is
// the same two bits (no change of level, end of block), so even 100 megapixels take a few hundred kB.
QByteArray solidJpeg(int w, int h)
{
    QByteArray out;
    const auto marker = [&out](quint8 code, const QByteArray& body) {
        out.append(char(0xFF)).append(char(code));
        const int length = int(body.size()) + 2;
        out.append(char(length >> 8)).append(char(length & 0xFF));
        out.append(body);
    };
    out.append(char(0xFF)).append(char(0xD8));
    marker(0xDB, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame;
    frame.append(char(8)).append(char(h >> 8)).append(char(h & 0xFF)).append(char(w >> 8)).append(char(w & 0xFF));
    frame.append(char(1)).append(char(1)).append(char(0x11)).append(char(0));
    marker(0xC0, frame);
    // One code of one bit in each table: level change 0 (DC) and end of block (AC).
    QByteArray table(16, '\0'); // codes per length, then the symbol
    table[0] = 1;
    marker(0xC4, QByteArray(1, char(0x00)) + table + QByteArray(1, '\0'));
    marker(0xC4, QByteArray(1, char(0x10)) + table + QByteArray(1, '\0'));
    marker(0xDA, QByteArray::fromHex("010100003F00"));
    const qint64 blocks = qint64((w + 7) / 8) * ((h + 7) / 8);
    const qint64 bits = blocks * 2;
    QByteArray data(int((bits + 7) / 8), '\0');
    if (bits % 8)
        data[data.size() - 1] = char(0xFF >> (bits % 8)); // padding with ones
    out.append(data);
    out.append(char(0xFF)).append(char(0xD9));
    return out;
}

// The pictures window as the main window opens it: loaded, positioned on a booking, then shown.
struct Viewer
{
    Viewer(TestEnv& env, qint64 booking) : env(env)
    {
        env.windows.registerFactory(kWindow, makePictureWindow);
        window = qobject_cast<PictureWindow*>(env.windows.load(kWindow));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window->showBooking(booking));
        env.windows.show(kWindow);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        box = window->pictureBox();
        path = window->findChild<QPlainTextEdit*>(QStringLiteral("Text1"));
    }
    void click(const char* name) const
    {
        auto* b = window->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Waits for a picture decoded off the window's thread.
    void settle() const
    {
        QElapsedTimer waited;
        waited.start();
        while ((window->isReadingPicture() || window->readersRunning() > 0) && waited.elapsed() < 30000)
            QTest::qWait(2);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isReadingPicture());
    }
    void close()
    {
        click("cmdExit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }

    TestEnv& env;
    PictureWindow* window = nullptr;
    QPointer<PictureWindow> guard{window};
    PictureBox* box = nullptr;
    QPlainTextEdit* path = nullptr;
};

class PictureWindowTest : public ::testing::Test
{
protected:
    // A booking of its own (rowid 500) with that picture path.
    qint64 addBooking(const QString& picture)
    {
        env.exec(QStringLiteral("INSERT INTO Booking (rowid, Date, Lake, Name, Picture) VALUES "
                                "(500, '2026-06-14', 'Lake Vermilion', 'Ann Hale', '%1')")
                     .arg(QString(picture).replace(QLatin1Char('\''), QStringLiteral("''"))));
        return 500;
    }
    QString storedPath() { return env.fieldOf(QStringLiteral("Booking"), 500, QStringLiteral("Picture")); }

    TestEnv env;
    QTemporaryDir files;
};

} // namespace

TEST(PictureSize, FromPixelsAndResolution)
{
    struct Case
    {
        int w, h, dotsPerMetre;
        QSize himetric;
    };
    const Case cases[] = {
        {200, 150, kDotsPerMetre96, QSize(5291, 3968)},
        {400, 300, kDotsPerMetre96, QSize(10582, 7937)},
        {400, 300, 2 * kDotsPerMetre96, QSize(5291, 3968)},
        {96, 96, 0, QSize(2540, 2540)}, // no resolution stored: 96 dots per inch
    };
    for (const Case& c : cases) {
        QImage image(c.w, c.h, QImage::Format_RGB32);
        image.setDotsPerMeterX(c.dotsPerMetre);
        image.setDotsPerMeterY(c.dotsPerMetre);
        EXPECT_EQ(pictureSizeHimetric(image), c.himetric) << c.w << "x" << c.h << " at " << c.dotsPerMetre;
    }
}

// A 24-bit bitmap header claiming side x side pixels, with no pixels after it.
static QByteArray bitmapHeaderOnly(qint32 side)
{
    QByteArray bmp;
    QDataStream out(&bmp, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(54 + 16) << quint32(0) << quint32(54);
    out << quint32(40) << side << side << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(3780)
        << qint32(3780) << quint32(0) << quint32(0);
    bmp.append(16, '\0');
    return bmp;
}

TEST(PictureFile, HugeOrDamagedFilesAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    // A bitmap header that claims 50000 x 50000 pixels, with no pixels after it.
    const QByteArray bmp = bitmapHeaderOnly(50000);
    const QString huge = writeText(dir, QStringLiteral("huge.bmp"), bmp);

    QByteArray png;
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QString cut = writeText(dir, QStringLiteral("cut.png"), png.left(40));

    for (const QString& path : {huge, cut, writeText(dir, QStringLiteral("notes.jpg"), "not a picture at all"),
                                dir.filePath(QStringLiteral("missing.png")), QString()})
        EXPECT_TRUE(readPicture(path).isNull()) << path.toStdString();
    EXPECT_FALSE(readPicture(writePicture(dir, QStringLiteral("fine.png"), 20, 10)).isNull());
}

TEST_F(PictureWindowTest, ChosenPictureFollowsTheSizeRules)
{
    struct Case
    {
        int w, h, dotsPerMetre;
        bool stretched;
        QSize shown; // pixels on the screen
    };
    const Case cases[] = {
        {200, 150, kDotsPerMetre96, false, QSize(200, 150)},     // smaller both ways: its own size
        {400, 300, kDotsPerMetre96, true, QSize(480, 360)},      // larger both ways: into the box
        {300, 150, kDotsPerMetre96, true, QSize(480, 360)},      // wider only: into the box too
        {150, 300, kDotsPerMetre96, true, QSize(480, 360)},      // taller only
        {400, 300, 2 * kDotsPerMetre96, false, QSize(200, 150)}, // measured by its own resolution
    };
    Viewer v(env, addBooking(QString()));
    for (const Case& c : cases) {
        const QString file = writePicture(files, QStringLiteral("%1x%2-%3.png").arg(c.w).arg(c.h).arg(c.dotsPerMetre),
                                          c.w, c.h, c.dotsPerMetre);
        env.files.expect(file);
        v.click("cmdSelect");
        EXPECT_EQ(v.box->stretch(), c.stretched) << c.w << "x" << c.h;
        EXPECT_EQ(v.box->size(), c.shown) << c.w << "x" << c.h;
        EXPECT_EQ(v.box->picture().size(), QSize(c.w, c.h));
        EXPECT_EQ(v.path->toPlainText(), file);
    }
    const auto& request = env.files.requests.constLast();
    EXPECT_EQ(request.title, QStringLiteral("Select Picture"));
    EXPECT_TRUE(request.fileMustExist);
    EXPECT_TRUE(request.fileName.isEmpty());
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(PictureWindowTest, ChosenPathIsStoredAtCloseAndShownStretchedOnReopening)
{
    const qint64 booking = addBooking(QString());
    const QString file = writePicture(files, QStringLiteral("walleye.png"), 200, 150);
    {
        Viewer v(env, booking);
        EXPECT_TRUE(v.box->picture().isNull());
        env.files.expect(file);
        v.click("cmdSelect");
        EXPECT_FALSE(v.box->stretch());
        EXPECT_EQ(storedPath(), QString()); // written at unload, not before
        v.close();
    }
    EXPECT_EQ(storedPath(), file);
    EXPECT_EQ(env.fieldOf(QStringLiteral("Booking"), booking, QStringLiteral("Name")), QStringLiteral("Ann Hale"));

    Viewer again(env, booking);
    EXPECT_EQ(again.path->toPlainText(), file);
    EXPECT_EQ(again.box->picture().size(), QSize(200, 150));
    EXPECT_TRUE(again.box->stretch()); // the size rules are for a chosen picture only
    EXPECT_EQ(again.box->size(), QSize(480, 360));
    EXPECT_EQ(again.window->findChild<QLabel*>(QStringLiteral("Label5"))->text(), QStringLiteral("Lake Vermilion"));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(PictureWindowTest, StoredPathThatIsNoPictureAsksForOneAndStaysStored)
{
    const QString cases[] = {files.filePath(QStringLiteral("gone.png")),
                             writeText(files, QStringLiteral("notes.jpg"), "a text file, not a picture")};
    for (const QString& stored : cases) {
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 500"));
        const qint64 booking = addBooking(stored);
        env.messages.expectOk();
        Viewer v(env, booking);
        ASSERT_EQ(env.messages.count(), 1) << stored.toStdString();
        EXPECT_EQ(env.messages.last().text, QStringLiteral("Please select a Picture"));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::None);
        EXPECT_EQ(env.messages.last().title, QStringLiteral("Quorvik"));
        EXPECT_TRUE(v.box->picture().isNull());
        v.close();
        EXPECT_EQ(storedPath(), stored);
        env.messages.clear();
    }
}

TEST_F(PictureWindowTest, EmptyPathOpensEmptyWithoutAWord)
{
    Viewer v(env, addBooking(QString()));
    EXPECT_TRUE(v.box->picture().isNull());
    EXPECT_EQ(env.messages.count(), 0);
    v.close();
    EXPECT_EQ(storedPath(), QString());
}

TEST_F(PictureWindowTest, CancelOrAFileThatIsNoPictureChangesNothing)
{
    const QString stored = writePicture(files, QStringLiteral("pike.png"), 400, 300);
    Viewer v(env, addBooking(stored));
    ASSERT_FALSE(v.box->picture().isNull());
    for (const QString& answer : {QString(), writeText(files, QStringLiteral("list.png"), "bait, line, hooks")}) {
        env.files.expect(answer);
        v.click("cmdSelect");
        EXPECT_EQ(v.path->toPlainText(), stored);
        EXPECT_EQ(v.box->picture().size(), QSize(400, 300));
        EXPECT_TRUE(v.box->stretch());
    }
    EXPECT_EQ(env.messages.count(), 0);
    v.close();
    EXPECT_EQ(storedPath(), stored);
}

TEST_F(PictureWindowTest, SwitchingAwayAndBackReloadsInTheModeTheChoiceSet)
{
    Viewer v(env, addBooking(QString()));
    const QString file = writePicture(files, QStringLiteral("bass.png"), 200, 150);
    env.files.expect(file);
    v.click("cmdSelect");
    ASSERT_FALSE(v.box->stretch());

    // The file changes on disk while the user is in another window: coming back reads it again.
    writePicture(files, QStringLiteral("bass.png"), 240, 120, kDotsPerMetre96, Qt::yellow);
    auto* other = new QWidget;
    env.windows.add(QStringLiteral("frmOther"), other);
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    v.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.window));
    EXPECT_EQ(v.box->picture().size(), QSize(240, 120));
    EXPECT_FALSE(v.box->stretch());
    EXPECT_EQ(v.box->size(), QSize(240, 120));
}

TEST_F(PictureWindowTest, PrintsThePictureAtItsPlaceAndSize)
{
    const QString stored = writePicture(files, QStringLiteral("trout.png"), 200, 150);
    Viewer v(env, addBooking(stored));
    v.click("cmdPrint");
    ASSERT_EQ(env.printer.jobs.size(), 1);
    EXPECT_EQ(env.printer.jobs[0].twips, QRect(80, 80, 7200, 5400));
    EXPECT_EQ(env.printer.jobs[0].picture.size(), QSize(200, 150));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(PictureWindowTest, PrintFailureIsReported)
{
    struct Case
    {
        bool printerWorks;
        bool withPicture;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 500"));
        Viewer v(env, addBooking(c.withPicture ? writePicture(files, QStringLiteral("perch.png"), 50, 50) : QString()));
        env.printer.works = c.printerWorks;
        env.messages.expectOk();
        v.click("cmdPrint");
        ASSERT_EQ(env.messages.count(), 1);
        EXPECT_EQ(env.messages.last().text, QStringLiteral("There was a problem printing to your printer."));
        EXPECT_EQ(env.messages.last().icon, MsgIcon::None);
        v.close();
        env.messages.clear();
    }
}

TEST_F(PictureWindowTest, ViewPicturesOpensTheMainWindowsCurrentBooking)
{
    const QString stored = writePicture(files, QStringLiteral("crappie.png"), 120, 90);
    const qint64 booking = addBooking(stored);
    registerWindows(env.services);
    QWidget* main = env.windows.show(QStringLiteral("frmMain"));
    ASSERT_NE(main, nullptr);
    auto* bookings = main->findChild<DataSource*>(QStringLiteral("DatBookings"));
    ASSERT_NE(bookings, nullptr);
    ASSERT_TRUE(bookings->setBookmark(booking));
    auto* command = main->findChild<QPushButton*>(QStringLiteral("cmdPictures"));
    ASSERT_NE(command, nullptr);
    QTest::mouseClick(command, Qt::LeftButton);

    auto* viewer = env.windows.find<PictureWindow>(QStringLiteral("frmPicture"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    EXPECT_EQ(viewer->data()->bookmark(), booking);
    EXPECT_EQ(viewer->pictureBox()->picture().size(), QSize(120, 90));
    EXPECT_EQ(env.messages.count(), 0);
}

TEST_F(PictureWindowTest, ComingBackFromAWindowOutsideTheProgramAsksNoMore)
{
    env.messages.expectOk();
    Viewer v(env, addBooking(files.filePath(QStringLiteral("gone.png"))));
    ASSERT_EQ(env.messages.count(), 1);
    // A message box, a dialog or another program in between is no new activation: no second question.
    QWidget outside;
    outside.show();
    outside.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outside));
    v.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.window));
    EXPECT_EQ(env.messages.count(), 1);
}

TEST(PictureFile, SolidJpegHelperMakesARealPicture)
{
    QImage image;
    ASSERT_TRUE(image.loadFromData(solidJpeg(40, 24), "JPEG"));
    EXPECT_EQ(image.size(), QSize(40, 24));
    EXPECT_NEAR(qGray(image.pixel(20, 12)), 128, 2);
}

// Photographs far above the image readers' allocation limit are shown and printed, reduced while decoded.
TEST_F(PictureWindowTest, LargePhotographsAreShownAndPrintedAtTheirSize)
{
    const QSize photos[] = {QSize(7360, 4912), QSize(12240, 8160)}; // 36 and 100 megapixels
    for (const QSize own : photos) {
        const QString file =
            writeText(files, QStringLiteral("big-%1.jpg").arg(own.width()), solidJpeg(own.width(), own.height()));
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 500"));
        Viewer v(env, addBooking(file));
        v.settle();
        EXPECT_EQ(env.messages.count(), 0) << own.width();
        ASSERT_FALSE(v.box->picture().isNull()) << own.width();
        EXPECT_EQ(v.box->picture().size(), QSize(480, 360)); // decoded at the size shown
        // Its own size, not the reduced copy's: about 96 dots per inch, as the file names no resolution.
        EXPECT_NEAR(v.box->himetric().width(), own.width() * 2540.0 / 96, own.width() * 0.05);
        EXPECT_NEAR(v.box->himetric().height(), own.height() * 2540.0 / 96, own.height() * 0.05);
        EXPECT_NEAR(qGray(v.box->picture().pixel(240, 180)), 128, 3);

        // Chosen again: larger than the box both ways, so stretched into it.
        env.files.expect(file);
        v.click("cmdSelect");
        v.settle();
        EXPECT_EQ(env.messages.count(), 0);
        EXPECT_TRUE(v.box->stretch());
        EXPECT_EQ(v.box->size(), QSize(480, 360));

        // Printed at the printer's resolution: 7200 x 5400 twips at 600 dots per inch.
        v.click("cmdPrint");
        ASSERT_EQ(env.printer.jobs.size(), 1);
        EXPECT_EQ(env.printer.jobs[0].picture.size(), QSize(3000, 2250));
        EXPECT_EQ(env.printer.jobs[0].twips, QRect(80, 80, 7200, 5400));
        env.printer.jobs.clear();
        v.close();
        EXPECT_EQ(storedPath(), file);
    }
}

TEST(PictureFile, DecodedWithinTheBoundWhateverItsSize)
{
    QTemporaryDir dir;
    const QString file = writeText(dir, QStringLiteral("huge.jpg"), solidJpeg(12240, 8160));
    const PictureRead whole = readPictureFile(file);
    ASSERT_EQ(whole.status, PictureRead::Status::Read);
    EXPECT_EQ(whole.pixels, QSize(12240, 8160));
    EXPECT_LE(qint64(whole.image.width()) * whole.image.height(), kMaxDecodedPixels);
    EXPECT_NEAR(double(whole.image.width()) / whole.image.height(), 12240.0 / 8160.0, 0.01);
    EXPECT_EQ(readPictureFile(file, QSize(100, 50)).image.size(), QSize(100, 50));
}

// 1-bit and palette pictures are converted before they are reduced: a fine pattern becomes an even grey,
// not black and white noise.
TEST_F(PictureWindowTest, OneBitPicturesReduceToAnEvenTone)
{
    QImage pattern(1600, 1200, QImage::Format_Mono);
    for (int y = 0; y < pattern.height(); ++y)
        for (int x = 0; x < pattern.width(); ++x)
            pattern.setPixel(x, y, (x + y) & 1);
    QImage palette = pattern.convertToFormat(QImage::Format_Indexed8);
    const QString cases[] = {QStringLiteral("mono.png"), QStringLiteral("mono.bmp"), QStringLiteral("palette.png")};
    Viewer v(env, addBooking(QString()));
    for (const QString& name : cases) {
        const QString file = files.filePath(name);
        ASSERT_TRUE((name.startsWith(QLatin1String("palette")) ? palette : pattern).save(file));
        env.files.expect(file);
        v.click("cmdSelect");
        ASSERT_EQ(v.path->toPlainText(), file);
        const QImage shown = v.box->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(480, 360));
        int darkest = 255, lightest = 0;
        for (int y = 100; y < 260; ++y)
            for (int x = 100; x < 380; ++x) {
                darkest = qMin(darkest, qGray(shown.pixel(x, y)));
                lightest = qMax(lightest, qGray(shown.pixel(x, y)));
            }
        EXPECT_LE(lightest - darkest, 24) << name.toStdString();
        EXPECT_NEAR((lightest + darkest) / 2, 128, 24) << name.toStdString();
    }
    EXPECT_EQ(env.messages.count(), 0);
}

// Activation reads the file again only when it changed: same path, length and time of change.
TEST_F(PictureWindowTest, UnchangedFileIsNotDecodedAgainAtActivation)
{
    const QString file = writePicture(files, QStringLiteral("walleye.png"), 300, 200);
    Viewer v(env, addBooking(file));
    ASSERT_FALSE(v.box->picture().isNull());
    auto* other = new QWidget;
    env.windows.add(QStringLiteral("frmOther"), other);
    const auto comeBack = [&] {
        other->show();
        other->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(other));
        v.window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(v.window));
    };
    const int before = pictureDecodeCount();
    comeBack();
    comeBack();
    EXPECT_EQ(pictureDecodeCount(), before);
    EXPECT_EQ(v.box->picture().size(), QSize(300, 200));

    QTest::qWait(20); // a new time of change, whatever the file system's clock resolution
    writePicture(files, QStringLiteral("walleye.png"), 320, 200, kDotsPerMetre96, Qt::yellow);
    comeBack();
    EXPECT_EQ(pictureDecodeCount(), before + 1);
    EXPECT_EQ(v.box->picture().size(), QSize(320, 200));
    EXPECT_EQ(QColor(v.box->picture().pixel(5, 5)), QColor(Qt::yellow));
    comeBack();
    EXPECT_EQ(pictureDecodeCount(), before + 1);
    EXPECT_EQ(env.messages.count(), 0);
}

// A stored path naming a FIFO or a device: the window opens at once, says why, and reads nothing from it.
TEST_F(PictureWindowTest, PipeOrDeviceAsThePictureIsToldNotRead)
{
    const QString fifo = files.filePath(QStringLiteral("photo.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cases[] = {fifo, QStringLiteral("/dev/zero")};
    for (const QString& stored : cases) {
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 500"));
        env.messages.expectOk();
        const int before = pictureDecodeCount();
        Viewer v(env, addBooking(stored));
        ASSERT_EQ(env.messages.count(), 1) << stored.toStdString();
        EXPECT_TRUE(env.messages.last().text.contains(stored)) << env.messages.last().text.toStdString();
        EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("not a picture file")));
        EXPECT_TRUE(env.messages.last().text.endsWith(QStringLiteral("Please select a Picture")));
        EXPECT_TRUE(v.box->picture().isNull());
        EXPECT_EQ(pictureDecodeCount(), before);

        // Chosen with "Select a Picture": told too, and the stored path stays.
        env.messages.expectOk();
        env.files.expect(stored);
        v.click("cmdSelect");
        ASSERT_EQ(env.messages.count(), 2);
        EXPECT_TRUE(env.messages.last().text.contains(QStringLiteral("not a picture file")));
        EXPECT_EQ(v.path->toPlainText(), stored);
        v.close();
        EXPECT_EQ(storedPath(), stored);
        env.messages.clear();
    }
}

// A picture whose header claims more than can be held is told, not silently dropped.
TEST_F(PictureWindowTest, PictureTooLargeToHoldIsTold)
{
    const QByteArray bmp = bitmapHeaderOnly(10000);
    const QString file = writeText(files, QStringLiteral("scan.bmp"), bmp);
    env.messages.expectOk();
    Viewer v(env, addBooking(file));
    ASSERT_EQ(env.messages.count(), 1);
    EXPECT_EQ(env.messages.last().text,
              QStringLiteral("The picture \"%1\" is too large to be shown: 10000 x 10000 pixels.\n"
                             "Please select a Picture")
                  .arg(file));
    EXPECT_TRUE(v.box->picture().isNull());
}

// A small picture replaced on disk by a large one claiming 10 dots per inch: shown at its own size, which is
// enormous, yet only the box's area is decoded and drawn.
TEST_F(PictureWindowTest, TinyResolutionDoesNotDriveAHugePixmap)
{
    Viewer v(env, addBooking(QString()));
    const QString file = writePicture(files, QStringLiteral("bass.png"), 200, 150);
    env.files.expect(file);
    v.click("cmdSelect");
    ASSERT_FALSE(v.box->stretch());

    QTest::qWait(20);
    writePicture(files, QStringLiteral("bass.png"), 4000, 3000, 394); // 10 dots per inch
    auto* other = new QWidget;
    env.windows.add(QStringLiteral("frmOther"), other);
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    v.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.window));
    v.settle();

    EXPECT_EQ(env.messages.count(), 0);
    EXPECT_FALSE(v.box->stretch());
    EXPECT_GT(v.box->shownSize().width(), 30000); // its own size at 10 dots per inch
    EXPECT_LE(v.box->picture().width(), 480);
    EXPECT_LE(v.box->picture().height(), 360);
    EXPECT_EQ(v.box->size(), QSize(480, 360));
    const QImage drawn = v.box->grab().toImage();
    EXPECT_EQ(drawn.size(), QSize(480, 360));
    ASSERT_FALSE(v.box->drawn().isNull());
    EXPECT_EQ(v.box->drawn().size(), QSize(480, 360));
}

// A file name holding characters a text box would change (a no-break space, a line separator) is stored as
// the system gives it, and opens again at the next opening.
TEST_F(PictureWindowTest, APathWithAnyCharactersIsStoredExactly)
{
    const QString names[] = {
        QStringLiteral("trip") + QChar(0x00A0) + QStringLiteral("photo.png"),
        QStringLiteral("bass") + QChar(0x2028) + QStringLiteral("2026.png"),
        QStringLiteral("pike\r\nday.png"),
    };
    for (const QString& name : names) {
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid = 500"));
        const qint64 booking = addBooking(QString());
        const QString file = writePicture(files, name, 60, 40);
        {
            Viewer v(env, booking);
            env.files.expect(file);
            v.click("cmdSelect");
            v.close();
        }
        EXPECT_EQ(storedPath().toUtf8().toHex(), file.toUtf8().toHex());
        {
            Viewer v(env, booking);
            EXPECT_EQ(v.box->picture().size(), QSize(60, 40));
            v.close();
        }
        EXPECT_EQ(storedPath(), file);
        EXPECT_EQ(env.messages.count(), 0);
    }
}

// A large picture is decoded off the window's thread: the load returns at once with a placeholder in the
// box, and the picture comes through the event loop.
TEST_F(PictureWindowTest, LargePictureShowsAPlaceholderThenThePicture)
{
    const QString file = writePicture(files, QStringLiteral("walleye.png"), 200, 150);
    Viewer v(env, addBooking(file));
    ASSERT_EQ(v.box->picture().size(), QSize(200, 150));
    QTest::qWait(20); // a new time of change
    writeText(files, QStringLiteral("walleye.png"), solidJpeg(3000, 2000));

    v.window->loadStoredPicture();
    EXPECT_TRUE(v.window->isReadingPicture());
    EXPECT_TRUE(v.box->loading());
    EXPECT_TRUE(v.box->picture().isNull());
    EXPECT_EQ(v.box->cursor().shape(), Qt::BusyCursor);
    // Loaded again meanwhile (another activation): the same read goes on.
    const int decodes = pictureDecodeCount();
    v.window->loadStoredPicture();
    v.settle();
    EXPECT_LE(pictureDecodeCount(), decodes + 1);
    EXPECT_FALSE(v.box->loading());
    EXPECT_EQ(v.box->picture().size(), QSize(480, 360));
    EXPECT_NEAR(qGray(v.box->picture().pixel(240, 180)), 128, 3);
    EXPECT_EQ(env.messages.count(), 0);
}

// A read that is no longer wanted is dropped: the user chose another picture, or the window moved to another
// booking, while it ran.
TEST_F(PictureWindowTest, AStaleReadIsDropped)
{
    for (const bool choose : {true, false}) {
        env.exec(QStringLiteral("DELETE FROM Booking WHERE rowid IN (500, 501)"));
        env.exec(QStringLiteral("INSERT INTO Booking (rowid, Date, Lake) VALUES (501, '2026-06-15', 'Rainy Lake')"));
        const QString file = writePicture(files, QStringLiteral("pike-%1.png").arg(choose), 200, 150);
        Viewer v(env, addBooking(file));
        QTest::qWait(20);
        writeText(files, QStringLiteral("pike-%1.png").arg(choose), solidJpeg(3000, 2000));
        v.window->loadStoredPicture();
        ASSERT_TRUE(v.window->isReadingPicture());
        if (choose) {
            env.files.expect(writePicture(files, QStringLiteral("perch.png"), 100, 80));
            v.click("cmdSelect");
        } else {
            ASSERT_TRUE(v.window->showBooking(501));
        }
        v.settle();
        EXPECT_EQ(v.window->readersRunning(), 0);
        EXPECT_FALSE(v.box->loading());
        if (choose) {
            EXPECT_EQ(v.box->picture().size(), QSize(100, 80));
        } else {
            EXPECT_TRUE(v.box->picture().isNull());
        }
        EXPECT_EQ(env.messages.count(), 0);
        v.close();
    }
}
