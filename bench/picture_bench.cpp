// The pictures window's reading of a camera photograph: a 24-megapixel JPEG with real detail, read at the
// size the window shows it (480 x 360) and at the size a 600 dpi printer prints it (3000 x 2250), against
// reading the whole picture. Goal: the shown size well under the 0.5 s a whole read takes, and the image
// held no larger than asked.

#include "benchsupport.h"

#include "main/pictures/picturebox.h"

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quorvik;

namespace {

const QString& photograph()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        bench::ensureApplication();
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int y = 0; y < image.height(); y += 50)
            for (int x = 0; x < image.width(); x += 50)
                painter.fillRect(x, y, 50, 50, QColor::fromHsv((x * 7 + y * 3) % 360, 180, 60 + (x ^ y) % 190));
        painter.end();
        path = dir.filePath(QStringLiteral("photo.jpg"));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(90);
        if (!writer.write(image))
            qFatal("could not write the photograph");
    }
    return path;
}

void BM_ReadAtSize(benchmark::State& state)
{
    const QString& path = photograph();
    const QSize size(int(state.range(0)), int(state.range(1)));
    qint64 held = 0;
    for (auto _ : state) {
        const PictureRead read = readPictureFile(path, size);
        if (read.status != PictureRead::Status::Read)
            state.SkipWithError("not read");
        held = read.image.sizeInBytes();
        benchmark::DoNotOptimize(held);
    }
    state.counters["held_MB"] = double(held) / (1024 * 1024);
}
BENCHMARK(BM_ReadAtSize)->Args({480, 360})->Args({3000, 2250})->Unit(benchmark::kMillisecond);

// The whole picture as Qt's reader gives it, with its allocation limit lifted for the comparison.
void BM_ReadWhole(benchmark::State& state)
{
    const QString& path = photograph();
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1024);
    for (auto _ : state) {
        QImage image(path);
        benchmark::DoNotOptimize(image.bits());
    }
    QImageReader::setAllocationLimit(limit);
}
BENCHMARK(BM_ReadWhole)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
