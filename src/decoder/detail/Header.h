#pragma once

#include "decoder/BmpDecoder.h"

#include <QRgb>
#include <QtEndian>
#include <array>

// What the decoder's units share: a file's header as it is trusted once parsed.
namespace bmp::detail {

class Source;

constexpr QRgb undefinedPixel = 0xff000000u;

enum class Encoding { Rgb, Bitfields, Rle8, Rle4, Rle24, Huffman1D, Jpeg, Png };

inline quint16 u16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 u32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}
inline qint32 i32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p);
}

inline int trailingZeros(quint32 v)
{
    int n = 0;
    while (!(v & 1u)) {
        v >>= 1;
        ++n;
    }
    return n;
}

// One colour channel of a bitfields pixel, widened to 8 bits as round(v * 255 / max).
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    quint64 max = 0;

    void set(quint32 m)
    {
        mask = m;
        shift = m ? trailingZeros(m) : 0;
        max = m >> shift;
    }
    quint32 scale(quint64 v) const { return quint32((v * 510 + max) / (2 * max)); }
};

struct Header
{
    qint64 width = 0;
    qint64 height = 0;
    bool topDown = false;
    int bpp = 0;
    Encoding encoding = Encoding::Rgb;
    Channel red, green, blue, alpha;
    bool hasAlpha = false;
    std::array<QRgb, 256> palette {};
    qint64 dataOffset = 0;
    qint64 dataSize = 0; // bytes of pixel data the file holds
    qint64 stride = 0; // bytes per stored row, uncompressed only
    QByteArray iccProfile;

    bool uncompressed() const { return encoding == Encoding::Rgb || encoding == Encoding::Bitfields; }
    bool embedded() const { return encoding == Encoding::Jpeg || encoding == Encoding::Png; }
    bool runLength() const { return !uncompressed() && !embedded(); }
};

// The header of the file source holds, or why it cannot describe a picture of at most pixelLimit pixels.
QString parse(Source& source, qint64 pixelLimit, Header& h);

inline QImage allocate(const Header& h, qint64 width, qint64 height)
{
    return allocatePicture(int(width), int(height), pictureFormat(h.hasAlpha));
}

inline QString noMemory()
{
    return QStringLiteral("not enough memory for the picture");
}

inline QString truncatedWhileRead()
{
    return QStringLiteral("file truncated while it was read");
}

// Whether the caller no longer wants the decode.
inline bool cancelled(const Options& options)
{
    return options.cancel.cancelled();
}

inline Decoded cancelledDecode()
{
    return { {}, QStringLiteral("cancelled"), true };
}

} // namespace bmp::detail
