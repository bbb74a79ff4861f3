#include "decoder/detail/RunLength.h"

#include "decoder/BandPipeline.h"
#include "decoder/Huffman1D.h"
#include "decoder/detail/Source.h"

#include <type_traits>

namespace bmp::detail {
namespace {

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

// The longest code: an escape, 255 literal pixels of 3 bytes and a pad byte.
constexpr qint64 longestStep = 2 + 255 * 3 + 1;

// The stream followed as decodeRle() follows it with a RunScanner, the column kept here: runs and
// literals only move the column, so the scanner hears only of escapes. This thread's pass over the
// stream is what the bands wait for.
template <int valueBytes, bool rle4>
void scanRle(const Header& h, Source& source, const RunState& start, RunScanner& out)
{
    out.skipTo(start.y, start.x, start.offset);
    StreamWindow window(h, source, start.offset);
    const uchar* p = nullptr;
    const uchar* end = nullptr;
    window.advance(p, end);
    const int width = out.x() + out.room();
    // The column before it is clamped to the width: runs only add to it, so clamping once where it is
    // needed gives what clamping at each run would, and the sum is all that each code waits for.
    int x = out.x();
    bool done = out.done();
    auto sync = [&] { out.fill(std::min(x, width) - out.x(), 0); };
    for (;;) {
        if (end - p < longestStep && window.more())
            window.advance(p, end);
        if (done || end - p < 2)
            break;
        // While the longest code fits, every code ahead is whole: runs and literals are passed over
        // unchecked, and the checked step below takes escapes and the stream's last bytes.
        if (end - p >= longestStep) {
            const uchar* const whole = end - longestStep;
            while (p <= whole) {
                if (const int count = p[0]) {
                    x += count;
                    p += 1 + valueBytes;
                } else if (const int code = p[1]; code >= 3) {
                    x += code;
                    p += 2 + ((qint64(rle4 ? (code + 1) / 2 : code * valueBytes) + 1) & ~qint64(1));
                } else {
                    break;
                }
            }
            if (p > whole)
                continue;
        }
        const int count = p[0];
        if (count) {
            if (end - p < 1 + valueBytes)
                break;
            x += count;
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
            sync();
            out.skipTo(qint64(out.y()) + dy, qint64(out.x()) + dx, window.offsetOf(p));
        } else {
            const qint64 bytes = rle4 ? (code + 1) / 2 : qint64(code) * valueBytes;
            if (end - p < bytes)
                break; // the literal runs past the end: what is left is not followed
            x += code;
            p += (bytes + 1) & ~qint64(1);
            continue;
        }
        x = out.x();
        done = out.done();
    }
    out.finish();
}

// RLE8 while the longest code fits: runs and literals are whole, and are taken unchecked. False once too
// few bytes are left for that; true at an escape, which the caller's checked step takes.
template <typename Writer> bool wholeRle8(const uchar*& p, const uchar* end, const QRgb* pal, Writer& out)
{
    const uchar* const whole = end - longestStep;
    while (p <= whole) {
        if (const int count = p[0]) {
            out.fill(std::min(count, out.room()), pal[p[1]]);
            p += 2;
        } else if (const int code = p[1]; code >= 3) {
            const uchar* literal = p + 2;
            out.literal(std::min(code, out.room()), [&](int i) { return pal[literal[i]]; });
            p += 2 + ((code + 1) & ~1);
        } else {
            return true;
        }
    }
    return false;
}

// RLE8, RLE4 and RLE24 from `start` on: pairs of (count, value), or an escape (0, code): 0 end of row,
// 1 end of picture, 2 delta (dx, dy), n >= 3 that many literal pixels padded to an even number of bytes.
template <typename Writer> void decodeRle(const Header& h, Source& source, const RunState& start, Writer out)
{
    if constexpr (std::is_same_v<Writer, RunScanner>) {
        if (h.encoding == Encoding::Rle24)
            scanRle<3, false>(h, source, start, out);
        else if (h.encoding == Encoding::Rle4)
            scanRle<1, true>(h, source, start, out);
        else
            scanRle<1, false>(h, source, start, out);
        return;
    }
    const QRgb* pal = h.palette.data();
    const int valueBytes = h.encoding == Encoding::Rle24 ? 3 : 1;
    auto bgr = [](const uchar* q) { return 0xff000000u | (uint(q[2]) << 16) | (uint(q[1]) << 8) | q[0]; };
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
        if (h.encoding == Encoding::Rle8 && end - p >= longestStep && !wholeRle8(p, end, pal, out))
            continue;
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

// The bits of a Huffman stream, most significant first, read through the source a window at a time.
class HuffmanBits
{
public:
    HuffmanBits(const Header& h, Source& source)
        : h_(h)
        , source_(source)
        , total_(h.dataSize * 8)
    {
    }

    // Bits of the stream; fewer when the file turns out shorter while it is read.
    qint64 total() const { return total_; }

    uint at(qint64 at)
    {
        const qint64 byte = at >> 3;
        if (byte < windowStart_ || byte >= windowStart_ + windowLength_) {
            const qint64 want = std::min(source_.capacity(), h_.dataSize - byte);
            qint64 available = 0;
            window_ = source_.at(h_.dataOffset + byte, want, source_.capacity(), available);
            windowStart_ = byte;
            windowLength_ = std::min(available, want);
            if (windowLength_ < want)
                total_ = std::min(total_, (byte + windowLength_) * 8);
            if (windowLength_ <= 0)
                return 0;
        }
        return (window_[byte - windowStart_] >> (7 - (at & 7))) & 1;
    }

    // The next `bits` bits from pos on, zeros past the end.
    quint32 peek(qint64 pos, int bits)
    {
        quint32 v = 0;
        for (int i = 0; i < bits; ++i) {
            const qint64 at = pos + i;
            v = (v << 1) | (at < total_ ? this->at(at) : 0);
        }
        return v;
    }

private:
    const Header& h_;
    Source& source_;
    qint64 total_;
    const uchar* window_ = nullptr;
    qint64 windowStart_ = 0, windowLength_ = 0; // bytes of the stream
};

// Modified Huffman from `start` on (offset in bits): each row alternates white and black runs, starting
// with white (palette index 0); rows may be preceded by end-of-line codes (eleven or more zero bits,
// then a one).
template <typename Writer>
void decodeHuffman(const Header& h, Source& source, const RunState& start, Writer out)
{
    out.skipTo(start.y, start.x, start.offset);
    HuffmanBits bits(h, source);
    qint64 pos = start.offset;
    bool failed = false;
    while (!out.done() && !failed) {
        for (;;) {
            qint64 zeros = 0;
            while (pos + zeros < bits.total() && !bits.at(pos + zeros))
                ++zeros;
            if (zeros >= 11 && pos + zeros < bits.total()) {
                pos += zeros + 1;
                continue;
            }
            break;
        }
        if (pos >= bits.total())
            break;
        bool white = true;
        while (out.room() > 0) {
            qint64 run = 0;
            for (;;) {
                const huffman::Code code = huffman::lookup(white, bits.peek(pos, huffman::peekBits));
                if (code.run < 0 || pos + code.length > bits.total()) {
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

} // namespace

template <typename Writer>
void decodeRunLength(const Header& h, Source& source, const RunState& start, Writer out)
{
    if (h.encoding == Encoding::Huffman1D)
        decodeHuffman(h, source, start, out);
    else
        decodeRle(h, source, start, out);
}

template void decodeRunLength<RunWriter>(const Header&, Source&, const RunState&, RunWriter);
template void decodeRunLength<RunScanner>(const Header&, Source&, const RunState&, RunScanner);

} // namespace bmp::detail
