#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

namespace quorvik {

// A picture's own size in hundredths of a millimetre, from its pixels and its resolution (96 dots per
// inch when it has none).
QSize pictureSizeHimetric(const QImage& picture);

// Reads a picture file with Qt's image readers. Null for a missing, damaged or unreadable file, and for
// one too large to hold (over maxPixels pixels), which is refused before it is decoded.
QImage readPicture(const QString& path, qint64 maxPixels = 60'000'000);

// Image1: a picture box. With stretching on the picture is drawn scaled to the box without keeping its
// proportions; with stretching off the box takes the picture's own size and shows it unscaled.
class PictureBox final : public QWidget
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clear() { setPicture(QImage()); }
    const QImage& picture() const { return m_picture; }

    // Stretching on sizes the box to boxSize; off sizes it to the picture's own size.
    void setStretch(bool on, QSize boxSize);
    bool stretch() const { return m_stretch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // the picture at the box's current size
    bool m_stretch = true;
};

} // namespace quorvik
