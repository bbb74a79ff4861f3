#pragma once

#include "decoder/detail/Header.h"
#include "decoder/detail/RowConverterSimd.h"

#include <QRgb>
#include <array>
#include <functional>
#include <vector>

namespace bmp::detail {

class Source;

// Turns one stored row of an uncompressed picture into 32-bit pixels: on the vector path rowPath()
// gives when the converter is made, for the kinds that have one, which gives the same pixels.
class RowConverter
{
public:
    explicit RowConverter(const Header& h);

    // w pixels from s on; for fewer than 8 bits a pixel, s holds whole bytes of them.
    void convert(const uchar* s, QRgb* dst, int w) const;
    // The same pixels as three bytes each, red first (QImage::Format_RGB888), alpha dropped: the common
    // kinds straight, the others through pieces of 32-bit pixels.
    void convert888(const uchar* s, uchar* dst, int w) const;

private:
    enum class Kind { Palette, Table16, Bgr24, Xrgb32, Argb32, Shift32, Tables32, Masks32, Rgba64 };

    static Kind kind32(const Header& h);
    void makeChannelTables();
    QRgb pixel(quint32 v) const;

    void palette(const uchar* s, QRgb* dst, int w) const;
    void palette888(const uchar* s, uchar* dst, int w) const;
    static void bgr24To888(const uchar* s, uchar* dst, int w);
    void table16(const uchar* s, QRgb* dst, int w) const;
    static void bgr24(const uchar* s, QRgb* dst, int w);
    static void xrgb32(const uchar* s, QRgb* dst, int w);
    void shift32(const uchar* s, QRgb* dst, int w) const;
    void tables32(const uchar* s, QRgb* dst, int w) const;
    void masks32(const uchar* s, QRgb* dst, int w) const;
    static void rgba64(const uchar* s, QRgb* dst, int w);

    const Header& h_;
    const RowKernels& kernels_; // the CPU's vector paths, where there is one for the kind
    Kind kind_ = Kind::Palette;
    std::array<quint32, 4> shiftMasks_ {}; // alpha, red, green, blue
    std::array<int, 4> shifts_ {};
    quint32 opaque_ = 0;
    std::vector<QRgb> table16_;
    std::array<quint32, 256> palette888_ {}; // the palette's colours as three bytes, red first
    std::array<std::vector<quint8>, 4> channelTables_; // alpha, red, green, blue
};

// 32-bit pixels as three bytes each, red first (QImage::Format_RGB888); alpha is dropped.
void packTo888(const QRgb* src, uchar* dst, int w);

// Stored row `stored` of an uncompressed picture, handed to put a piece at a time as it is read: n
// pixels from column x on, at s. False when the file no longer holds it. A read takes up to `ahead`
// bytes at once.
using StoredPixels = std::function<void(const uchar* s, int x, int n)>;
bool readRow(const Header& h, Source& source, qint64 stored, qint64 ahead, const StoredPixels& put);

// The same row converted into dst.
bool readRow(
    const Header& h, const RowConverter& converter, Source& source, qint64 stored, QRgb* dst, qint64 ahead);

} // namespace bmp::detail
