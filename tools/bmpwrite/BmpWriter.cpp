/*
 * Builds BMP files in memory as a QByteArray. The picture functions describe the file in a Header,
 * produce the pixel data, and only then put the header bytes in front, because these contain the
 * data size. Uncompressed data goes through rows(), which handles row order and padding while a
 * lambda fills in the pixels; run-length data is coded row by row in indexed(). True-colour
 * pictures are first converted to RGB32, so that their scan lines can be read as QRgb. No state is
 * kept between calls.
 */
#include "BmpWriter.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace bmpwrite {

// Writes the low byte first on any host: 0x0102 becomes 02 01.
void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

namespace {

constexpr quint32 BI_RGB = 0;
constexpr quint32 BI_RLE8 = 1;
constexpr quint32 BI_RLE4 = 2;
constexpr quint32 BI_BITFIELDS = 3;

// The height is kept positive here and topDown gives the direction; header() turns the two into a
// signed height. Masks and palette are written as they stand, and their sizes move the start of
// the pixel data.
struct Header
{
    int width;
    int height;
    bool topDown;
    int bitsPerPixel;
    quint32 compression;
    std::vector<quint32> masks;
    std::vector<QRgb> palette;
};

// File header, info header, masks and palette, for pixel data of the given size.
QByteArray header(const Header& h, quint32 dataSize)
{
    // Pixel data starts after both headers, the masks and the palette: 54 for plain 24-bit, 54 +
    // 12 = 66 with three masks, 54 + 64 = 118 with 16 colours.
    const quint32 offset = quint32(14 + 40 + 4 * h.masks.size() + 4 * h.palette.size());
    QByteArray out;
    out.append("BM", 2);
    put32(out, offset + dataSize);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, quint32(h.width));
    // A negative height marks a top-down file; a height of 2 is then stored as 0xFFFFFFFE.
    put32(out, quint32(h.topDown ? -h.height : h.height));
    put16(out, 1);
    put16(out, quint16(h.bitsPerPixel));
    put32(out, h.compression);
    put32(out, dataSize);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, quint32(h.palette.size()));
    put32(out, 0);
    // The masks come directly after the info header, before any palette.
    for (quint32 mask : h.masks)
        put32(out, mask);
    for (QRgb c : h.palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    return out;
}

// Bytes per row, rounded up to a multiple of four: 5 pixels at 24 bits are 15 bytes and give 16.
int stride(int width, int bitsPerPixel)
{
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

// Rows in file order: bottom-up unless topDown.
template <typename RowWriter> QByteArray rows(int height, int rowBytes, bool topDown, RowWriter write)
{
    QByteArray data;
    data.reserve(rowBytes * height);
    for (int i = 0; i < height; ++i) {
        const int y = topDown ? i : height - 1 - i;
        // A fresh zeroed row each time: the padding stays zero, the 1- and 4-bit writers can OR
        // their bits in, and the fourth byte of 32-bit pixels needs no write.
        QByteArray row(rowBytes, '\0');
        write(y, reinterpret_cast<std::uint8_t*>(row.data()));
        data.append(row);
    }
    return data;
}

// Codes one row without an end-of-line mark, which indexed() adds. For example, 5 5 5 5 9 becomes
// 04 05 01 09.
QByteArray rle8Row(const std::uint8_t* line, int width)
{
    QByteArray out;
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && line[x + run] == line[x])
            ++run;
        // Absolute mode needs at least three pixels, because 0, 1 and 2 after a zero byte are the
        // codes for end of line, end of bitmap and delta. A shorter rest of the row therefore goes
        // out as runs.
        if (run >= 3 || width - x < 3) {
            out.append(char(run));
            out.append(char(line[x]));
            x += run;
            continue;
        }
        // Absolute mode for a stretch of differing pixels, up to where a run of three begins.
        int count = 0;
        while (x + count < width && count < 255) {
            const int at = x + count;
            if (at + 2 < width && line[at] == line[at + 1] && line[at] == line[at + 2])
                break;
            ++count;
        }
        // Too short for absolute mode, so one pixel goes out as a run of one and the search starts
        // again: 1 2 7 7 7 becomes 01 01 01 02 03 07.
        if (count < 3) {
            out.append(char(1));
            out.append(char(line[x]));
            ++x;
            continue;
        }
        out.append('\0');
        out.append(char(count));
        out.append(reinterpret_cast<const char*>(line + x), count);
        // Absolute data is padded to an even number of bytes: 1 2 3 is stored as 00 03 01 02 03
        // 00. The count leaves the padding out.
        if (count % 2)
            out.append('\0');
        x += count;
    }
    return out;
}

// Uses runs only, never absolute mode. With 1 2 1 2 3 the first run takes four pixels, 04 12, and
// the last pixel becomes 01 33.
QByteArray rle4Row(const std::uint8_t* line, int width)
{
    QByteArray out;
    int x = 0;
    while (x < width) {
        // A run of pixels alternating between two colours; one colour is the common case.
        const std::uint8_t first = line[x] & 0x0f;
        // The last pixel of a row has no neighbour; repeating its own colour avoids reading past
        // the row.
        const std::uint8_t second = x + 1 < width ? line[x + 1] & 0x0f : first;
        int run = 1;
        while (x + run < width && run < 255 && (line[x + run] & 0x0f) == (run % 2 ? second : first))
            ++run;
        out.append(char(run));
        out.append(char((first << 4) | second));
        x += run;
    }
    return out;
}

QImage rgbImage(const QImage& picture)
{
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The pixels must hold width times height entries. Rle at a depth other than 4 or 8 falls through
// to uncompressed data.
QByteArray indexed(const Indexed& picture, int bitsPerPixel, Compression compression, bool topDown)
{
    const int w = picture.width;
    const int h = picture.height;
    const auto index
        = [&picture](int x, int y) { return picture.pixels.at(std::size_t(y) * picture.width + x); };
    Header head { w, h, topDown, bitsPerPixel, BI_RGB, {}, picture.palette };
    // The palette always gets the full size for the depth, 16 entries at 4 bits: a short one is
    // filled up with black, a longer one is cut.
    head.palette.resize(std::size_t(1) << bitsPerPixel, qRgb(0, 0, 0));

    QByteArray data;
    if (compression == Compression::Rle && (bitsPerPixel == 8 || bitsPerPixel == 4)) {
        head.compression = bitsPerPixel == 8 ? BI_RLE8 : BI_RLE4;
        // Overrides the caller's topDown, since the loop below writes the bottom row first.
        head.topDown = false;
        for (int y = h - 1; y >= 0; --y) {
            const std::uint8_t* line = picture.pixels.data() + std::size_t(y) * w;
            data.append(bitsPerPixel == 8 ? rle8Row(line, w) : rle4Row(line, w));
            data.append('\0');
            // Each row ends with 00 00, the last one written, y = 0, with the end-of-bitmap code
            // 00 01.
            data.append(y == 0 ? '\1' : '\0');
        }
    } else {
        data = rows(h, stride(w, bitsPerPixel), topDown, [&](int y, std::uint8_t* row) {
            for (int x = 0; x < w; ++x) {
                const std::uint8_t v = index(x, y);
                switch (bitsPerPixel) {
                case 1:
                    // The leftmost pixel takes the highest bit: x = 9 lands in byte 1, bit 6.
                    row[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    // Even pixels take the high half of the byte, odd ones the low half.
                    row[x / 2] |= std::uint8_t((v & 0x0f) << (x % 2 ? 0 : 4));
                    break;
                default:
                    row[x] = v;
                }
            }
        });
    }
    return header(head, quint32(data.size())) + data;
}

QByteArray rgb16(const QImage& picture, bool rgb565, bool topDown)
{
    const QImage rgb = rgbImage(picture);
    const int w = rgb.width();
    Header head { w, rgb.height(), topDown, 16, rgb565 ? BI_BITFIELDS : BI_RGB, {}, {} };
    if (rgb565)
        head.masks = { 0xf800, 0x07e0, 0x001f };
    const QByteArray data = rows(rgb.height(), stride(w, 16), topDown, [&](int y, std::uint8_t* row) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            // Low bits are dropped to fit. Red 255, green 128, blue 0 gives 0xFC00 as 5-6-5 and
            // 0x7E00 as 5-5-5, where the top bit stays zero.
            const quint16 v = rgb565
                ? quint16(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3))
                : quint16(((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3));
            row[2 * x] = std::uint8_t(v & 0xff);
            row[2 * x + 1] = std::uint8_t(v >> 8);
        }
    });
    return header(head, quint32(data.size())) + data;
}

QByteArray rgb24(const QImage& picture, bool topDown)
{
    const QImage rgb = rgbImage(picture);
    const int w = rgb.width();
    const Header head { w, rgb.height(), topDown, 24, BI_RGB, {}, {} };
    const QByteArray data = rows(rgb.height(), stride(w, 24), topDown, [&](int y, std::uint8_t* row) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[3 * x] = std::uint8_t(qBlue(line[x]));
            row[3 * x + 1] = std::uint8_t(qGreen(line[x]));
            row[3 * x + 2] = std::uint8_t(qRed(line[x]));
        }
    });
    return header(head, quint32(data.size())) + data;
}

QByteArray rgb24Header(int width, int height)
{
    const Header head { width, height, false, 24, BI_RGB, {}, {} };
    // Widened before the multiplication, so that a large picture does not overflow int; the size
    // field itself holds 32 bits.
    return header(head, quint32(qint64(stride(width, 24)) * height));
}

QByteArray rgb32(const QImage& picture, bool bitfields, bool topDown)
{
    const QImage rgb = rgbImage(picture);
    const int w = rgb.width();
    Header head { w, rgb.height(), topDown, 32, bitfields ? BI_BITFIELDS : BI_RGB, {}, {} };
    // These masks describe the same blue, green, red byte order that is written without them, so
    // the pixel data is identical either way.
    if (bitfields)
        head.masks = { 0x00ff0000, 0x0000ff00, 0x000000ff };
    const QByteArray data = rows(rgb.height(), stride(w, 32), topDown, [&](int y, std::uint8_t* row) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[4 * x] = std::uint8_t(qBlue(line[x]));
            row[4 * x + 1] = std::uint8_t(qGreen(line[x]));
            row[4 * x + 2] = std::uint8_t(qRed(line[x]));
        }
    });
    return header(head, quint32(data.size())) + data;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // An existing file is replaced. The flush brings buffered write errors out here, so that they
    // count in the result; a short write also gives false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace bmpwrite
