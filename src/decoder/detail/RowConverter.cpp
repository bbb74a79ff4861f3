/*
 * Turns rows of stored pixels into 32-bit pixels or three-byte ones, red first. The constructor
 * picks one kind of conversion from the header's depth and masks and builds the tables that kind
 * needs; convert() and convert888() then only switch on it, calling a vector kernel where one is
 * set and a scalar loop otherwise. Both are const, so one converter can serve several bands at
 * once. readRow() fetches a stored row from the source in pieces that start on whole bytes and
 * hands each to a callback, or straight to convert().
 */
#include "decoder/detail/RowConverter.h"

#include "decoder/detail/Source.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bmp::detail {
namespace {

// Linear-light s2.13 fixed point (64-bit pixels) to sRGB 8-bit.
const std::array<quint8, 8193>& linearToSrgb()
{
    // Built at the first call; the language makes that initialisation happen once even when
    // several threads arrive together. There are 8193 entries because 8192 stands for 1.0 and both
    // ends are included.
    static const std::array<quint8, 8193> table = [] {
        std::array<quint8, 8193> t {};
        for (int i = 0; i <= 8192; ++i) {
            const double l = i / 8192.0;
            // The sRGB curve: a straight line near black, a power above it. For i = 4096, l is 0.5
            // and s about 0.7354, which is stored as 188.
            const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            t[size_t(i)] = quint8(std::lround(std::clamp(s, 0.0, 1.0) * 255));
        }
        return t;
    }();
    return table;
}

// Pixels converted at once, in whole bytes: half of what the source returns whole, so that what a row
// leaves in the buffer is never more than half of it and each read of a wide row takes at least half.
qint64 chunkPixels(const Header& h, const Source& source)
{
    // The last division and multiplication round down to a multiple of 8 pixels, so that a chunk
    // starts on a whole byte even at 1 bit per pixel. With a capacity of 65536 and 24 bits: 32768
    // bytes hold 10922 pixels, cut to 10920. The minimum of 8 keeps the loop in readRow()
    // advancing.
    return std::max<qint64>(8, source.capacity() / 2 * 8 / h.bpp / 8 * 8);
}

// A 32-bit pixel's colour bytes in memory order (red, green, blue) in the low three bytes.
inline quint32 rgbBytes(QRgb c)
{
    // 0xff112233 swaps to 0x332211ff and shifts to 0x00332211: red is lowest, alpha is gone and
    // the top byte is zero, which pack888() relies on.
    return qbswap(c) >> 8;
}

// w pixels, value(x) giving each as rgbBytes() does, stored four at a time as three words.
template <typename Value> inline void pack888(uchar* dst, int w, const Value& value)
{
    int x = 0;
    for (; x + 4 <= w; x += 4, dst += 12) {
        // The top byte of each value must be zero, or it would be ORed into the first byte of the
        // next pixel.
        const quint32 p0 = value(x), p1 = value(x + 1), p2 = value(x + 2), p3 = value(x + 3);
        qToLittleEndian(p0 | (p1 << 24), dst);
        qToLittleEndian((p1 >> 8) | (p2 << 16), dst + 4);
        qToLittleEndian((p2 >> 16) | (p3 << 8), dst + 8);
    }
    // The last one to three pixels go byte by byte, so nothing is written past w * 3 bytes.
    for (; x < w; ++x, dst += 3) {
        const quint32 p = value(x);
        dst[0] = uchar(p);
        dst[1] = uchar(p >> 8);
        dst[2] = uchar(p >> 16);
    }
}

} // namespace

RowConverter::RowConverter(const Header& h)
    : h_(h)
    , kernels_(rowKernels(rowPath()))
{
    if (h.bpp <= 8) {
        kind_ = Kind::Palette;
        // The palette in packed byte order as well, so that three-byte output costs only a lookup
        // per pixel.
        for (size_t i = 0; i < palette888_.size(); ++i)
            palette888_[i] = rgbBytes(h.palette[i]);
    } else if (h.bpp == 16) {
        // One table for every 16-bit value: any mask layout costs a lookup per pixel.
        kind_ = Kind::Table16;
        table16_.resize(65536);
        // With masks 0xf800, 0x7e0 and 0x1f and no alpha, v = 0x8000 has red 16 of 31, which
        // scales to 132, so the entry is 0xff840000.
        for (quint32 v = 0; v < 65536; ++v)
            table16_[v] = pixel(v);
    } else if (h.bpp == 24) {
        kind_ = Kind::Bgr24;
    } else if (h.bpp == 32) {
        kind_ = kind32(h);
        if (kind_ == Kind::Tables32)
            makeChannelTables();
        // Alpha, red, green, blue: the same order as the channel tables. These arrays are what
        // convert() passes to the shift32 kernel.
        const Channel* channels[4] = { &h.alpha, &h.red, &h.green, &h.blue };
        for (size_t c = 0; c < 4; ++c) {
            shiftMasks_[c] = channels[c]->mask;
            shifts_[c] = channels[c]->shift;
        }
        // Without an alpha mask the shifted alpha is 0, so full alpha has to be ORed in.
        opaque_ = h.alpha.mask ? 0 : 0xff000000u;
    } else {
        kind_ = Kind::Rgba64;
    }
}

// Goes from the cheapest conversion to the most general, and the order matters: the standard
// layouts would pass the 8-bit test below too.
RowConverter::Kind RowConverter::kind32(const Header& h)
{
    const bool standard = h.red.mask == 0xff0000u && h.green.mask == 0xff00u && h.blue.mask == 0xffu;
    if (standard && h.alpha.mask == 0)
        return Kind::Xrgb32;
    if (standard && h.alpha.mask == 0xff000000u)
        return Kind::Argb32;
    // A maximum of 255 means eight adjacent bits, which need a shift but no scaling; a maximum of
    // 0 is a channel the file does not have.
    if ((h.red.max == 255 || !h.red.max) && (h.green.max == 255 || !h.green.max)
        && (h.blue.max == 255 || !h.blue.max) && (h.alpha.max == 255 || !h.alpha.max))
        return Kind::Shift32;
    // Ten-bit channels, with a maximum of 1023, end here. The limit keeps each table to at most
    // 65536 entries; wider channels are divided pixel by pixel.
    if (h.red.max <= 0xffff && h.green.max <= 0xffff && h.blue.max <= 0xffff && h.alpha.max <= 0xffff)
        return Kind::Tables32;
    return Kind::Masks32;
}

// Channels up to 16 bits wide: one small table per channel instead of a division per pixel.
void RowConverter::makeChannelTables()
{
    const Channel* channels[4] = { &h_.alpha, &h_.red, &h_.green, &h_.blue };
    for (int c = 0; c < 4; ++c) {
        const Channel& ch = *channels[c];
        std::vector<quint8>& t = channelTables_[size_t(c)];
        // An absent channel has maximum 0 and gets a single entry, 255 for alpha and 0 for a
        // colour. Its masked value is 0, so tables32() needs no special case. For a present
        // channel the masked and shifted value cannot exceed max, so lookups stay inside the
        // table.
        t.resize(size_t(ch.max) + 1, c == 0 ? 255 : 0);
        if (ch.max)
            for (quint64 v = 0; v <= ch.max; ++v)
                t[size_t(v)] = quint8(ch.scale(v));
    }
}

// The general conversion for any masks, used to fill the 16-bit table and directly by masks32().
// Testing max first also keeps scale() from dividing by zero for an absent channel.
QRgb RowConverter::pixel(quint32 v) const
{
    auto channel
        = [v](const Channel& c, quint32 none) { return c.max ? c.scale((v & c.mask) >> c.shift) : none; };
    return (channel(h_.alpha, 255) << 24) | (channel(h_.red, 0) << 16) | (channel(h_.green, 0) << 8)
        | channel(h_.blue, 0);
}

void RowConverter::convert(const uchar* s, QRgb* dst, int w) const
{
    switch (kind_) {
    case Kind::Palette:
        // Only 1 and 4 bits have kernels to try here; 2 and 8 bits take the scalar path.
        if (h_.bpp == 1 && kernels_.palette1To32)
            kernels_.palette1To32(s, dst, w, h_.palette.data());
        else if (h_.bpp == 4 && kernels_.palette4To32)
            kernels_.palette4To32(s, dst, w, h_.palette.data());
        else
            palette(s, dst, w);
        break;
    case Kind::Table16:
        table16(s, dst, w);
        break;
    case Kind::Bgr24:
        if (kernels_.bgr24To32)
            kernels_.bgr24To32(s, dst, w);
        else
            bgr24(s, dst, w);
        break;
    case Kind::Xrgb32:
        xrgb32(s, dst, w);
        break;
    case Kind::Argb32:
        // Stored as blue, green, red, alpha, which is how a little-endian machine holds a QRgb, so
        // the bytes are copied unchanged.
        std::memcpy(dst, s, size_t(w) * 4);
        break;
    case Kind::Shift32:
        if (kernels_.shift32)
            kernels_.shift32(s, dst, w, shiftMasks_.data(), shifts_.data(), opaque_);
        else
            shift32(s, dst, w);
        break;
    case Kind::Tables32:
        tables32(s, dst, w);
        break;
    case Kind::Masks32:
        masks32(s, dst, w);
        break;
    case Kind::Rgba64:
        rgba64(s, dst, w);
        break;
    }
}

void RowConverter::palette(const uchar* s, QRgb* dst, int w) const
{
    const QRgb* pal = h_.palette.data();
    switch (h_.bpp) {
    case 1: {
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            // The highest bit is the leftmost pixel.
            const uint b = *s++;
            dst[x] = pal[b >> 7];
            dst[x + 1] = pal[(b >> 6) & 1];
            dst[x + 2] = pal[(b >> 5) & 1];
            dst[x + 3] = pal[(b >> 4) & 1];
            dst[x + 4] = pal[(b >> 3) & 1];
            dst[x + 5] = pal[(b >> 2) & 1];
            dst[x + 6] = pal[(b >> 1) & 1];
            dst[x + 7] = pal[b & 1];
        }
        // Takes the remaining one to seven pixels from one more byte; when w is a multiple of 8
        // that byte is not touched.
        for (int bit = 7; x < w; ++x, --bit)
            dst[x] = pal[(*s >> bit) & 1];
        break;
    }
    case 2:
        // Four pixels a byte, leftmost in the top bits: x = 5 is in byte 1, shifted right by 4.
        for (int x = 0; x < w; ++x)
            dst[x] = pal[(s[x >> 2] >> (6 - 2 * (x & 3))) & 3];
        break;
    case 4: {
        int x = 0;
        for (; x + 2 <= w; x += 2) {
            const uint b = *s++;
            dst[x] = pal[b >> 4];
            dst[x + 1] = pal[b & 15];
        }
        // An odd width leaves one pixel, in the high half of the last byte.
        if (x < w)
            dst[x] = pal[*s >> 4];
        break;
    }
    default: {
        // Eight indices a load: the lookups, not the loads, set the pace.
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            // Loaded as little-endian, so pixel x is the low byte on any machine. The palette has
            // 256 entries, so no index needs a check.
            const quint64 v = qFromLittleEndian<quint64>(s + x);
            dst[x] = pal[v & 0xff];
            dst[x + 1] = pal[(v >> 8) & 0xff];
            dst[x + 2] = pal[(v >> 16) & 0xff];
            dst[x + 3] = pal[(v >> 24) & 0xff];
            dst[x + 4] = pal[(v >> 32) & 0xff];
            dst[x + 5] = pal[(v >> 40) & 0xff];
            dst[x + 6] = pal[(v >> 48) & 0xff];
            dst[x + 7] = pal[v >> 56];
        }
        for (; x < w; ++x)
            dst[x] = pal[s[x]];
        break;
    }
    }
}

void RowConverter::table16(const uchar* s, QRgb* dst, int w) const
{
    const QRgb* t = table16_.data();
    for (int x = 0; x < w; ++x)
        dst[x] = t[u16(s + 2 * x)];
}

void RowConverter::bgr24(const uchar* s, QRgb* dst, int w)
{
    // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
    int x = 0;
    for (; x + 4 <= w; x += 4, s += 12) {
        const quint32 a = u32(s), b = u32(s + 4), c = u32(s + 8);
        dst[x] = 0xff000000u | (a & 0xffffffu);
        // This pixel straddles two words: blue is the top byte of a, green and red the low half of
        // b.
        dst[x + 1] = 0xff000000u | (a >> 24) | ((b & 0xffffu) << 8);
        dst[x + 2] = 0xff000000u | (b >> 16) | ((c & 0xffu) << 16);
        dst[x + 3] = 0xff000000u | (c >> 8);
    }
    for (; x < w; ++x, s += 3)
        dst[x] = 0xff000000u | (uint(s[2]) << 16) | (uint(s[1]) << 8) | s[0];
}

// Alpha is dropped. Common layouts are packed directly; the others go through convert() and a
// small buffer on the stack, so no row-sized scratch is needed.
void RowConverter::convert888(const uchar* s, uchar* dst, int w) const
{
    switch (kind_) {
    case Kind::Bgr24:
        if (kernels_.bgr24To888)
            kernels_.bgr24To888(s, dst, w);
        else
            bgr24To888(s, dst, w);
        return;
    case Kind::Xrgb32:
        if (kernels_.bgrx32To888)
            kernels_.bgrx32To888(s, dst, w);
        else
            pack888(dst, w, [s](int x) { return rgbBytes(u32(s + 4 * x)); });
        return;
    case Kind::Table16: {
        const QRgb* t = table16_.data();
        pack888(dst, w, [s, t](int x) { return rgbBytes(t[u16(s + 2 * x)]); });
        return;
    }
    case Kind::Palette:
        palette888(s, dst, w);
        return;
    default:
        break;
    }
    constexpr int piece = 1024; // a multiple of 8: pieces start on whole bytes
    std::array<QRgb, piece> pixels {};
    for (int i = 0; i < w; i += piece) {
        const int n = std::min(piece, w - i);
        convert(s + qint64(i) * h_.bpp / 8, pixels.data(), n);
        packTo888(pixels.data(), dst + qsizetype(i) * 3, n);
    }
}

void RowConverter::palette888(const uchar* s, uchar* dst, int w) const
{
    const quint32* pal = palette888_.data();
    // Null for 2 and 8 bits, and wherever the chosen kernels lack this one; the loops below then
    // do the work.
    auto kernel = h_.bpp == 1 ? kernels_.palette1To888 : h_.bpp == 4 ? kernels_.palette4To888 : nullptr;
    if (kernel) {
        kernel(s, dst, w, pal);
        return;
    }
    switch (h_.bpp) {
    case 1:
        pack888(dst, w, [s, pal](int x) { return pal[(s[x >> 3] >> (7 - (x & 7))) & 1]; });
        break;
    case 2:
        pack888(dst, w, [s, pal](int x) { return pal[(s[x >> 2] >> (6 - 2 * (x & 3))) & 3]; });
        break;
    case 4:
        // Even pixels are in the high half of a byte: x = 3 is the low half of byte 1.
        pack888(dst, w, [s, pal](int x) { return pal[(s[x >> 1] >> (x & 1 ? 0 : 4)) & 15]; });
        break;
    default:
        pack888(dst, w, [s, pal](int x) { return pal[s[x]]; });
        break;
    }
}

void RowConverter::bgr24To888(const uchar* s, uchar* dst, int w)
{
    // Four pixels a step: each pixel's three bytes reversed by swapping the word that starts with it (the
    // last one's, the word that ends with it), then stored as three words.
    int x = 0;
    for (; x + 4 <= w; x += 4, s += 12, dst += 12) {
        const quint32 p0 = qbswap(u32(s)) >> 8, p1 = qbswap(u32(s + 3)) >> 8, p2 = qbswap(u32(s + 6)) >> 8;
        // A word starting at s + 9 would reach one byte past the twelve of this step. The one at s
        // + 8 holds R2 B3 G3 R3; swapped, its low three bytes are the fourth pixel with red
        // lowest, and the mask removes R2.
        const quint32 p3 = qbswap(u32(s + 8)) & 0xffffffu;
        qToLittleEndian(p0 | (p1 << 24), dst);
        qToLittleEndian((p1 >> 8) | (p2 << 16), dst + 4);
        qToLittleEndian((p2 >> 16) | (p3 << 8), dst + 8);
    }
    for (; x < w; ++x, s += 3, dst += 3) {
        dst[0] = s[2];
        dst[1] = s[1];
        dst[2] = s[0];
    }
}

// A QRgb in little-endian memory is laid out like a stored 32-bit pixel with an unused fourth
// byte, so the same kernel serves here. Alpha is ignored.
void packTo888(const QRgb* src, uchar* dst, int w)
{
    if (const auto kernel = rowKernels(rowPath()).bgrx32To888) {
        kernel(reinterpret_cast<const uchar*>(src), dst, w);
        return;
    }
    pack888(dst, w, [src](int x) { return rgbBytes(src[x]); });
}

void RowConverter::xrgb32(const uchar* s, QRgb* dst, int w)
{
    // The fourth stored byte may hold anything, so it is overwritten with full alpha.
    for (int x = 0; x < w; ++x)
        dst[x] = u32(s + 4 * x) | 0xff000000u;
}

void RowConverter::shift32(const uchar* s, QRgb* dst, int w) const
{
    const quint32 opaque = h_.alpha.mask ? 0 : 0xff000000u;
    for (int x = 0; x < w; ++x) {
        const quint32 v = u32(s + 4 * x);
        // With red, green and blue masks 0xff, 0xff00 and 0xff0000 and no alpha, v = 0x00112233
        // becomes 0xff332211. An absent colour has mask 0 and adds nothing.
        dst[x] = opaque | (((v & h_.alpha.mask) >> h_.alpha.shift) << 24)
            | (((v & h_.red.mask) >> h_.red.shift) << 16) | (((v & h_.green.mask) >> h_.green.shift) << 8)
            | ((v & h_.blue.mask) >> h_.blue.shift);
    }
}

void RowConverter::tables32(const uchar* s, QRgb* dst, int w) const
{
    const Channel* c[4] = { &h_.alpha, &h_.red, &h_.green, &h_.blue };
    const quint8* t[4] = { channelTables_[0].data(), channelTables_[1].data(), channelTables_[2].data(),
        channelTables_[3].data() };
    for (int x = 0; x < w; ++x) {
        const quint32 v = u32(s + 4 * x);
        dst[x] = (uint(t[0][(v & c[0]->mask) >> c[0]->shift]) << 24)
            | (uint(t[1][(v & c[1]->mask) >> c[1]->shift]) << 16)
            | (uint(t[2][(v & c[2]->mask) >> c[2]->shift]) << 8) | t[3][(v & c[3]->mask) >> c[3]->shift];
    }
}

void RowConverter::masks32(const uchar* s, QRgb* dst, int w) const
{
    for (int x = 0; x < w; ++x)
        dst[x] = pixel(u32(s + 4 * x));
}

void RowConverter::rgba64(const uchar* s, QRgb* dst, int w)
{
    const auto& srgb = linearToSrgb();
    auto colour = [&](const uchar* p) {
        // The values are signed: negative ones and those above 1.0 (8192) are clamped, which also
        // keeps the index inside the table.
        const int v = qint16(u16(p));
        return uint(srgb[size_t(std::clamp(v, 0, 8192))]);
    };
    for (int x = 0; x < w; ++x, s += 8) {
        const int a = std::clamp(int(qint16(u16(s + 6))), 0, 8192);
        // Alpha is scaled linearly, not through the sRGB curve, rounding to nearest: 4096 gives
        // (2088960 + 8192) / 16384 = 128. The stored order is blue, green, red, alpha.
        dst[x] = (uint((a * 510 + 8192) / 16384) << 24) | (colour(s + 4) << 16) | (colour(s + 2) << 8)
            | colour(s);
    }
}

// The row is counted in file order, so the caller has already allowed for bottom-up pictures. On
// false, pieces before the short one have already been passed to put.
bool readRow(const Header& h, Source& source, qint64 stored, qint64 ahead, const StoredPixels& put)
{
    const qint64 start = h.dataOffset + stored * h.stride;
    const qint64 chunk = chunkPixels(h, source);
    for (qint64 x = 0; x < h.width; x += chunk) {
        const int n = int(std::min(chunk, h.width - x));
        // Rounded up for a last piece that ends inside a byte: 13 pixels of 1 bit take 2 bytes.
        const qint64 bytes = (qint64(n) * h.bpp + 7) / 8;
        qint64 available = 0;
        const uchar* s = source.at(start + x * h.bpp / 8, bytes, ahead, available);
        if (available < bytes)
            return false;
        put(s, int(x), n);
    }
    return true;
}

// The same for a whole row of 32-bit pixels; dst needs room for h.width of them.
bool readRow(
    const Header& h, const RowConverter& converter, Source& source, qint64 stored, QRgb* dst, qint64 ahead)
{
    return readRow(
        h, source, stored, ahead, [&](const uchar* s, int x, int n) { converter.convert(s, dst + x, n); });
}

} // namespace bmp::detail
