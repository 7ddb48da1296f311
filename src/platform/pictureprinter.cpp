/*
 * Prints one picture on the system's default printer at a position and size given in twips, and
 * reports that printer's resolution.
 */
#include "platform/pictureprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace quorvik {

bool QtPicturePrinter::print(const QImage& picture, int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // With no default printer or a null picture nothing is printed and false is returned;
    // resolution likewise gives 0 without a printer.
    if (info.isNull() || picture.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(false); // coordinates start at the printable area
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A twip is 1/1440 inch, so at 1200 dpi one twip is about 0.833 device pixels and a width of
    // 1440 twips spans 1200 pixels.
    const double perTwip = printer.resolution() / 1440.0;
    const QRectF target(leftTwips * perTwip, topTwips * perTwip, widthTwips * perTwip, heightTwips * perTwip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    // The result is that of ending the painter, which finishes the page sent to the printer.
    return painter.end();
}

int QtPicturePrinter::resolution()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return 0;
    QPrinter printer(info, QPrinter::HighResolution);
    return printer.resolution();
}

} // namespace quorvik
