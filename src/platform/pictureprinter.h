#pragma once

#include <QImage>

namespace quorvik {

// Prints one picture on a page of the system's default printer: its top-left corner at (left, top) and
// scaled to width x height, all in twips from the corner of the printable area.
class PicturePrinter
{
public:
    virtual ~PicturePrinter() = default;
    // False when there is no printer, the page could not be started or the document not ended.
    virtual bool print(const QImage& picture, int leftTwips, int topTwips, int widthTwips, int heightTwips) = 0;
    // Dots per inch the picture is printed at; 0 when there is no printer.
    virtual int resolution() = 0;
};

class QtPicturePrinter final : public PicturePrinter
{
public:
    bool print(const QImage& picture, int leftTwips, int topTwips, int widthTwips, int heightTwips) override;
    int resolution() override;
};

} // namespace quorvik
