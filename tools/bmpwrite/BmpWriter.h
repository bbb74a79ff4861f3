#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

// Writes BMP files byte by byte, in the kinds Qt's own writer does not make: indexed 1, 4 and
// 8 bits per pixel, run-length encoded, 16-bit, top-down. Every file has a 40-byte info header.
namespace bmpwrite {

enum class Compression { None, Rle };

// An indexed picture: one palette index per pixel, row by row from the top.
struct Indexed
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<QRgb> palette;
};

// 1, 4 or 8 bits per pixel; Rle is RLE4 at 4 bits and RLE8 at 8 (always bottom-up).
QByteArray indexed(const Indexed& picture, int bitsPerPixel, Compression compression = Compression::None,
    bool topDown = false);
// 16 bits per pixel: 5-5-5 without masks, or 5-6-5 with bit-field masks.
QByteArray rgb16(const QImage& picture, bool rgb565, bool topDown = false);
QByteArray rgb24(const QImage& picture, bool topDown = false);
// 32 bits per pixel, the fourth byte zero; with bit-field masks when bitfields is set.
QByteArray rgb32(const QImage& picture, bool bitfields = false, bool topDown = false);

// The headers of a bottom-up 24-bit file, for a writer that streams its rows (each padded to 4 bytes)
// after them: pictures too large to hold twice.
QByteArray rgb24Header(int width, int height);

bool writeFile(const QString& path, const QByteArray& bytes);

// Little-endian fields, for headers built by hand.
void put16(QByteArray& out, quint16 value);
void put32(QByteArray& out, quint32 value);

} // namespace bmpwrite
