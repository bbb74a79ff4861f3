#include "decoder/BmpDecoder.h"

#include "decoder/BandPipeline.h"
#include "decoder/Huffman1D.h"

#include <QColorSpace>
#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>
#ifdef __linux__
#include <cstdlib>
#include <sys/mman.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace bmp {
namespace {

constexpr QRgb undefinedPixel = 0xff000000u;

enum class Encoding { Rgb, Bitfields, Rle8, Rle4, Rle24, Huffman1D, Jpeg, Png };

quint16 u16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}
qint32 i32(const uchar* p)
{
    return qFromLittleEndian<qint32>(p);
}

int trailingZeros(quint32 v)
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

// A device that several sources read on several threads: one read at a time.
struct SharedDevice
{
    std::mutex mutex;
    qint64 pos = -1; // where the device reads next; -1 when unknown
};

// The file's bytes: straight from memory, or read from a device through one bounded buffer. A file
// that shrinks while it is read only reads short; a mapping of it would fault instead.
class Source
{
public:
    Source(const uchar* data, qint64 size)
        : data_(data)
        , size_(std::max<qint64>(0, size))
    {
    }
    Source(QIODevice& device, qint64 bufferBytes)
        : device_(&device)
        , size_(std::max<qint64>(0, device.size()))
        , buffer_(size_t(std::min(size_, std::max<qint64>(bufferBytes, minimumBuffer))))
        , devicePos_(device.pos())
    {
#ifdef Q_OS_UNIX
        // A file's descriptor reads at an offset without moving the file position, so the threads
        // that read bands of it need not take turns.
        if (auto* file = qobject_cast<QFile*>(&device))
            descriptor_ = file->handle();
#endif
    }

    // From now on the device is read through `shared`, so that siblings can read it on other threads.
    void share(SharedDevice& shared)
    {
        shared.pos = devicePos_;
        shared_ = &shared;
    }
    // What the buffer holds from offset `from` on, at most `most` bytes: a sibling started with it reads
    // what this source would, even where the file has shrunk since this source read it.
    struct Held
    {
        qint64 start = 0;
        std::vector<uchar> bytes;
    };
    Held held(qint64 from, qint64 most) const
    {
        Held h;
        if (device_ && from >= start_ && from < start_ + length_) {
            h.start = from;
            const uchar* begin = buffer_.data() + (from - start_);
            h.bytes.assign(begin, begin + std::min(start_ + length_ - from, most));
        }
        return h;
    }
    // The same bytes with a buffer of its own (for a thread of its own); share() first for a device.
    Source sibling(qint64 bufferBytes, const Held& held) const
    {
        Source other(data_, size_);
        if (device_) {
            Q_ASSERT(shared_);
            other.device_ = device_;
            other.shared_ = shared_;
            other.buffer_.resize(size_t(std::min(size_, std::max<qint64>(bufferBytes, minimumBuffer))));
            const size_t kept = std::min(held.bytes.size(), other.buffer_.size());
            std::copy(held.bytes.begin(), held.bytes.begin() + qsizetype(kept), other.buffer_.begin());
            other.start_ = held.start;
            other.length_ = qint64(kept);
        }
        return other;
    }

    // The longest span at() returns whole; what the decoder asks for at once never exceeds it.
    static constexpr qint64 minimumBuffer = 4096;
    qint64 capacity() const
    {
        return device_ ? std::max<qint64>(qint64(buffer_.size()), 1) : size_;
    }
    qint64 size() const
    {
        return size_;
    }

    // The bytes from offset on, valid until the next call; available is how many. That is at least
    // min(n, size() - offset) (n <= capacity()) unless the file has shrunk since it was opened. A read
    // takes up to `ahead` bytes at once, so bytes read in order cost few calls.
    const uchar* at(qint64 offset, qint64 n, qint64 ahead, qint64& available)
    {
        if (!device_) {
            if (offset >= size_) {
                available = 0;
                return data_;
            }
            available = size_ - offset;
            return data_ + offset;
        }
        uchar* buffer = buffer_.data();
        if (offset >= size_) {
            available = 0;
            return buffer;
        }
        const qint64 want = std::min(n, size_ - offset);
        Q_ASSERT(want <= qint64(buffer_.size()));
        if (offset >= start_ && offset + want <= start_ + length_) {
            available = start_ + length_ - offset;
            return buffer + (offset - start_);
        }
        // Keep what the buffer already holds from offset on (a row across its end), read the rest.
        qint64 kept = 0;
        if (offset >= start_ && offset < start_ + length_) {
            kept = start_ + length_ - offset;
            std::memmove(buffer, buffer + (offset - start_), size_t(kept));
        }
        start_ = offset;
        length_ = kept;
        const qint64 goal = std::min({ qint64(buffer_.size()), std::max(want, ahead), size_ - offset });
        length_ += readDevice(start_ + length_, buffer + length_, goal - length_);
        available = length_;
        return buffer;
    }

    // The bytes from offset on when the file is in memory; null when it is read from a device.
    const uchar* memory(qint64 offset) const
    {
        return device_ ? nullptr : data_ + offset;
    }

    // Up to n bytes from offset straight into dst, past the buffer; how many the file still held.
    // Safe on several threads at once once share() was called.
    qint64 readInto(qint64 offset, uchar* dst, qint64 n)
    {
        Q_ASSERT(device_);
        n = std::min(n, size_ - offset);
#ifdef Q_OS_UNIX
        if (descriptor_ >= 0) {
            qint64 done = 0;
            while (done < n) {
                const ssize_t got = ::pread(descriptor_, dst + done, size_t(n - done), off_t(offset + done));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                done += got;
            }
            return done;
        }
#endif
        return readDevice(offset, dst, n);
    }

    // n bytes from offset as one array, or an empty one when the file does not hold them all.
    QByteArray bytes(qint64 offset, qint64 n)
    {
        if (n <= 0 || offset < 0 || offset > size_ - n)
            return {};
        if (!device_)
            return QByteArray::fromRawData(reinterpret_cast<const char*>(data_ + offset), qsizetype(n));
        QByteArray out;
        out.reserve(qsizetype(n));
        while (out.size() < n) {
            const qint64 part = std::min(n - out.size(), capacity());
            qint64 available = 0;
            const uchar* p = at(offset + out.size(), part, 0, available);
            if (available < part)
                return {};
            out.append(reinterpret_cast<const char*>(p), qsizetype(part));
        }
        return out;
    }

private:
    // Up to n bytes at file offset `from` into dst: fewer where the file now ends or a read fails.
    qint64 readDevice(qint64 from, uchar* dst, qint64 n)
    {
        if (n <= 0)
            return 0;
        std::unique_lock<std::mutex> lock;
        if (shared_) {
            lock = std::unique_lock<std::mutex>(shared_->mutex);
            devicePos_ = shared_->pos;
        }
        if (devicePos_ != from) {
            devicePos_ = -1;
            if (device_->seek(from))
                devicePos_ = from;
        }
        qint64 done = 0;
        while (devicePos_ >= 0 && done < n) {
            const qint64 got = device_->read(reinterpret_cast<char*>(dst + done), n - done);
            if (got <= 0)
                break;
            done += got;
            devicePos_ += got;
        }
        if (shared_)
            shared_->pos = devicePos_;
        return done;
    }

    const uchar* data_ = nullptr;
    QIODevice* device_ = nullptr;
    SharedDevice* shared_ = nullptr;
#ifdef Q_OS_UNIX
    int descriptor_ = -1;
#endif
    qint64 size_ = 0;
    std::vector<uchar> buffer_;
    qint64 start_ = 0; // file offset of buffer_[0]
    qint64 length_ = 0; // bytes buffer_ holds
    qint64 devicePos_ = -1; // where the device reads next; -1 when unknown
};

// The headers, masks and palette lie in the first 14 + 124 + 16 + 256 * 4 bytes.
constexpr qint64 headBytes = 2048;

// The file header and the info header's fields as stored, before any of them is trusted.
struct StoredHeader
{
    const uchar* bytes = nullptr; // the file's first `length` bytes, valid until the source reads again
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
    if (s.infoEnd() > n)
        return QStringLiteral("file ends inside the header");

    const uchar* ih = s.info();
    if (s.core()) {
        s.width = u16(ih + 4);
        s.height = u16(ih + 6);
    } else {
        s.width = i32(ih + 4);
        s.height = i32(ih + 8);
    }
    s.planes = u16(ih + (s.core() ? 8 : 12));
    s.bpp = u16(ih + (s.core() ? 10 : 14));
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
        depthOk = true;
        break;
    }
    if (!depthOk)
        return QStringLiteral("unsupported bit depth %1 for compression %2").arg(h.bpp).arg(s.compression);
    if (h.runLength() && h.topDown)
        return QStringLiteral("compressed picture stored top-down");
    return {};
}

// The channel masks: from the header, after it, or the defaults of the depth. paletteStart moves past
// masks stored after the header.
QString readMasks(const StoredHeader& s, Header& h, qint64& paletteStart)
{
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
            const int count = s.compression == 6 ? 4 : 3;
            if (paletteStart + 4 * count > s.length)
                return QStringLiteral("file ends inside the bit masks");
            for (int i = 0; i < count; ++i)
                masks[i] = u32(s.bytes + paletteStart + 4 * i);
            paletteStart += 4 * count;
        }
        if (h.bpp == 16)
            for (quint32& m : masks)
                m &= 0xffffu;
    } else if (h.bpp == 16) {
        masks[0] = 0x7c00u;
        masks[1] = 0x03e0u;
        masks[2] = 0x001fu;
    } else if (h.bpp == 32) {
        masks[0] = 0xff0000u;
        masks[1] = 0xff00u;
        masks[2] = 0xffu;
    }
    h.red.set(masks[0]);
    h.green.set(masks[1]);
    h.blue.set(masks[2]);
    h.alpha.set(masks[3]);
    h.hasAlpha = masks[3] != 0 || h.bpp == 64;
    return {};
}

void readPalette(const StoredHeader& s, qint64 paletteStart, Header& h)
{
    h.palette.fill(undefinedPixel);
    if (h.bpp > 8 || h.embedded())
        return;
    const qint64 full = qint64(1) << h.bpp;
    const qint64 wanted = s.colorsUsed && s.colorsUsed < full ? s.colorsUsed : full;
    const int entry = s.core() ? 3 : 4;
    // A palette ends where the pixels start, whatever its header claims.
    const qint64 limit = s.offBits >= paletteStart && s.offBits <= s.length ? s.offBits : s.length;
    const qint64 count = std::min(wanted, std::max<qint64>(0, (limit - paletteStart) / entry));
    for (qint64 i = 0; i < count; ++i) {
        const uchar* p = s.bytes + paletteStart + i * entry;
        h.palette[size_t(i)] = qRgb(p[2], p[1], p[0]);
    }
}

// Where the pixels lie, and for uncompressed pictures whether the file holds them all.
QString locatePixels(const StoredHeader& s, Header& h)
{
    if (s.offBits < s.infoEnd())
        return QStringLiteral("pixel data offset %1 inside the header").arg(s.offBits);
    if (s.offBits > s.length)
        return QStringLiteral("pixel data offset beyond the end of the file");
    h.dataOffset = s.offBits;
    h.dataSize = s.length - s.offBits;
    if (h.embedded() && s.sizeImage && s.sizeImage < h.dataSize)
        h.dataSize = s.sizeImage;
    if (h.uncompressed()) {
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
    const qint64 start = 14 + qint64(u32(ih + 112));
    const qint64 size = u32(ih + 116);
    if (size > 0 && size <= maxProfileBytes && start + size <= s.length)
        h.iccProfile = source.bytes(start, size);
}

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

// Linear-light s2.13 fixed point (64-bit pixels) to sRGB 8-bit.
const std::array<quint8, 8193>& linearToSrgb()
{
    static const std::array<quint8, 8193> table = [] {
        std::array<quint8, 8193> t {};
        for (int i = 0; i <= 8192; ++i) {
            const double l = i / 8192.0;
            const double s = l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
            t[size_t(i)] = quint8(std::lround(std::clamp(s, 0.0, 1.0) * 255));
        }
        return t;
    }();
    return table;
}

// Turns one stored row of an uncompressed picture into 32-bit pixels.
class RowConverter
{
public:
    explicit RowConverter(const Header& h)
        : h_(h)
    {
        if (h.bpp <= 8) {
            kind_ = Kind::Palette;
        } else if (h.bpp == 16) {
            // One table for every 16-bit value: any mask layout costs a lookup per pixel.
            kind_ = Kind::Table16;
            table16_.resize(65536);
            for (quint32 v = 0; v < 65536; ++v)
                table16_[v] = pixel(v);
        } else if (h.bpp == 24) {
            kind_ = Kind::Bgr24;
        } else if (h.bpp == 32) {
            const bool standard = h.red.mask == 0xff0000u && h.green.mask == 0xff00u && h.blue.mask == 0xffu;
            if (standard && h.alpha.mask == 0)
                kind_ = Kind::Xrgb32;
            else if (standard && h.alpha.mask == 0xff000000u)
                kind_ = Kind::Argb32;
            else if ((h.red.max == 255 || !h.red.max) && (h.green.max == 255 || !h.green.max)
                && (h.blue.max == 255 || !h.blue.max) && (h.alpha.max == 255 || !h.alpha.max))
                kind_ = Kind::Shift32;
            else if (h.red.max <= 0xffff && h.green.max <= 0xffff && h.blue.max <= 0xffff
                && h.alpha.max <= 0xffff)
                kind_ = Kind::Tables32;
            else
                kind_ = Kind::Masks32;
            if (kind_ == Kind::Tables32) {
                // Channels up to 16 bits wide: one small table per channel instead of a division per pixel.
                const Channel* channels[4] = { &h.alpha, &h.red, &h.green, &h.blue };
                for (int c = 0; c < 4; ++c) {
                    const Channel& ch = *channels[c];
                    std::vector<quint8>& t = channelTables_[size_t(c)];
                    t.resize(size_t(ch.max) + 1, c == 0 ? 255 : 0);
                    if (ch.max)
                        for (quint64 v = 0; v <= ch.max; ++v)
                            t[size_t(v)] = quint8(ch.scale(v));
                }
            }
        } else {
            kind_ = Kind::Rgba64;
        }
    }

    // w pixels from s on; for fewer than 8 bits a pixel, s holds whole bytes of them.
    void convert(const uchar* s, QRgb* dst, int w) const
    {
        const QRgb* pal = h_.palette.data();
        switch (kind_) {
        case Kind::Palette:
            switch (h_.bpp) {
            case 1: {
                int x = 0;
                for (; x + 8 <= w; x += 8) {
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
                for (int bit = 7; x < w; ++x, --bit)
                    dst[x] = pal[(*s >> bit) & 1];
                break;
            }
            case 2:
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
                if (x < w)
                    dst[x] = pal[*s >> 4];
                break;
            }
            default: {
                // Eight indices a load: the lookups, not the loads, set the pace.
                int x = 0;
                for (; x + 8 <= w; x += 8) {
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
            break;
        case Kind::Table16: {
            const QRgb* t = table16_.data();
            for (int x = 0; x < w; ++x)
                dst[x] = t[u16(s + 2 * x)];
            break;
        }
        case Kind::Bgr24: {
            // Four pixels from three little-endian words: B0G0R0B1 G1R1B2G2 R2B3G3R3.
            int x = 0;
            for (; x + 4 <= w; x += 4, s += 12) {
                const quint32 a = u32(s), b = u32(s + 4), c = u32(s + 8);
                dst[x] = 0xff000000u | (a & 0xffffffu);
                dst[x + 1] = 0xff000000u | (a >> 24) | ((b & 0xffffu) << 8);
                dst[x + 2] = 0xff000000u | (b >> 16) | ((c & 0xffu) << 16);
                dst[x + 3] = 0xff000000u | (c >> 8);
            }
            for (; x < w; ++x, s += 3)
                dst[x] = 0xff000000u | (uint(s[2]) << 16) | (uint(s[1]) << 8) | s[0];
            break;
        }
        case Kind::Xrgb32:
            for (int x = 0; x < w; ++x)
                dst[x] = u32(s + 4 * x) | 0xff000000u;
            break;
        case Kind::Argb32:
            std::memcpy(dst, s, size_t(w) * 4);
            break;
        case Kind::Shift32: {
            const quint32 opaque = h_.alpha.mask ? 0 : 0xff000000u;
            for (int x = 0; x < w; ++x) {
                const quint32 v = u32(s + 4 * x);
                dst[x] = opaque | (((v & h_.alpha.mask) >> h_.alpha.shift) << 24)
                    | (((v & h_.red.mask) >> h_.red.shift) << 16)
                    | (((v & h_.green.mask) >> h_.green.shift) << 8) | ((v & h_.blue.mask) >> h_.blue.shift);
            }
            break;
        }
        case Kind::Tables32: {
            const Channel* c[4] = { &h_.alpha, &h_.red, &h_.green, &h_.blue };
            const quint8* t[4] = { channelTables_[0].data(), channelTables_[1].data(),
                channelTables_[2].data(), channelTables_[3].data() };
            for (int x = 0; x < w; ++x) {
                const quint32 v = u32(s + 4 * x);
                dst[x] = (uint(t[0][(v & c[0]->mask) >> c[0]->shift]) << 24)
                    | (uint(t[1][(v & c[1]->mask) >> c[1]->shift]) << 16)
                    | (uint(t[2][(v & c[2]->mask) >> c[2]->shift]) << 8)
                    | t[3][(v & c[3]->mask) >> c[3]->shift];
            }
            break;
        }
        case Kind::Masks32:
            for (int x = 0; x < w; ++x)
                dst[x] = pixel(u32(s + 4 * x));
            break;
        case Kind::Rgba64: {
            const auto& srgb = linearToSrgb();
            auto colour = [&](const uchar* p) {
                const int v = qint16(u16(p));
                return uint(srgb[size_t(std::clamp(v, 0, 8192))]);
            };
            for (int x = 0; x < w; ++x, s += 8) {
                const int a = std::clamp(int(qint16(u16(s + 6))), 0, 8192);
                dst[x] = (uint((a * 510 + 8192) / 16384) << 24) | (colour(s + 4) << 16) | (colour(s + 2) << 8)
                    | colour(s);
            }
            break;
        }
        }
    }

private:
    enum class Kind { Palette, Table16, Bgr24, Xrgb32, Argb32, Shift32, Tables32, Masks32, Rgba64 };

    QRgb pixel(quint32 v) const
    {
        auto channel
            = [v](const Channel& c, quint32 none) { return c.max ? c.scale((v & c.mask) >> c.shift) : none; };
        return (channel(h_.alpha, 255) << 24) | (channel(h_.red, 0) << 16) | (channel(h_.green, 0) << 8)
            | channel(h_.blue, 0);
    }

    const Header& h_;
    Kind kind_ = Kind::Palette;
    std::vector<QRgb> table16_;
    std::array<std::vector<quint8>, 4> channelTables_; // alpha, red, green, blue
};

QImage allocate(const Header& h, qint64 width, qint64 height)
{
    return allocatePicture(int(width), int(height), h.hasAlpha);
}

QString noMemory()
{
    return QStringLiteral("not enough memory for the picture");
}

QString truncatedWhileRead()
{
    return QStringLiteral("file truncated while it was read");
}

// Pixels converted at once: as many as the source returns whole, in whole bytes.
qint64 chunkPixels(const Header& h, const Source& source)
{
    return std::max<qint64>(8, source.capacity() * 8 / h.bpp / 8 * 8);
}

// Stored row `stored` of an uncompressed picture into dst; false when the file no longer holds it.
bool readRow(
    const Header& h, const RowConverter& converter, Source& source, qint64 stored, QRgb* dst, qint64 ahead)
{
    const qint64 start = h.dataOffset + stored * h.stride;
    const qint64 chunk = chunkPixels(h, source);
    for (qint64 x = 0; x < h.width; x += chunk) {
        const int n = int(std::min(chunk, h.width - x));
        const qint64 bytes = (qint64(n) * h.bpp + 7) / 8;
        qint64 available = 0;
        const uchar* s = source.at(start + x * h.bpp / 8, bytes, ahead, available);
        if (available < bytes)
            return false;
        converter.convert(s, dst + x, n);
    }
    return true;
}

// A compressed stream read forward: the decoder works on [p, end) and moves on when fewer than a step's
// bytes are left there.
class StreamWindow
{
public:
    // The stream from byte `from` of it on.
    StreamWindow(const Header& h, Source& source, qint64 from = 0)
        : source_(source)
        , start_(h.dataOffset)
        , pos_(h.dataOffset + from)
        , end_(h.dataOffset + h.dataSize)
    {
    }

    bool more() const { return more_; }
    // Where p lies in the stream.
    qint64 offsetOf(const uchar* p) const { return pos_ - start_ + (p - base_); }
    // Moves the window to start at p (the whole stream at the start, when p is null).
    void advance(const uchar*& p, const uchar*& end)
    {
        pos_ += p - base_;
        const qint64 want = std::min(source_.capacity(), end_ - pos_);
        qint64 available = 0;
        base_ = source_.at(pos_, want, source_.capacity(), available);
        const qint64 length = std::min(available, end_ - pos_);
        p = base_;
        end = base_ + length;
        // Done at the end of the stream, or where the file now ends.
        more_ = pos_ + length < end_ && length >= want;
    }

private:
    Source& source_;
    qint64 start_;
    qint64 pos_;
    qint64 end_;
    const uchar* base_ = nullptr;
    bool more_ = true;
};

// Where a run-length decoder puts its rows, in stored (bottom-up) order: each row is begun, written
// whole, then ended.
class RowTarget
{
public:
    virtual ~RowTarget() = default;
    virtual QRgb* begin(int storedRow) = 0;
    virtual void end(int storedRow, const QRgb* row) = 0;
};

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

// Rows straight into the picture, bottom-up.
class ImageRows : public RowTarget
{
public:
    explicit ImageRows(QImage& image)
        : rows_(image)
        , height_(image.height())
    {
    }
    QRgb* begin(int storedRow) override { return rows_[height_ - 1 - storedRow]; }
    void end(int, const QRgb*) override { }

private:
    PictureRows rows_;
    int height_;
};

// A point in a run-length stream: the next code's position (bytes, or bits for Huffman) and the cursor
// (stored row, column) it applies at.
struct RunState
{
    qint64 offset = 0;
    int x = 0;
    int y = 0;
};

// Writes a run-length stream's stored rows [first, end) row by row, from a cursor where it starts.
// Every pixel is written exactly once: the cursor only moves forward, and what it passes over without a
// code gets the undefined value. Done once the cursor leaves the rows.
class RunWriter
{
public:
    RunWriter(RowTarget& rows, int width, int first, int end)
        : rows_(rows)
        , w_(width)
        , end_(end)
        , y_(first)
    {
        row_ = y_ < end_ ? rows_.begin(y_) : nullptr;
    }

    bool done() const { return y_ >= end_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int room() const { return w_ - x_; }
    // n <= room() pixels of one colour, of two alternating, or from value(i).
    void fill(int n, QRgb c)
    {
        std::fill(row_ + x_, row_ + x_ + n, c);
        x_ += n;
    }
    void alternate(int n, QRgb even, QRgb odd)
    {
        QRgb* dst = row_ + x_;
        for (int i = 0; i < n; ++i)
            dst[i] = i & 1 ? odd : even;
        x_ += n;
    }
    template <typename Value> void literal(int n, const Value& value)
    {
        QRgb* dst = row_ + x_;
        for (int i = 0; i < n; ++i)
            dst[i] = value(i);
        x_ += n;
    }

    // Skips to stored row y (clamped to the end) and column x (clamped to the width); next is where the
    // stream goes on.
    void skipTo(qint64 y, qint64 x, qint64 = 0)
    {
        while (y_ < end_ && y_ < y) {
            std::fill(row_ + x_, row_ + w_, undefinedPixel);
            rows_.end(y_, row_);
            ++y_;
            x_ = 0;
            row_ = y_ < end_ ? rows_.begin(y_) : nullptr;
        }
        if (y_ < end_) {
            const int to = int(std::min<qint64>(std::max<qint64>(x, x_), w_));
            std::fill(row_ + x_, row_ + to, undefinedPixel);
            x_ = to;
        }
    }
    void nextRow(qint64 next = 0) { skipTo(qint64(y_) + 1, 0, next); }
    void finish() { skipTo(end_, 0); }

private:
    RowTarget& rows_;
    int w_, end_;
    int x_ = 0, y_;
    QRgb* row_ = nullptr;
};

// Follows a run-length stream's cursor without writing a pixel, and notes the state at which each band
// of rows begins, so the bands can then be decoded on their own. Moves exactly as RunWriter does.
class RunScanner
{
public:
    RunScanner(int width, int height, int rowsPerBand, std::vector<RunState>& starts, BandPipeline& pipeline)
        : w_(width)
        , h_(height)
        , rows_(rowsPerBand)
        , starts_(starts)
        , pipeline_(pipeline)
    {
        note(0);
    }

    bool done() const { return y_ >= h_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int room() const { return w_ - x_; }
    void fill(int n, QRgb) { x_ += n; }
    void alternate(int n, QRgb, QRgb) { x_ += n; }
    template <typename Value> void literal(int n, const Value&) { x_ += n; }
    void skipTo(qint64 y, qint64 x, qint64 next)
    {
        if (y > y_) {
            y_ = int(std::min<qint64>(y, h_));
            x_ = 0;
        }
        if (y_ < h_)
            x_ = int(std::min<qint64>(std::max<qint64>(x, x_), w_));
        note(next);
    }
    void nextRow(qint64 next) { skipTo(qint64(y_) + 1, 0, next); }
    // Bands the stream never reached are left all undefined.
    void finish()
    {
        y_ = h_;
        x_ = 0;
        note(0);
    }

private:
    void note(qint64 next)
    {
        const int before = noted_;
        while (noted_ < int(starts_.size()) && qint64(noted_) * rows_ <= y_)
            starts_[size_t(noted_++)] = { next, x_, y_ };
        if (noted_ != before)
            pipeline_.publish(noted_);
    }

    int w_, h_, rows_;
    std::vector<RunState>& starts_;
    BandPipeline& pipeline_;
    int x_ = 0, y_ = 0;
    int noted_ = 0;
};

// RLE8, RLE4 and RLE24 from `start` on: pairs of (count, value), or an escape (0, code): 0 end of row,
// 1 end of picture, 2 delta (dx, dy), n >= 3 that many literal pixels padded to an even number of bytes.
template <typename Writer> void decodeRle(const Header& h, Source& source, const RunState& start, Writer out)
{
    const QRgb* pal = h.palette.data();
    const int valueBytes = h.encoding == Encoding::Rle24 ? 3 : 1;
    auto bgr = [](const uchar* q) { return 0xff000000u | (uint(q[2]) << 16) | (uint(q[1]) << 8) | q[0]; };
    // The longest code: an escape, 255 literal pixels of 3 bytes and a pad byte.
    constexpr qint64 longestStep = 2 + 255 * 3 + 1;
    out.skipTo(start.y, start.x, start.offset);
    StreamWindow window(h, source, start.offset);
    const uchar* p = nullptr;
    const uchar* end = nullptr;
    window.advance(p, end);
    for (;;) {
        if (end - p < longestStep && window.more())
            window.advance(p, end);
        if (out.done() || end - p < 2)
            break;
        const int count = p[0];
        if (count) {
            if (end - p < 1 + valueBytes)
                break;
            const int n = std::min(count, out.room());
            if (h.encoding == Encoding::Rle4)
                out.alternate(n, pal[p[1] >> 4], pal[p[1] & 15]);
            else
                out.fill(n, h.encoding == Encoding::Rle8 ? pal[p[1]] : bgr(p + 1));
            p += 1 + valueBytes;
            continue;
        }
        const int code = p[1];
        p += 2;
        if (code == 0) {
            out.nextRow(window.offsetOf(p));
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            if (end - p < 2)
                break;
            const int dx = p[0], dy = p[1];
            p += 2;
            out.skipTo(qint64(out.y()) + dy, qint64(out.x()) + dx, window.offsetOf(p));
        } else {
            const qint64 bytes = h.encoding == Encoding::Rle4 ? (code + 1) / 2 : qint64(code) * valueBytes;
            const qint64 present = std::min<qint64>(bytes, end - p);
            const int n = int(std::min<qint64>({ qint64(code), qint64(out.room()),
                h.encoding == Encoding::Rle4 ? present * 2
                    : valueBytes == 1        ? present
                                             : present / 3 }));
            if (h.encoding == Encoding::Rle8)
                out.literal(n, [&](int i) { return pal[p[i]]; });
            else if (h.encoding == Encoding::Rle4)
                out.literal(n, [&](int i) { return pal[(i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4]; });
            else
                out.literal(n, [&](int i) { return bgr(p + 3 * i); });
            if (present < bytes)
                break;
            p += (bytes + 1) & ~qint64(1);
        }
    }
    out.finish();
}

// Modified Huffman from `start` on (offset in bits): each row alternates white and black runs, starting
// with white (palette index 0); rows may be preceded by end-of-line codes (eleven or more zero bits,
// then a one).
template <typename Writer>
void decodeHuffman(const Header& h, Source& source, const RunState& start, Writer out)
{
    out.skipTo(start.y, start.x, start.offset);
    // Bits of the stream; fewer when the file turns out shorter while it is read.
    qint64 totalBits = h.dataSize * 8;
    qint64 pos = start.offset;
    const uchar* window = nullptr;
    qint64 windowStart = 0, windowLength = 0; // bytes of the stream
    auto bitAt = [&](qint64 at) -> uint {
        const qint64 byte = at >> 3;
        if (byte < windowStart || byte >= windowStart + windowLength) {
            const qint64 want = std::min(source.capacity(), h.dataSize - byte);
            qint64 available = 0;
            window = source.at(h.dataOffset + byte, want, source.capacity(), available);
            windowStart = byte;
            windowLength = std::min(available, want);
            if (windowLength < want)
                totalBits = std::min(totalBits, (byte + windowLength) * 8);
            if (windowLength <= 0)
                return 0;
        }
        return (window[byte - windowStart] >> (7 - (at & 7))) & 1;
    };
    auto peek = [&](int bits) {
        quint32 v = 0;
        for (int i = 0; i < bits; ++i) {
            const qint64 at = pos + i;
            v = (v << 1) | (at < totalBits ? bitAt(at) : 0);
        }
        return v;
    };
    bool failed = false;
    while (!out.done() && !failed) {
        for (;;) {
            qint64 zeros = 0;
            while (pos + zeros < totalBits && !bitAt(pos + zeros))
                ++zeros;
            if (zeros >= 11 && pos + zeros < totalBits) {
                pos += zeros + 1;
                continue;
            }
            break;
        }
        if (pos >= totalBits)
            break;
        bool white = true;
        while (out.room() > 0) {
            qint64 run = 0;
            for (;;) {
                const huffman::Code code = huffman::lookup(white, peek(huffman::peekBits));
                if (code.run < 0 || pos + code.length > totalBits) {
                    failed = true;
                    break;
                }
                pos += code.length;
                run += code.run;
                if (code.run < 64)
                    break;
            }
            if (failed)
                break;
            out.fill(int(std::min<qint64>(run, out.room())), h.palette[white ? 0 : 1]);
            white = !white;
        }
        if (!failed)
            out.nextRow(pos);
    }
    out.finish();
}

template <typename Writer>
void decodeRunLength(const Header& h, Source& source, const RunState& start, Writer out)
{
    if (h.encoding == Encoding::Huffman1D)
        decodeHuffman(h, source, start, out);
    else
        decodeRle(h, source, start, out);
}

// The embedded stream as a device for Qt's readers, read through the source: no copy of it is made.
class StreamDevice : public QIODevice
{
public:
    StreamDevice(Source& source, qint64 offset, qint64 size)
        : source_(source)
        , offset_(offset)
        , size_(size)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && pos() + done < size_) {
            const qint64 n = std::min({ maxSize - done, size_ - (pos() + done), source_.capacity() });
            qint64 available = 0;
            const uchar* p = source_.at(offset_ + pos() + done, n, source_.capacity(), available);
            const qint64 got = std::min(available, n);
            if (got <= 0)
                break;
            std::memcpy(data + done, p, size_t(got));
            done += got;
            if (got < n)
                break;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Source& source_;
    qint64 offset_;
    qint64 size_;
};

Decoded decodeEmbedded(const Header& h, Source& source, qint64 pixelLimit)
{
    StreamDevice stream(source, h.dataOffset, h.dataSize);
    const char* format = h.encoding == Encoding::Jpeg ? "jpeg" : "png";
    QImageReader reader(&stream, format);
    // Only the named reader: a stream that is not what the header says is refused, not sniffed.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > std::min(pixelLimit, maxPixels))
        return { {}, QStringLiteral("picture too large (%1 x %2)").arg(size.width()).arg(size.height()) };
    reader.setAllocationLimit(int(maxPixels * 4 / (1024 * 1024)));
    QImage image = reader.read();
    if (image.isNull())
        return { {},
            QStringLiteral("embedded %1 unreadable: %2").arg(QLatin1String(format), reader.errorString()) };
    const bool alpha = image.hasAlphaChannel();
    image.convertTo(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return { image, {} };
}

// The colour space of the embedded profile, or none when the pixels are sRGB already.
QColorSpace profileSpace(const Header& h)
{
    if (h.iccProfile.isEmpty())
        return {};
    const QColorSpace space = QColorSpace::fromIccProfile(h.iccProfile);
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return {};
    return space;
}

void applyProfile(const Header& h, QImage& image)
{
    const QColorSpace space = profileSpace(h);
    if (!space.isValid() || image.isNull())
        return;
    image.setColorSpace(space);
    image.convertToColorSpace(QColorSpace::SRgb);
}

// The profile applied to single rows, as applyProfile does to a whole picture: a reduced picture then
// averages the colours a reduction of the full picture averages.
class RowProfile
{
public:
    explicit RowProfile(const Header& h)
        : space_(profileSpace(h))
        , format_(h.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
    {
    }

    void apply(QRgb* row, int width) const
    {
        if (!space_.isValid())
            return;
        QImage line(reinterpret_cast<uchar*>(row), width, 1, qsizetype(width) * 4, format_);
        line.setColorSpace(space_);
        line.convertToColorSpace(QColorSpace::SRgb);
        if (line.constBits() != reinterpret_cast<const uchar*>(row))
            std::memcpy(row, line.constBits(), size_t(width) * 4);
    }

private:
    QColorSpace space_;
    QImage::Format format_;
};

// Pictures below this many pixels are decoded on one thread: starting helpers would cost more than
// they save.
constexpr qint64 parallelPixels = qint64(1) << 20;
// Rows are handed out in bands of about this many bytes of the picture, several per thread, so threads
// that finish early take more.
constexpr qint64 bandBytes = qint64(2) << 20;
constexpr int bandsPerThread = 4;
// Uncompressed rows of a file are read by each thread in pieces of about this many bytes.
constexpr qint64 pieceBytes = qint64(256) << 10;
// Uncompressed rows wider than this are read and converted on one thread, through the source's buffer.
constexpr qint64 widestBandRow = qint64(4) << 20;

int rowsPerBand(qint64 height, qint64 rowBytes, int threads)
{
    const qint64 byBytes = bandBytes / std::max<qint64>(1, rowBytes);
    const qint64 byThreads = (height + threads * bandsPerThread - 1) / (threads * bandsPerThread);
    return int(std::max<qint64>(1, std::min(byBytes, byThreads)));
}

// The rows of a band: first, and how many.
struct Band
{
    qint64 first;
    int count;
};

Band bandRows(int band, int rows, qint64 height)
{
    const qint64 first = qint64(band) * rows;
    return { first, int(std::min<qint64>(rows, height - first)) };
}

// An uncompressed picture's rows into image; false when the file no longer holds them. Bands of rows
// are read and converted by the same thread, so the bytes read are in its cache when it converts them.
bool decodeRows(const Header& h, Source& source, QImage& image, const Options& options)
{
    const RowConverter converter(h);
    const int width = int(h.width);
    const PictureRows picture(image);
    auto line = [&](qint64 stored) { return picture[h.topDown ? stored : h.height - 1 - stored]; };
    const int threads = h.stride > widestBandRow
        ? 1
        : threadsFor(options.threads, h.width * h.height, parallelPixels, int(h.height));
    if (threads == 1) {
        // Rows in the order the file holds them, so the file is read once, forward.
        for (qint64 r = 0; r < h.height; ++r)
            if (!readRow(h, converter, source, r, line(r), source.capacity()))
                return false;
        return true;
    }
    const int rows = rowsPerBand(h.height, qint64(width) * 4, threads);
    const int bands = int((h.height + rows - 1) / rows);
    const bool forced = options.threads > 0;
    if (const uchar* pixels = source.memory(h.dataOffset)) {
        BandPipeline pipeline(bands, bands, threads, forced, [&](int band, int) {
            const Band b = bandRows(band, rows, h.height);
            for (qint64 r = b.first; r < b.first + b.count; ++r)
                converter.convert(pixels + r * h.stride, line(r), width);
        });
        pipeline.finish();
        return true;
    }
    // A band is read a piece at a time into a buffer of its thread's own, made when the thread first
    // takes a band and small enough to stay in its cache while the piece is converted.
    SharedDevice shared;
    source.share(shared);
    std::vector<std::vector<uchar>> buffers(static_cast<size_t>(threads));
    const qint64 pieceRows = std::max<qint64>(1, pieceBytes / h.stride);
    std::atomic<bool> complete { true };
    const qint64 rowBytes = (h.width * h.bpp + 7) / 8;
    BandPipeline pipeline(bands, bands, threads, forced, [&](int band, int worker) {
        const Band b = bandRows(band, rows, h.height);
        std::vector<uchar>& buffer = buffers[size_t(worker)];
        buffer.resize(size_t(std::min<qint64>(pieceRows, b.count) * h.stride));
        for (qint64 r = b.first; r < b.first + b.count && complete; r += pieceRows) {
            const qint64 n = std::min(pieceRows, b.first + b.count - r);
            // The last row's padding may be missing.
            const qint64 needed = (n - 1) * h.stride + rowBytes;
            if (source.readInto(h.dataOffset + r * h.stride, buffer.data(), n * h.stride) < needed) {
                complete = false;
                return;
            }
            for (qint64 i = 0; i < n; ++i)
                converter.convert(buffer.data() + i * h.stride, line(r + i), width);
        }
    });
    pipeline.finish();
    return complete;
}

// A run-length picture into image. With more than one thread, this thread first follows the stream
// without writing pixels to find where each band of rows begins (codes are few next to pixels), and the
// bands are then decoded on their own, each as soon as its start is known.
void decodeRunLengthRows(const Header& h, Source& source, QImage& image, const Options& options)
{
    const int width = int(h.width), height = int(h.height);
    ImageRows target(image);
    const int threads = threadsFor(options.threads, h.width * h.height, parallelPixels, height);
    if (threads == 1) {
        RunWriter out(target, width, 0, height);
        decodeRunLength(h, source, RunState {}, out);
        return;
    }
    const int rows = rowsPerBand(height, qint64(width) * 4, threads);
    const int bands = (height + rows - 1) / rows;
    std::vector<RunState> starts(static_cast<size_t>(bands));
    SharedDevice shared;
    if (!source.memory(0))
        source.share(shared);
    // Each band reads the stream through a source of its own (from memory that costs nothing), which
    // starts with the stream's bytes this one has read already.
    const qint64 bufferBytes = std::min<qint64>(source.capacity(), qint64(64) << 10);
    const Source::Held held = source.held(h.dataOffset, bufferBytes);
    BandPipeline pipeline(bands, 0, threads, options.threads > 0, [&](int band, int) {
        const Band b = bandRows(band, rows, height);
        RunWriter out(target, width, int(b.first), int(b.first) + b.count);
        if (starts[size_t(band)].y >= b.first + b.count) {
            out.finish(); // the stream ended before the band
            return;
        }
        Source own = source.sibling(bufferBytes, held);
        decodeRunLength(h, own, starts[size_t(band)], out);
    });
    RunScanner scanner(width, height, rows, starts, pipeline);
    decodeRunLength(h, source, RunState {}, scanner);
    pipeline.finish();
}

Decoded decodeFull(const Header& h, Source& source, const Options& options)
{
    if (h.embedded()) {
        Decoded embedded = decodeEmbedded(h, source, options.pixelLimit);
        applyProfile(h, embedded.image);
        return embedded;
    }
    QImage image = allocate(h, h.width, h.height);
    if (image.isNull())
        return { {}, noMemory() };
    if (h.uncompressed()) {
        if (!decodeRows(h, source, image, options))
            return { {}, truncatedWhileRead() };
    } else {
        decodeRunLengthRows(h, source, image, options);
    }
    applyProfile(h, image);
    return { image, {} };
}

// The box filter of a reduction: over the columns, every source pixel; over the rows, up to four rows
// sampled evenly within each output row's span, so a thumbnail reads only a fraction of a large file.
class ReducePlan
{
public:
    ReducePlan(qint64 srcW, qint64 srcH, int dstW, int dstH)
        : dstW_(dstW)
        , colStart_(size_t(dstW) + 1)
        , firstSample_(size_t(dstH) + 1)
    {
        for (int i = 0; i <= dstW; ++i)
            colStart_[size_t(i)] = int(srcW * i / dstW);
        for (int oy = 0; oy < dstH; ++oy) {
            firstSample_[size_t(oy)] = int(samples_.size());
            const qint64 y0 = srcH * oy / dstH;
            const qint64 span = std::max<qint64>(1, srcH * (oy + 1) / dstH - y0);
            const int samples = int(std::min<qint64>(span, 4));
            for (int k = 0; k < samples; ++k)
                samples_.push_back({ y0 + (2 * k + 1) * span / (2 * samples), oy });
        }
        firstSample_[size_t(dstH)] = int(samples_.size());
    }

    struct Sample
    {
        qint64 y;
        int oy;
    };
    // Every sampled row, top to bottom, with the output row it counts for.
    const std::vector<Sample>& samples() const { return samples_; }
    // The samples of output row oy: indices [first, end) into samples().
    int firstSample(int oy) const { return firstSample_[size_t(oy)]; }
    int endSample(int oy) const { return firstSample_[size_t(oy) + 1]; }

    // Adds a source row to an output row's sums (alpha, red, green, blue per output pixel).
    void add(const QRgb* row, quint64* sums) const
    {
        for (int ox = 0; ox < dstW_; ++ox) {
            quint64 a = 0, r = 0, g = 0, b = 0;
            for (int x = colStart_[size_t(ox)]; x < colStart_[size_t(ox) + 1]; ++x) {
                const QRgb c = row[x];
                a += qAlpha(c);
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
            }
            quint64* acc = sums + size_t(ox) * 4;
            acc[0] += a;
            acc[1] += r;
            acc[2] += g;
            acc[3] += b;
        }
    }

    // The averages of `rows` added rows.
    void store(const quint64* sums, int rows, QRgb* dst) const
    {
        for (int ox = 0; ox < dstW_; ++ox) {
            const quint64 count = quint64(colStart_[size_t(ox) + 1] - colStart_[size_t(ox)]) * quint64(rows);
            const quint64* acc = sums + size_t(ox) * 4;
            auto avg = [count](quint64 v) { return int((v + count / 2) / count); };
            dst[ox] = qRgba(avg(acc[1]), avg(acc[2]), avg(acc[3]), avg(acc[0]));
        }
    }

private:
    int dstW_;
    std::vector<int> colStart_;
    std::vector<int> firstSample_;
    std::vector<Sample> samples_;
};

// A reduction fed with rows in one direction (top to bottom or bottom to top); rows that are not
// sampled are passed over. Scratch: one output row of sums.
class Reducer
{
public:
    Reducer(qint64 srcW, qint64 srcH, int dstW, int dstH, bool alpha, bool topToBottom)
        : plan_(srcW, srcH, dstW, dstH)
        , topToBottom_(topToBottom)
        , out_(allocatePicture(dstW, dstH, alpha))
        , sums_(size_t(dstW) * 4)
    {
        next_ = topToBottom ? 0 : qint64(plan_.samples().size()) - 1;
    }

    bool ok() const { return !out_.isNull(); }
    const ReducePlan& plan() const { return plan_; }
    // Whether feed() takes row y now.
    bool wants(qint64 y) const
    {
        const auto& samples = plan_.samples();
        return next_ >= 0 && next_ < qint64(samples.size()) && samples[size_t(next_)].y == y;
    }

    void feed(qint64 y, const QRgb* row)
    {
        if (!wants(y))
            return;
        const int oy = plan_.samples()[size_t(next_)].oy;
        next_ += topToBottom_ ? 1 : -1;
        if (oy != rowOpen_) {
            flush();
            rowOpen_ = oy;
        }
        ++count_;
        plan_.add(row, sums_.data());
    }

    QImage finish()
    {
        flush();
        return out_;
    }

private:
    void flush()
    {
        if (rowOpen_ < 0)
            return;
        plan_.store(sums_.data(), count_, reinterpret_cast<QRgb*>(out_.scanLine(rowOpen_)));
        std::fill(sums_.begin(), sums_.end(), 0);
        count_ = 0;
        rowOpen_ = -1;
    }

    ReducePlan plan_;
    bool topToBottom_;
    QImage out_;
    std::vector<quint64> sums_;
    qint64 next_ = 0;
    int rowOpen_ = -1;
    int count_ = 0;
};

// A whole picture (RGB32 or ARGB32) reduced to dstW x dstH, bands of output rows on several threads.
QImage reduceImage(const QImage& image, int dstW, int dstH, int requestedThreads)
{
    const ReducePlan plan(image.width(), image.height(), dstW, dstH);
    QImage out = allocatePicture(dstW, dstH, image.hasAlphaChannel());
    if (out.isNull())
        return out;
    const PictureRows outRows(out);
    const qint64 work = qint64(plan.samples().size()) * image.width();
    const int threads = threadsFor(requestedThreads, work, parallelPixels, dstH);
    const int rows = rowsPerBand(dstH, 0, threads);
    BandPipeline pipeline((dstH + rows - 1) / rows, dstH, threads, requestedThreads > 0, [&](int band, int) {
        std::vector<quint64> sums(size_t(dstW) * 4);
        const Band b = bandRows(band, rows, dstH);
        for (int oy = int(b.first); oy < b.first + b.count; ++oy) {
            std::fill(sums.begin(), sums.end(), 0);
            for (int i = plan.firstSample(oy); i < plan.endSample(oy); ++i) {
                const int y = int(plan.samples()[size_t(i)].y);
                plan.add(reinterpret_cast<const QRgb*>(image.constScanLine(y)), sums.data());
            }
            plan.store(sums.data(), plan.endSample(oy) - plan.firstSample(oy), outRows[oy]);
        }
    });
    pipeline.finish();
    return out;
}

// Run-length rows into one row of scratch, handed to the reducer as each is finished.
class ReducedRows : public RowTarget
{
public:
    ReducedRows(Reducer& reducer, const RowProfile& profile, qint64 width, qint64 height)
        : reducer_(reducer)
        , profile_(profile)
        , row_(size_t(width))
        , height_(height)
    {
    }
    QRgb* begin(int) override { return row_.data(); }
    void end(int storedRow, const QRgb*) override
    {
        const qint64 y = height_ - 1 - storedRow;
        if (!reducer_.wants(y))
            return;
        profile_.apply(row_.data(), int(row_.size()));
        reducer_.feed(y, row_.data());
    }

private:
    Reducer& reducer_;
    const RowProfile& profile_;
    std::vector<QRgb> row_;
    qint64 height_;
};

Decoded decodeReduced(const Header& h, Source& source, const QSize& bound, const Options& options)
{
    const int dstW = int(std::clamp<qint64>(bound.width(), 1, h.width));
    const int dstH = int(std::clamp<qint64>(bound.height(), 1, h.height));
    const bool smaller = dstW < h.width || dstH < h.height;
    if (smaller && !h.embedded()) {
        const RowProfile profile(h);
        QImage out;
        if (h.uncompressed()) {
            Reducer reducer(h.width, h.height, dstW, dstH, h.hasAlpha, true);
            if (!reducer.ok())
                return { {}, noMemory() };
            const RowConverter converter(h);
            std::vector<QRgb> row(size_t(h.width));
            // Only the sampled rows are read, each on its own: a thumbnail of a large file reads little.
            for (const ReducePlan::Sample& sample : reducer.plan().samples()) {
                const qint64 stored = h.topDown ? sample.y : h.height - 1 - sample.y;
                if (!readRow(h, converter, source, stored, row.data(), 0))
                    return { {}, truncatedWhileRead() };
                profile.apply(row.data(), int(h.width));
                reducer.feed(sample.y, row.data());
            }
            out = reducer.finish();
        } else {
            // Run-length rows arrive bottom to top; only the sampled ones reach the reducer.
            Reducer reducer(h.width, h.height, dstW, dstH, h.hasAlpha, false);
            if (!reducer.ok())
                return { {}, noMemory() };
            ReducedRows rows(reducer, profile, h.width, h.height);
            RunWriter writer(rows, int(h.width), 0, int(h.height));
            decodeRunLength(h, source, RunState {}, writer);
            out = reducer.finish();
        }
        return { out, {} };
    }
    Decoded full = decodeFull(h, source, options);
    if (!full.ok())
        return full;
    return reduce(full.image, bound, options.threads);
}

Decoded decodeSource(Source& source, const Options& options, const QSize* bound)
{
    Header h;
    const QString error = parse(source, options.pixelLimit, h);
    if (!error.isEmpty())
        return { {}, error };
    return bound ? decodeReduced(h, source, *bound, options) : decodeFull(h, source, options);
}

Decoded decodeDevice(QIODevice& device, const Options& options, const QSize* bound)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return { {}, QStringLiteral("not a readable file") };
    Source source(device, options.bufferBytes);
    return decodeSource(source, options, bound);
}

Decoded decodePath(const QString& path, const Options& options, const QSize* bound)
{
    // Unbuffered: the source's buffer is the only one.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return { {}, file.errorString() };
    return decodeDevice(file, options, bound);
}

const uchar* bytesOf(const QByteArray& file)
{
    return reinterpret_cast<const uchar*>(file.constData());
}

Options limitedTo(qint64 pixelLimit, qint64 bufferBytes = readBufferBytes)
{
    Options options;
    options.pixelLimit = pixelLimit;
    options.bufferBytes = bufferBytes;
    return options;
}

} // namespace

QImage allocatePicture(int width, int height, bool alpha)
{
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
#ifdef __linux__
    // Large pictures in huge pages: first-touch page faults otherwise cost as much as the decoding.
    constexpr size_t hugePage = size_t(2) << 20;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    if (bytes >= 4 * hugePage) {
        void* memory = nullptr;
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        if (posix_memalign(&memory, hugePage, rounded) != 0)
            return {};
        madvise(memory, rounded, MADV_HUGEPAGE);
        return QImage(
            static_cast<uchar*>(memory), width, height, qsizetype(width) * 4, format,
            // The picture owns the buffer and frees it with its last copy.
            [](void* p) { std::free(p); }, memory); // NOLINT(cppcoreguidelines-owning-memory)
    }
#endif
    return QImage(width, height, format);
}

Decoded decode(const uchar* data, qint64 size, const Options& options)
{
    Source source(data, size);
    return decodeSource(source, options, nullptr);
}

Decoded decode(const uchar* data, qint64 size, qint64 pixelLimit)
{
    return decode(data, size, limitedTo(pixelLimit));
}

Decoded decodeScaled(const uchar* data, qint64 size, const QSize& bound, qint64 pixelLimit)
{
    Source source(data, size);
    return decodeSource(source, limitedTo(pixelLimit), &bound);
}

Decoded decode(const QByteArray& file, const Options& options)
{
    return decode(bytesOf(file), file.size(), options);
}

Decoded decodeScaled(const QByteArray& file, const QSize& bound)
{
    return decodeScaled(bytesOf(file), file.size(), bound);
}

Decoded decode(QIODevice& device, const Options& options)
{
    return decodeDevice(device, options, nullptr);
}

Decoded decode(QIODevice& device, qint64 pixelLimit, qint64 bufferBytes)
{
    return decode(device, limitedTo(pixelLimit, bufferBytes));
}

Decoded decodeScaled(QIODevice& device, const QSize& bound, qint64 pixelLimit, qint64 bufferBytes)
{
    return decodeDevice(device, limitedTo(pixelLimit, bufferBytes), &bound);
}

Decoded decodeFile(const QString& path, const Options& options)
{
    return decodePath(path, options, nullptr);
}

Decoded decodeFileScaled(const QString& path, const QSize& bound)
{
    return decodePath(path, Options(), &bound);
}

Decoded reduce(const QImage& picture, const QSize& bound, int threads)
{
    if (picture.isNull())
        return { {}, QStringLiteral("no picture to reduce") };
    const int w = std::min(picture.width(), std::max(1, bound.width()));
    const int h = std::min(picture.height(), std::max(1, bound.height()));
    const bool alpha = picture.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage source = picture.format() == format ? picture : picture.convertToFormat(format);
    if (w == source.width() && h == source.height())
        return { source, {} };
    QImage out = reduceImage(source, w, h, threads);
    if (out.isNull())
        return { {}, noMemory() };
    return { out, {} };
}

Probed probe(QIODevice& device, qint64 pixelLimit)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return { {}, QStringLiteral("not a readable file") };
    Source source(device, Source::minimumBuffer);
    Header h;
    if (QString error = parse(source, pixelLimit, h); !error.isEmpty())
        return { {}, error };
    return { QSize(int(h.width), int(h.height)), {} };
}

} // namespace bmp
