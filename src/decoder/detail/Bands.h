#pragma once

#include "decoder/detail/Embedded.h"
#include "decoder/detail/Header.h"
#include "decoder/detail/RowConverter.h"

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <array>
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

// Puts stored pixels, or rows already converted to 32 bits, into a picture in its format, the file's
// colour profile applied on the way: into a 32-bit picture in place; into a three-byte one straight, or
// with a profile through pieces of 32-bit pixels small enough to stay in the first-level cache. Made
// once for a picture, before its bands start, and shared by them: it takes the rows' address.
class RowWriter
{
public:
    RowWriter(const Header& h, QImage& image, const RowConverter& converter, const RowProfile& profile)
        : rows_(image)
        , width_(image.width())
        , bpp_(h.bpp)
        , packed_(image.format() == QImage::Format_RGB888)
        , converter_(converter)
        , profile_(profile)
    {
    }

    // n stored pixels at s into row y from column x on.
    void put(const uchar* s, qint64 y, int x, int n) const
    {
        if (!packed_) {
            QRgb* row = rows_[y] + x;
            converter_.convert(s, row, n);
            profile_.apply(row, n);
            return;
        }
        uchar* line = rows_.line(y) + qsizetype(x) * 3;
        if (profile_.none()) {
            converter_.convert888(s, line, n);
            return;
        }
        constexpr int piece = 1024; // a multiple of 8: pieces start on whole bytes
        std::array<QRgb, piece> pixels {};
        for (int i = 0; i < n; i += piece) {
            const int m = std::min(piece, n - i);
            converter_.convert(s + qint64(i) * bpp_ / 8, pixels.data(), m);
            profile_.apply(pixels.data(), m);
            packTo888(pixels.data(), line + qsizetype(i) * 3, m);
        }
    }

    // Scratch for rows made whole in 32 bits (run-length rows), one for each thread.
    std::vector<QRgb> scratch() const { return std::vector<QRgb>(packed_ ? size_t(width_) : 0); }
    // Where row y's 32-bit pixels are made.
    QRgb* begin(qint64 y, std::vector<QRgb>& scratch) const { return packed_ ? scratch.data() : rows_[y]; }
    // Row y, made where begin() said, into the picture.
    void end(qint64 y, QRgb* row) const
    {
        profile_.apply(row, width_);
        if (packed_)
            packTo888(row, rows_.line(y), width_);
    }

private:
    PictureRows rows_;
    int width_;
    int bpp_;
    bool packed_;
    const RowConverter& converter_;
    const RowProfile& profile_;
};

// An uncompressed picture's rows into image; false when the file no longer holds them.
bool decodeRows(const Header& h, Source& source, QImage& image, const Options& options);

// A run-length picture into image; pixels the stream leaves out are undefinedPixel.
void decodeRunLengthRows(const Header& h, Source& source, QImage& image, const Options& options);

// The whole picture, whatever its encoding.
Decoded decodeFull(const Header& h, Source& source, const Options& options);

// The top-left corner of an uncompressed picture, size (within the picture) large.
Decoded decodeCorner(const Header& h, Source& source, const QSize& size, const Options& options);

} // namespace bmp::detail
