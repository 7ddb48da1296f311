#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

namespace quorvik {

// A picture's own size in hundredths of a millimetre, from its pixels and its resolution in dots per
// metre (96 dots per inch when it has none).
QSize pictureSizeHimetric(QSize pixels, int dotsPerMetreX, int dotsPerMetreY);
QSize pictureSizeHimetric(const QImage& picture);

// A picture file read for showing or printing.
struct PictureRead
{
    // Deferred: a decode larger than asked to be done at once; nothing was decoded.
    enum class Status { Read, Missing, NotPicture, NotRegular, TooLarge, Unreadable, Deferred };

    Status status = Status::Missing;
    QImage image;   // decoded at most at the size asked for, in 32-bit RGB; null unless Read
    QSize pixels;   // the picture's own size in pixels, as the file holds it
    QSize himetric; // its own size in hundredths of a millimetre
    QString reason; // why it could not be read, for the user (empty for Missing and NotPicture)
};

// Limits of a picture file: the file's length, the pixels its header may claim, and the pixels of any
// image decoded from it.
constexpr qint64 kMaxPictureFileBytes = 512LL * 1024 * 1024;
constexpr qint64 kMaxPicturePixels = 500'000'000;
constexpr qint64 kMaxDecodedPixels = 16'000'000;

// Reads a picture file with Qt's image readers, decoding it no larger than fitIn (pixels in each direction;
// an invalid size means its own size) and never more than kMaxDecodedPixels. Only a regular file is opened.
// Reduction happens while decoding where the format allows it (JPEG), so photographs far above the
// readers' allocation limit are shown. Palette and 1-bit pictures come back converted, so that they
// scale smoothly.
// With maxPixelsNow set, a picture that would be decoded at more pixels than that is not decoded but comes
// back Deferred (after the checks of the file and its header), for a decode off the window's thread.
PictureRead readPictureFile(const QString& path, QSize fitIn = QSize(), qint64 maxPixelsNow = -1);

// The decoded image of readPictureFile, or a null image when the file could not be read.
QImage readPicture(const QString& path);

// How many pictures have been decoded so far in this process.
int pictureDecodeCount();

// Image1: a picture box. With stretching on the picture is drawn scaled to the box without keeping its
// proportions; with stretching off the box takes the picture's own size and shows it unscaled, cut to the
// box's area.
class PictureBox final : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The image may be a reduced copy of the picture; himetric is the picture's own size.
    void setPicture(const QImage& picture, QSize himetric);
    void clear() { setPicture(QImage(), QSize()); }
    const QImage& picture() const { return m_picture; }
    // While a picture is being read the box shows a placeholder and the busy pointer.
    void setLoading(bool loading);
    bool loading() const { return m_loading; }
    QSize himetric() const { return m_himetric; }

    // Stretching on sizes the box to boxSize; off sizes it to the picture's own size, no larger than boxSize.
    void setStretch(bool on, QSize boxSize);
    bool stretch() const { return m_stretch; }
    // The size the whole picture is drawn at; larger than the box when its own size exceeds the box's area.
    QSize shownSize() const { return m_shown; }
    // The pixmap drawn on the screen, for tests of its size.
    const QPixmap& drawn() const { return m_scaled; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QSize m_himetric;
    QSize m_shown;
    QPixmap m_scaled; // the visible part at the box's current size
    bool m_stretch = true;
    bool m_loading = false;
};

} // namespace quorvik
