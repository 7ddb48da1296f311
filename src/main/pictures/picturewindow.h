#pragma once

#include "app/windownames.h"
#include "data/datasource.h"

#include <QDateTime>
#include <QSize>
#include <QWidget>

class QPlainTextEdit;

namespace quorvik {

struct Services;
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

    // Loads the picture named by the path, as every activation does.
    void loadStoredPicture();
    void selectPicture();
    void printPicture();

private:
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

    Services& m_services;
    FileStamp m_loaded;
    DataSource* m_data1 = nullptr;
    PictureBox* m_image = nullptr;
    QPlainTextEdit* m_path = nullptr;
};

} // namespace quorvik
