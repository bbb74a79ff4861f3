#pragma once

#include "decoder/detail/Header.h"

#include <QImage>
#include <QRgb>

// A picture's rows split over the cores in bands.
namespace bmp::detail {

class Source;

// Pictures below this many pixels are decoded on one thread: starting helpers would cost more than
// they save.
constexpr qint64 parallelPixels = qint64(1) << 20;

// Rows a band of a picture `height` rows high holds, rows of rowBytes each, for `threads` threads.
int rowsPerBand(qint64 height, qint64 rowBytes, int threads);

// The rows of a band: first, and how many.
struct Band
{
    qint64 first;
    int count;
};

Band bandRows(int band, int rows, qint64 height);

// A picture's rows by address, taken once: QImage::scanLine() detaches, which is not for several
// threads at once.
class PictureRows
{
public:
    explicit PictureRows(QImage& image)
        : bits_(image.bits())
        , bytesPerLine_(image.bytesPerLine())
    {
    }
    QRgb* operator[](qint64 y) const { return reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_); }

private:
    uchar* bits_;
    qsizetype bytesPerLine_;
};

// An uncompressed picture's rows into image; false when the file no longer holds them.
bool decodeRows(const Header& h, Source& source, QImage& image, const Options& options);

// A run-length picture into image; pixels the stream leaves out are undefinedPixel.
void decodeRunLengthRows(const Header& h, Source& source, QImage& image, const Options& options);

// The whole picture, whatever its encoding.
Decoded decodeFull(const Header& h, Source& source, const Options& options);

} // namespace bmp::detail
