#include "main/pictures/picturebox.h"

#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace quorvik {

namespace {

constexpr double kDefaultDotsPerMetre = 96.0 / 0.0254;

double dotsPerMetre(int stored)
{
    return stored > 0 ? stored : kDefaultDotsPerMetre;
}

} // namespace

QSize pictureSizeHimetric(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // One metre is 100000 hundredths of a millimetre.
    const double w = picture.width() * 100000.0 / dotsPerMetre(picture.dotsPerMeterX());
    const double h = picture.height() * 100000.0 / dotsPerMetre(picture.dotsPerMeterY());
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

QImage readPicture(const QString& path, qint64 maxPixels)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
        return {};
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return {};
    if (qint64(picture.width()) * picture.height() > maxPixels)
        return {};
    return picture;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

void PictureBox::setStretch(bool on, QSize boxSize)
{
    m_stretch = on;
    QSize size = boxSize;
    if (!on && !m_picture.isNull()) {
        // The picture's own size on the screen: hundredths of a millimetre at the screen's 96 dots per inch.
        const QSize own = pictureSizeHimetric(m_picture);
        size = QSize(qMax(1, static_cast<int>(std::lround(own.width() * 96.0 / 2540.0))),
                     qMax(1, static_cast<int>(std::lround(own.height() * 96.0 / 2540.0))));
    }
    setFixedSize(size);
    m_scaled = QPixmap();
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    const QSize target = size() * devicePixelRatioF();
    if (m_scaled.isNull() || m_scaled.size() != target) {
        m_scaled = QPixmap::fromImage(m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(devicePixelRatioF());
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_scaled);
}

} // namespace quorvik
