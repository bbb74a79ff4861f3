/*
 * Turns the first bytes of a file into a Header, or into the reason for refusing it. The stored
 * fields are first copied out as they are, then steps run in a fixed order, each relying on what
 * earlier ones put in the Header: the depth check needs the encoding, the masks decide where the
 * palette starts, and the pixel layout needs size, depth and encoding. The first step to fail ends
 * the parse, leaving the Header partly filled. The colour profile comes last, because reading it
 * may replace the bytes the other steps look at.
 */
#include "decoder/detail/Header.h"

#include "decoder/detail/Source.h"

#include <algorithm>
#include <climits>

namespace bmp::detail {
namespace {

// The headers, masks and palette lie in the first 14 + 124 + 16 + 256 * 4 bytes.
constexpr qint64 headBytes = 2048;

// The file header and the info header's fields as stored, before any of them is trusted.
struct StoredHeader
{
    const uchar* bytes = nullptr; // the file's first `length` bytes, valid until the source reads again
    // Normally the whole file's size, not the number of bytes held at `bytes`, so that offsets can
    // be checked against the file.
    qint64 length = 0;
    qint64 offBits = 0;
    quint32 headerSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative for a picture stored top-down
    int planes = 0;
    int bpp = 0;
    quint32 compression = 0;
    quint32 sizeImage = 0;
    quint32 colorsUsed = 0;

    const uchar* info() const { return bytes + 14; }
    // 14 bytes of file header come first: a 40-byte info header ends at 54.
    qint64 infoEnd() const { return 14 + qint64(headerSize); }
    bool core() const { return headerSize == 12; }
    // OS/2 2.x headers reuse compression numbers 3 and 4 for Huffman 1D and RLE24.
    bool os2() const { return headerSize == 16 || headerSize == 64; }
};

QString readHeader(Source& source, StoredHeader& s)
{
    qint64 n = source.size();
    qint64 available = 0;
    const uchar* d = source.at(0, std::min(n, headBytes), 0, available);
    if (available < std::min(n, headBytes))
        n = available; // shrunk already
    // 14 bytes of file header and the 4-byte header size after it, the furthest field read before
    // infoEnd() is checked.
    if (n < 18)
        return QStringLiteral("file too short for a BMP header");
    if (d[0] != 'B' || d[1] != 'M')
        return QStringLiteral("not a BMP file");
    s.bytes = d;
    s.length = n;
    s.offBits = u32(d + 10);
    s.headerSize = u32(d + 14);
    static constexpr quint32 knownSizes[] = { 12, 16, 40, 52, 56, 64, 108, 124 };
    if (std::find(std::begin(knownSizes), std::end(knownSizes), s.headerSize) == std::end(knownSizes))
        return QStringLiteral("unsupported header size %1").arg(s.headerSize);
    // From here the fixed fields can be read without further checks: the shortest header, 12
    // bytes, ends just after its depth at ih + 10.
    if (s.infoEnd() > n)
        return QStringLiteral("file ends inside the header");

    const uchar* ih = s.info();
    if (s.core()) {
        // Sizes are unsigned 16-bit values here, so such a picture is never top-down.
        s.width = u16(ih + 4);
        s.height = u16(ih + 6);
    } else {
        s.width = i32(ih + 4);
        s.height = i32(ih + 8);
    }
    s.planes = u16(ih + (s.core() ? 8 : 12));
    s.bpp = u16(ih + (s.core() ? 10 : 14));
    // The 12 and 16 byte headers keep the zeros, which means uncompressed and a full palette.
    if (s.headerSize >= 40) {
        s.compression = u32(ih + 16);
        s.sizeImage = u32(ih + 20);
        s.colorsUsed = u32(ih + 32);
    }
    return {};
}

QString validateGeometry(const StoredHeader& s, qint64 pixelLimit, Header& h)
{
    if (s.planes != 1)
        return QStringLiteral("bad plane count %1").arg(s.planes);
    if (s.width <= 0)
        return QStringLiteral("bad width %1").arg(s.width);
    if (s.height == 0)
        return QStringLiteral("bad height 0");
    h.topDown = s.height < 0;
    h.width = s.width;
    // Negated in 64 bits, so even -2147483648 has a positive counterpart.
    h.height = s.height < 0 ? -s.height : s.height;
    h.bpp = s.bpp;
    // Rows of 32-bit pixels must stay addressable with an int.
    if (h.width * h.height > std::min(pixelLimit, maxPixels) || h.width > INT_MAX / 4)
        return QStringLiteral("picture too large (%1 x %2)").arg(h.width).arg(h.height);
    return {};
}

QString chooseEncoding(const StoredHeader& s, Header& h)
{
    switch (s.compression) {
    case 0:
        h.encoding = Encoding::Rgb;
        break;
    case 1:
        h.encoding = Encoding::Rle8;
        break;
    case 2:
        h.encoding = Encoding::Rle4;
        break;
    case 3:
        h.encoding = s.os2() ? Encoding::Huffman1D : Encoding::Bitfields;
        break;
    case 4:
        h.encoding = s.os2() ? Encoding::Rle24 : Encoding::Jpeg;
        break;
    case 5:
        h.encoding = Encoding::Png;
        break;
    case 6:
        h.encoding = Encoding::Bitfields;
        break;
    default:
        return QStringLiteral("unsupported compression %1").arg(s.compression);
    }
    bool depthOk = false;
    switch (h.encoding) {
    case Encoding::Rgb:
        depthOk = h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 || h.bpp == 24
            || h.bpp == 32 || h.bpp == 64;
        break;
    case Encoding::Bitfields:
        depthOk = h.bpp == 16 || h.bpp == 32;
        break;
    case Encoding::Rle8:
        depthOk = h.bpp == 8;
        break;
    case Encoding::Rle4:
        depthOk = h.bpp == 4;
        break;
    case Encoding::Rle24:
        depthOk = h.bpp == 24;
        break;
    case Encoding::Huffman1D:
        depthOk = h.bpp == 1;
        break;
    case Encoding::Jpeg:
    case Encoding::Png:
        // The embedded stream carries its own depth, so the header's is not looked at.
        depthOk = true;
        break;
    }
    if (!depthOk)
        return QStringLiteral("unsupported bit depth %1 for compression %2").arg(h.bpp).arg(s.compression);
    // ImageRows places run-length rows bottom-up without looking at topDown.
    if (h.runLength() && h.topDown)
        return QStringLiteral("compressed picture stored top-down");
    return {};
}

// The channel masks: from the header, after it, or the defaults of the depth. paletteStart moves past
// masks stored after the header.
QString readMasks(const StoredHeader& s, Header& h, qint64& paletteStart)
{
    // A mask left at 0 means the channel is absent; for alpha that makes the picture opaque.
    quint32 masks[4] = {};
    if (h.encoding == Encoding::Bitfields) {
        const uchar* ih = s.info();
        if (s.headerSize >= 52) {
            masks[0] = u32(ih + 40);
            masks[1] = u32(ih + 44);
            masks[2] = u32(ih + 48);
            if (s.headerSize >= 56)
                masks[3] = u32(ih + 52);
        } else {
            // Only a 40-byte header gets here, as shorter ones have no compression field. With
            // compression 3, three masks move the palette start from 54 to 66; with 6, a fourth
            // one for alpha moves it to 70.
            const int count = s.compression == 6 ? 4 : 3;
            if (paletteStart + 4 * count > s.length)
                return QStringLiteral("file ends inside the bit masks");
            for (int i = 0; i < count; ++i)
                masks[i] = u32(s.bytes + paletteStart + 4 * i);
            paletteStart += 4 * count;
        }
        // A 16-bit pixel has no higher bits, and leaving them in a mask would inflate the
        // channel's max: 0xffff7c00 becomes 0x7c00, with shift 10 and max 31.
        if (h.bpp == 16)
            for (quint32& m : masks)
                m &= 0xffffu;
    } else if (h.bpp == 16) {
        masks[0] = 0x7c00u;
        masks[1] = 0x03e0u;
        masks[2] = 0x001fu;
    } else if (h.bpp == 32) {
        // The top byte of a plain 32-bit pixel gets no mask, so it is not taken for alpha.
        masks[0] = 0xff0000u;
        masks[1] = 0xff00u;
        masks[2] = 0xffu;
    }
    h.red.set(masks[0]);
    h.green.set(masks[1]);
    h.blue.set(masks[2]);
    h.alpha.set(masks[3]);
    // 64-bit pixels have alpha without any mask to say so.
    h.hasAlpha = masks[3] != 0 || h.bpp == 64;
    return {};
}

void readPalette(const StoredHeader& s, qint64 paletteStart, Header& h)
{
    // Entries the file does not supply keep this colour, so an index past the stored palette still
    // has a defined value.
    h.palette.fill(undefinedPixel);
    if (h.bpp > 8 || h.embedded())
        return;
    const qint64 full = qint64(1) << h.bpp;
    // At 4 bits, a count of 10 gives 10 entries, while 0 or 300 gives 16, so the palette array
    // cannot overflow.
    const qint64 wanted = s.colorsUsed && s.colorsUsed < full ? s.colorsUsed : full;
    const int entry = s.core() ? 3 : 4;
    // A palette ends where the pixels start, whatever its header claims.
    const qint64 limit = s.offBits >= paletteStart && s.offBits <= s.length ? s.offBits : s.length;
    // With the palette at 54 and pixels at 94, 4-byte entries leave room for 10, even if 256 are
    // claimed. At most 256 entries follow a header ending by byte 138, so the reads stay within
    // headBytes.
    const qint64 count = std::min(wanted, std::max<qint64>(0, (limit - paletteStart) / entry));
    for (qint64 i = 0; i < count; ++i) {
        const uchar* p = s.bytes + paletteStart + i * entry;
        // Entries are stored blue first; a fourth byte is ignored and the colour made opaque.
        h.palette[size_t(i)] = qRgb(p[2], p[1], p[0]);
    }
}

// Where the pixels lie, and for uncompressed pictures whether the file holds them all.
QString locatePixels(const StoredHeader& s, Header& h)
{
    // Compared with the header's end, not the palette's: pixels may start early and cut the
    // palette short.
    if (s.offBits < s.infoEnd())
        return QStringLiteral("pixel data offset %1 inside the header").arg(s.offBits);
    if (s.offBits > s.length)
        return QStringLiteral("pixel data offset beyond the end of the file");
    h.dataOffset = s.offBits;
    h.dataSize = s.length - s.offBits;
    // The stored size can only shorten the stream, dropping what follows it in the file; 0 or a
    // size beyond the file is ignored.
    if (h.embedded() && s.sizeImage && s.sizeImage < h.dataSize)
        h.dataSize = s.sizeImage;
    if (h.uncompressed()) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16. Two
        // such rows need 16 + 15 = 31 bytes.
        h.stride = (h.width * h.bpp + 31) / 32 * 4;
        // The last row's padding may be missing; its pixels may not.
        const qint64 needed = h.stride * (h.height - 1) + (h.width * h.bpp + 7) / 8;
        if (needed > h.dataSize)
            return QStringLiteral("file truncated: %1 bytes of pixels, %2 present")
                .arg(needed)
                .arg(h.dataSize);
    }
    return {};
}

// Last of the steps: it moves the source away from the header bytes.
void readProfile(Source& source, const StoredHeader& s, Header& h)
{
    constexpr quint32 embeddedProfile = 0x4d424544u; // 'MBED'
    constexpr qint64 maxProfileBytes = qint64(16) << 20;
    const uchar* ih = s.info();
    if (s.headerSize != 124 || u32(ih + 56) != embeddedProfile)
        return;
    // The profile's offset counts from the info header, hence the 14.
    const qint64 start = 14 + qint64(u32(ih + 112));
    const qint64 size = u32(ih + 116);
    // A profile that is empty, too large or outside the file is dropped and the picture still
    // decodes, with its colours unconverted.
    if (size > 0 && size <= maxProfileBytes && start + size <= s.length)
        h.iccProfile = source.bytes(start, size);
}

} // namespace

// h should be freshly made: stride and iccProfile are written only when they apply, so old values
// would remain.
QString parse(Source& source, qint64 pixelLimit, Header& h)
{
    StoredHeader s;
    if (QString error = readHeader(source, s); !error.isEmpty())
        return error;
    if (QString error = validateGeometry(s, pixelLimit, h); !error.isEmpty())
        return error;
    if (QString error = chooseEncoding(s, h); !error.isEmpty())
        return error;
    qint64 paletteStart = s.infoEnd();
    if (QString error = readMasks(s, h, paletteStart); !error.isEmpty())
        return error;
    readPalette(s, paletteStart, h);
    if (QString error = locatePixels(s, h); !error.isEmpty())
        return error;
    readProfile(source, s, h);
    return {};
}

} // namespace bmp::detail
