/*
 * Decodes picture files for showing and draws them in a widget. readPictureFile opens only regular
 * files within a byte limit, checks the header's claimed pixels and picks a decode size from the
 * caller's fit-in size and the decoded-pixel bound. It then either decodes, counting each decode,
 * or returns Deferred so the caller can decode on another thread. A successful read carries a
 * 32-bit image and the picture's size in hundredths of a millimetre. PictureBox keeps that pair,
 * sizes itself through setStretch, and caches a pixmap of its visible part, which setPicture and
 * setStretch discard.
 */
#include "main/pictures/picturebox.h"

#include "platform/regularfile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorvik {

namespace {

// 96 dots per inch expressed per metre, about 3779.5, for pictures that store no resolution.
constexpr double kDefaultDotsPerMetre = 96.0 / 0.0254;
constexpr double kMaxHimetric = 100'000'000.0; // a kilometre: bounds what a tiny resolution can claim

// Atomic because readPictureFile also runs on the picture window's reader threads.
std::atomic<int> g_decodes{0};

double dotsPerMetre(int stored)
{
    return stored > 0 ? stored : kDefaultDotsPerMetre;
}

// At the default resolution 96 pixels give 96 * 100000 / 3779.5 = 2540, one inch; the cap keeps a
// tiny stored resolution from overflowing int.
int himetricOf(int pixels, int stored)
{
    // One metre is 100000 hundredths of a millimetre.
    return static_cast<int>(std::lround(std::min(pixels * 100000.0 / dotsPerMetre(stored), kMaxHimetric)));
}

bool isPalette(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// The size to decode at: no larger than the picture or fitIn in either direction, and within the pixel bound.
QSize decodeSize(QSize own, QSize fitIn)
{
    // Each direction is bounded separately, so proportions may change: 4000x1000 within 960x720
    // becomes 960x720, which suits a stretched box.
    QSize size = fitIn.isValid() && !fitIn.isEmpty() ? own.boundedTo(fitIn) : own;
    const double pixels = double(size.width()) * size.height();
    if (pixels > double(kMaxDecodedPixels)) {
        // Both sides shrink by the square root of the excess so the pixel count lands near the
        // bound: 8000x6000 is 48 million pixels, the factor sqrt(16/48) is about 0.577, giving
        // 4618x3464.
        const double factor = std::sqrt(double(kMaxDecodedPixels) / pixels);
        size = QSize(int(size.width() * factor), int(size.height() * factor));
    }
    // Truncating a very thin picture can give a zero side; one pixel keeps the result non-empty.
    return size.expandedTo(QSize(1, 1));
}

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

} // namespace

QSize pictureSizeHimetric(QSize pixels, int dotsPerMetreX, int dotsPerMetreY)
{
    if (pixels.isEmpty())
        return {};
    return QSize(himetricOf(pixels.width(), dotsPerMetreX), himetricOf(pixels.height(), dotsPerMetreY));
}

QSize pictureSizeHimetric(const QImage& picture)
{
    if (picture.isNull())
        return {};
    return pictureSizeHimetric(picture.size(), picture.dotsPerMeterX(), picture.dotsPerMeterY());
}

PictureRead readPictureFile(const QString& path, QSize fitIn, qint64 maxPixelsNow)
{
    PictureRead result;
    RegularFile file = openRegularFile(path, kMaxPictureFileBytes);
    switch (file.status) {
    case RegularFile::Status::Opened:
        break;
    case RegularFile::Status::Missing:
        result.status = PictureRead::Status::Missing;
        return result;
    case RegularFile::Status::NotRegular:
        result.status = PictureRead::Status::NotRegular;
        result.reason = QStringLiteral("%1 is not a picture file but a device, a pipe or a folder, and was not "
                                       "opened.")
                            .arg(quoted(path));
        return result;
    case RegularFile::Status::TooLarge:
        result.status = PictureRead::Status::TooLarge;
        result.reason = QStringLiteral("The picture %1 is too large to be shown: the file holds %2 MB.")
                            .arg(quoted(path))
                            .arg(file.size / (1024 * 1024));
        return result;
    case RegularFile::Status::Unreadable:
        result.status = PictureRead::Status::Unreadable;
        result.reason = QStringLiteral("The picture %1 could not be read: %2").arg(quoted(path), file.error);
        return result;
    }

    QImageReader reader(file.file.get());
    reader.setAutoTransform(true);
    result.status = PictureRead::Status::NotPicture;
    if (!reader.canRead())
        return result;
    // Only the header is read here; no pixels are decoded before the limits are checked.
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return result;
    result.pixels = stored;
    // With automatic transformation the header size is still in stored orientation; a quarter turn
    // swaps width and height, so own is the size as shown.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize own = turned ? stored.transposed() : stored;
    const qint64 pixels = qint64(own.width()) * own.height();
    const auto tooLarge = [&] {
        result.status = PictureRead::Status::TooLarge;
        result.reason = QStringLiteral("The picture %1 is too large to be shown: %2 x %3 pixels.")
                            .arg(quoted(path))
                            .arg(own.width())
                            .arg(own.height());
        return result;
    };
    if (pixels > kMaxPicturePixels)
        return tooLarge();

    const QSize target = decodeSize(own, fitIn);
    // JPEG reduces while it decodes; other readers decode the whole picture first, which must fit their
    // allocation limit. Palette pictures are decoded whole and converted before they are reduced.
    const bool reducesWhileDecoding = reader.format() == "jpeg" && !isPalette(reader.imageFormat());
    if (reducesWhileDecoding) {
        // setScaledSize takes the stored orientation, so a turned target is transposed back.
        if (target != own)
            reader.setScaledSize(turned ? target.transposed() : target);
    } else if (pixels * 4 > qint64(QImageReader::allocationLimit()) * 1024 * 1024) {
        return tooLarge();
    }

    // A decode costs about the picture's own pixels, also where it reduces while decoding.
    if (maxPixelsNow >= 0 && pixels > maxPixelsNow) {
        // Only when maxPixelsNow is not negative, and judged by own pixels rather than target
        // pixels.
        result.status = PictureRead::Status::Deferred;
        return result;
    }

    ++g_decodes;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return result;
    result.himetric = pictureSizeHimetric(own, image.dotsPerMeterX(), image.dotsPerMeterY());
    // Any other format, palette ones included, becomes premultiplied ARGB when it has alpha and
    // RGB32 otherwise, so the smooth scaling below works on 32-bit pixels.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image =
            image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // Non-JPEG readers and palette JPEGs come back at own size and are reduced here.
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return result;
    result.image = image;
    result.status = PictureRead::Status::Read;
    return result;
}

QImage readPicture(const QString& path)
{
    return readPictureFile(path).image;
}

int pictureDecodeCount()
{
    return g_decodes.load();
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // With no picture nothing is painted, so the widget must not claim to cover its area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    update();
}

void PictureBox::setPicture(const QImage& picture, QSize himetric)
{
    m_picture = picture;
    m_himetric = picture.isNull() ? QSize() : himetric;
    m_scaled = QPixmap();
    update();
}

void PictureBox::setStretch(bool on, QSize boxSize)
{
    m_stretch = on;
    m_shown = boxSize;
    // 5000x4000 hundredths of a millimetre give 189x151 pixels, since 5000 * 96 / 2540 = 188.98;
    // with no himetric the box size stays.
    if (!on && !m_himetric.isEmpty()) {
        // The picture's own size on the screen: hundredths of a millimetre at the screen's 96 dots per inch.
        m_shown = QSize(qMax(1, static_cast<int>(std::lround(m_himetric.width() * 96.0 / 2540.0))),
                        qMax(1, static_cast<int>(std::lround(m_himetric.height() * 96.0 / 2540.0))));
    }
    // Beyond the box's area nothing of the picture is seen.
    setFixedSize(m_shown.boundedTo(boxSize));
    m_scaled = QPixmap();
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (m_loading) {
        // The placeholder: the box's area in a quiet tone, framed.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Midlight));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = size() * ratio;
    // Rebuilt only when missing or when the box's size or device pixel ratio changed.
    if (m_scaled.isNull() || m_scaled.size() != target) {
        // Only the part of the picture inside the box is scaled.
        QRect source = m_picture.rect();
        const QSize shown = m_shown.isEmpty() ? size() : m_shown;
        if (shown != size()) {
            // The box shows size/shown of the picture from the top-left, rounded up: a
            // 400-pixel-wide image shown at 500 in a 300-wide box uses ceil(400 * 300 / 500) = 240
            // source pixels.
            source.setWidth(qMax(1, int(std::ceil(m_picture.width() * double(width()) / shown.width()))));
            source.setHeight(qMax(1, int(std::ceil(m_picture.height() * double(height()) / shown.height()))));
            source &= m_picture.rect();
        }
        const QImage part = source == m_picture.rect() ? m_picture : m_picture.copy(source);
        m_scaled = QPixmap::fromImage(part.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_scaled);
}

} // namespace quorvik
