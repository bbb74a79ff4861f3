#pragma once

#include "decoder/detail/Embedded.h"
#include "decoder/detail/Header.h"
#include "decoder/detail/RowConverter.h"

#include <QImage>
#include <QRgb>
#include <vector>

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
    uchar* line(qint64 y) const { return bits_ + y * bytesPerLine_; }
    // Row y of a 32-bit picture.
    QRgb* operator[](qint64 y) const { return reinterpret_cast<QRgb*>(line(y)); }

private:
    uchar* bits_;
    qsizetype bytesPerLine_;
};

// Puts 32-bit rows into a picture in its format, the file's colour profile applied on the way: into a
// 32-bit picture in place, into a three-byte one through a row of scratch of the writing thread's own.
class RowWriter
{
public:
    RowWriter(QImage& image, const RowProfile& profile)
        : rows_(image)
        , width_(image.width())
        , packed_(image.format() == QImage::Format_RGB888)
        , profile_(profile)
    {
    }
    bool packed() const { return packed_; }
    uchar* line(qint64 y) const { return rows_.line(y); }
    // Scratch for one thread, as begin() needs it.
    std::vector<QRgb> scratch() const { return std::vector<QRgb>(packed_ ? size_t(width_) : 0); }
    // Where row y's 32-bit pixels are written.
    QRgb* begin(qint64 y, std::vector<QRgb>& scratch) const { return packed_ ? scratch.data() : rows_[y]; }
    // Row y, written where begin() said, into the picture.
    void end(qint64 y, QRgb* row) const
    {
        profile_.apply(row, width_);
        if (packed_)
            packTo888(row, rows_.line(y), width_);
    }

private:
    PictureRows rows_;
    int width_;
    bool packed_;
    const RowProfile& profile_;
};

// An uncompressed picture's rows into image; false when the file no longer holds them.
bool decodeRows(const Header& h, Source& source, QImage& image, const Options& options);

// A run-length picture into image; pixels the stream leaves out are undefinedPixel.
void decodeRunLengthRows(const Header& h, Source& source, QImage& image, const Options& options);

// The whole picture, whatever its encoding.
Decoded decodeFull(const Header& h, Source& source, const Options& options);

} // namespace bmp::detail
