#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QDateTime>
#include <QSize>
#include <QWidget>

#include <future>
#include <tuple>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvik {

struct Services;
struct PictureRead;
class PictureBox;

// frmPicture: the picture of one booked trip. The path lives in Text1, bound to Booking.Picture; a path
// chosen here is written when the window unloads.
class PictureWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* kWindowName = windownames::kPicture;

    explicit PictureWindow(Services& services, QWidget* parent = nullptr);
    ~PictureWindow() override;

    DataSource* data() const { return m_data1; }
    PictureBox* pictureBox() const { return m_image; }
    // The main window's opener: a window with no row pending moves to that booking. False when it could
    // not, with data() saying why.
    bool showBooking(Bookmark booking);

    // Loads the picture named by the path, as every activation does. A large picture is decoded off the
    // window's thread, the box showing a placeholder until it is ready.
    void loadStoredPicture();
    bool isReadingPicture() const { return m_reading.ticket != 0; }
    // Readers of pictures still running, wanted or not.
    int readersRunning() const;
    void selectPicture();
    void printPicture();

private:
    // Data1 on the Booking table.
    void createDataSource(Services& services);
    // Image1 in its fixed area, Select and the path box; returns the area and Select.
    std::pair<QWidget*, QPushButton*> createPictureArea();
    // The Trip frame; returns it with its date and lake labels.
    std::tuple<QWidget*, QLabel*, QLabel*> createTripFrame();
    // The Information frame of notes.
    QWidget* createInformation();
    // Print, Help and Close, then the window layout; returns the three buttons.
    std::tuple<QPushButton*, QPushButton*, QPushButton*> createLayout(QWidget* area, QPushButton* select, QWidget* trip,
                                                                      QWidget* information);
    // The date, lake and path bound to the booking.
    void bindFields(QLabel* date, QLabel* lake);
    // Select, the path, Print, Help, Close.
    void applyTabOrder(QPushButton* select, QPushButton* print, QPushButton* help, QPushButton* exit);
    // Select, Print, Help and Close.
    void connectCommands(QPushButton* select, QPushButton* print, QPushButton* help, QPushButton* exit);
    // Each activation loads the picture again.
    void watchActivation(Services& services);
    // Opens Data1, warning when it cannot.
    void openSource(Services& services);

    // What was decoded last: the file as it was then and the size it was decoded for.
    struct FileStamp
    {
        QString path;
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        QDateTime changed;
        QSize fitIn;
        bool operator==(const FileStamp& other) const;
    };
    static FileStamp stampOf(const QString& path);
    QSize screenPixels() const;

    // What was read and what for: the stored picture, or one chosen with Select.
    void showStored(const FileStamp& stamp, const PictureRead& read);
    void showChosen(const FileStamp& stamp, const PictureRead& read);
    // A large picture decoded off the window's thread; a result that is no longer wanted is dropped.
    void startReading(const FileStamp& stamp, bool chosen);
    void pictureRead(int ticket, const PictureRead& read);
    void stopReading();
    struct Reading
    {
        int ticket = 0; // 0: nothing is being read
        FileStamp stamp;
        bool chosen = false;
    };
    Reading m_reading;
    int m_lastTicket = 0;
    std::vector<std::future<void>> m_readers;

    Services& m_services;
    FileStamp m_loaded;
    DataSource* m_data1 = nullptr;
    PictureBox* m_image = nullptr;
    QPlainTextEdit* m_path = nullptr;
};

} // namespace quorvik
