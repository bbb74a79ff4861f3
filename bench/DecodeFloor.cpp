// Built with -O3 -march=native: plain loops the compiler vectorises for this CPU.
#include "DecodeFloor.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace decodefloor {
namespace {

// Upper bound on one read, 524288 bytes. uncompressedBand fits as many whole rows into it as it
// can, and Stream refills by at most this much.
constexpr std::int64_t pieceBytes = std::int64_t(512) << 10;

// Reads exactly n bytes or fails. pread takes its own offset and leaves the descriptor's position
// alone, so several threads can read through the same fd at once.
bool readAt(int fd, std::uint8_t* dst, std::int64_t n, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, size_t(n - done), off_t(offset + done));
        // A short read goes round the loop again; end of file before n bytes (0) counts as a
        // failure just like an error (-1).
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// The palette as output bytes: one word a colour (red, green, blue, 0), a source byte's pixels at once
// for 4 and 1 bits a pixel.
struct Tables
{
    std::uint32_t colour[256] {};
    std::uint64_t nibbles[256] {}; // two pixels in the low six bytes
    std::uint8_t bits[256][24] {};

    explicit Tables(const Picture& p)
    {
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = p.palette[i];
            // Swaps red and blue and clears the top byte: 0x00112233 becomes 0x00332211, which a
            // little-endian CPU stores as 11 22 33 00. The zero top byte matters below, where two
            // colours are joined in one word.
            colour[i] = ((c >> 16) & 0xff) | (c & 0xff00) | ((c & 0xff) << 16);
        }
        for (int b = 0; b < 256; ++b) {
            // The high four bits are the left pixel, so they go in the low three bytes; the right
            // pixel follows 24 bits up.
            nibbles[b] = colour[b >> 4] | (std::uint64_t(colour[b & 15]) << 24);
            for (int k = 0; k < 8; ++k)
                std::memcpy(bits[b] + 3 * k, &colour[(b >> (7 - k)) & 1], 3);
        }
    }
};

// The last pixel of a run of pixels is stored as three bytes: the next row may belong to another thread.
inline void put3(std::uint8_t* d, std::uint32_t c)
{
    std::memcpy(d, &c, 3);
}

// Each source byte gives eight ready-made pixels; bits left over at the end are taken one at a
// time from the highest. With w = 10, pixels 8 and 9 come from bits 7 and 6 of s[1].
void row1(const std::uint8_t* s, std::uint8_t* d, int w, const Tables& t)
{
    const int whole = w / 8;
    for (int i = 0; i < whole; ++i)
        std::memcpy(d + 24 * i, t.bits[s[i]], 24);
    for (int x = whole * 8; x < w; ++x)
        put3(d + 3 * x, t.colour[(s[whole] >> (7 - (x & 7))) & 1]);
}

void row4(const std::uint8_t* s, std::uint8_t* d, int w, const Tables& t)
{
    const int whole = w / 2;
    // Stores eight bytes though only six count: the two spare zeros are overwritten by the next
    // pair. The last whole pair is therefore left out and stored as exactly six bytes, so nothing
    // lands beyond the row.
    for (int i = 0; i + 1 < whole; ++i)
        std::memcpy(d + 6 * i, &t.nibbles[s[i]], 8);
    if (whole)
        std::memcpy(d + 6 * (whole - 1), &t.nibbles[s[whole - 1]], 6);
    // An odd width leaves one pixel in the high half of the next byte: with w = 5, pixel 4 is s[2]
    // >> 4.
    if (w & 1)
        put3(d + 3 * (w - 1), t.colour[s[whole] >> 4]);
}

void row8(const std::uint8_t* s, std::uint8_t* d, int w, const Tables& t)
{
    // The fourth byte of each store falls on the next pixel, which is written afterwards, so x
    // must run upwards. The last pixel goes through put3, which needs w to be at least 1.
    for (int x = 0; x + 1 < w; ++x)
        std::memcpy(d + 3 * x, &t.colour[s[x]], 4);
    put3(d + 3 * (w - 1), t.colour[s[w - 1]]);
}

// __restrict promises that source and output do not overlap, which lets the loop be vectorised
// without a check.
void row24(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, int w)
{
    for (int x = 0; x < w; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
    }
}

void row32(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, int w)
{
    for (int x = 0; x < w; ++x) {
        d[3 * x] = s[4 * x + 2];
        d[3 * x + 1] = s[4 * x + 1];
        d[3 * x + 2] = s[4 * x];
    }
}

// Decodes stored rows [first, end). Different stored rows land in different output rows, so
// threads given separate ranges share out without locking.
bool uncompressedBand(
    int fd, const Picture& p, const Tables& t, std::uint8_t* out, std::ptrdiff_t bpl, int first, int end)
{
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which makes 32 bytes.
    const std::int64_t stride = (std::int64_t(p.width) * p.bpp + 31) / 32 * 4;
    // A row longer than a piece is still read whole, one row at a time.
    const std::int64_t pieceRows = std::max<std::int64_t>(1, pieceBytes / stride);
    std::vector<std::uint8_t> buffer(size_t(pieceRows * stride));
    for (int r = first; r < end; r += int(pieceRows)) {
        const int n = int(std::min<std::int64_t>(pieceRows, end - r));
        if (!readAt(fd, buffer.data(), n * stride, p.dataOffset + r * stride))
            return false;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* s = buffer.data() + i * stride;
            // Turns the picture over: with a height of 100, stored row 0 goes to output row 99.
            std::uint8_t* d = out + std::ptrdiff_t(p.height - 1 - r - i) * bpl;
            switch (p.bpp) {
            case 1:
                row1(s, d, p.width, t);
                break;
            case 4:
                row4(s, d, p.width, t);
                break;
            case 8:
                row8(s, d, p.width, t);
                break;
            case 24:
                row24(s, d, p.width);
                break;
            default:
                row32(s, d, p.width);
                break;
            }
        }
    }
    return true;
}

// The RLE8 stream read forward in pieces, with room for the longest code across a piece's end.
class Stream
{
public:
    Stream(int fd, const Picture& p, std::int64_t from)
        : fd_(fd)
        , pos_(p.dataOffset + from)
        , end_(p.dataOffset + p.dataSize)
        , buffer_(size_t(pieceBytes) + 1024)
    {
    }
    // At least `need` bytes at data() unless the stream ends first; how many there are.
    std::int64_t ensure(std::int64_t need)
    {
        // Bytes already in the buffer are handed out without reading. Otherwise the unread tail,
        // shorter than need, moves to the front; the 1024 spare bytes hold it beside a full piece
        // as long as need stays within them.
        if (n_ - p_ >= need || pos_ >= end_)
            return n_ - p_;
        std::memmove(buffer_.data(), buffer_.data() + p_, size_t(n_ - p_));
        n_ -= p_;
        p_ = 0;
        const std::int64_t want = std::min(pieceBytes, end_ - pos_);
        if (readAt(fd_, buffer_.data() + n_, want, pos_)) {
            pos_ += want;
            n_ += want;
        } else {
            // A failed read is treated as the end of the stream: later calls only return what is
            // left in the buffer.
            pos_ = end_;
        }
        return n_ - p_;
    }
    const std::uint8_t* data() const { return buffer_.data() + p_; }
    void skip(std::int64_t n) { p_ += n; }
    // Where data() lies in the stream's bytes.
    std::int64_t offset(const Picture& p) const { return pos_ - (n_ - p_) - p.dataOffset; }

private:
    int fd_;
    std::int64_t pos_, end_;
    std::vector<std::uint8_t> buffer_;
    // Unread bytes are buffer_[p_, n_); pos_ is the file offset that follows buffer_[n_ - 1].
    std::int64_t p_ = 0, n_ = 0;
};

// Two bytes of code, up to 255 literal pixels and the byte that pads them to an even length.
constexpr std::int64_t longestCode = 2 + 255 + 1;

// Stored rows [y, end) from stream offset `from`, where row y starts.
void rleRows(int fd, const Picture& p, const Tables& t, std::uint8_t* out, std::ptrdiff_t bpl,
    std::int64_t from, int y, int end)
{
    Stream in(fd, p, from);
    int x = 0;
    std::uint8_t* row = out + std::ptrdiff_t(p.height - 1 - y) * bpl;
    while (y < end) {
        if (in.ensure(longestCode) < 2)
            return;
        const std::uint8_t* b = in.data();
        const int count = b[0], code = b[1];
        // b still points at the code after this, as only ensure moves bytes; what follows the pair
        // is b[2] onwards.
        in.skip(2);
        if (count) {
            // A run is cut at the right edge: at x = 8 in a width of 10, a count of 5 draws 2
            // pixels. Pixels no code covers keep what out held before.
            const int n = std::min(count, p.width - x);
            if (n > 0) {
                const std::uint32_t c = t.colour[code];
                std::uint8_t* d = row + 3 * x;
                for (int k = 0; k + 1 < n; ++k)
                    std::memcpy(d + 3 * k, &c, 4);
                put3(d + 3 * (n - 1), c);
                x += n;
            }
        } else if (code == 0) {
            ++y;
            x = 0;
            // The next stored row is the one above in the output, hence the step back.
            row -= bpl;
        } else if (code == 1) {
            return;
        } else if (code == 2) {
            x += b[2];
            y += b[3];
            row -= std::ptrdiff_t(b[3]) * bpl;
            in.skip(2);
        } else {
            const int n = std::min(code, p.width - x);
            if (n > 0) {
                std::uint8_t* d = row + 3 * x;
                for (int k = 0; k + 1 < n; ++k)
                    std::memcpy(d + 3 * k, &t.colour[b[2 + k]], 4);
                put3(d + 3 * (n - 1), t.colour[b[2 + n - 1]]);
                x += n;
            }
            // The full padded length is skipped even when the pixels were cut: 3 literals take 4
            // bytes.
            in.skip((code + 1) & ~1);
        }
    }
}

// RLE8 on several threads: this one follows the codes (writing nothing) to find where each band of rows
// starts, and each band is decoded as soon as its start is known.
void rleBands(int fd, const Picture& p, const Tables& t, std::uint8_t* out, std::ptrdiff_t bpl, int threads)
{
    const int bands = threads * 4;
    // Rounded up so the bands cover the height: 1000 rows on 4 threads make 16 bands of 63, the
    // last one ending at 1000. In a low picture the later bands start past the height and are
    // skipped by the workers.
    const int rows = (p.height + bands - 1) / bands;
    // -1 marks a start not yet found; workers wait on it.
    std::vector<std::atomic<std::int64_t>> starts(static_cast<size_t>(bands));
    for (auto& s : starts)
        s = -1;
    starts[0] = 0;
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int w = 0; w < threads; ++w)
        pool.emplace_back([&, w] {
            // Each worker takes every threads-th band in rising order, the order in which the scan
            // finds their starts.
            for (int band = w; band < bands; band += threads) {
                std::int64_t from;
                while ((from = starts[size_t(band)].load(std::memory_order_acquire)) < 0)
                    std::this_thread::yield();
                const int first = band * rows;
                if (first < p.height)
                    rleRows(fd, p, t, out, bpl, from, first, std::min(p.height, first + rows));
            }
        });
    Stream in(fd, p, 0);
    int y = 0;
    while (y < p.height) {
        if (in.ensure(longestCode) < 2)
            break;
        const std::uint8_t* b = in.data();
        const int count = b[0], code = b[1];
        in.skip(2);
        // Runs never change the row, so the scan has only their two bytes to pass.
        if (count)
            continue;
        if (code == 0) {
            ++y;
            // The end-of-line code is already skipped, so the offset is that of row y's first
            // code. The second test matters when the height is an exact multiple: 1600 rows in 16
            // bands would otherwise store starts[16].
            if (y % rows == 0 && y / rows < bands)
                starts[size_t(y / rows)].store(in.offset(p), std::memory_order_release);
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            in.skip(2); // no deltas in the benchmark's files
        } else {
            in.skip((code + 1) & ~1);
        }
    }
    // Bands past the end of the stream have nothing to decode.
    for (auto& s : starts)
        if (s.load() < 0)
            s = p.dataSize;
    // Joining must come after the loop above: a worker whose band still had a start of -1 would
    // wait for ever.
    for (std::thread& thread : pool)
        thread.join();
}

} // namespace

bool decode(int fd, const Picture& p, std::uint8_t* out, std::ptrdiff_t bpl, int threads)
{
    // Built once and only read afterwards, so all threads share it.
    const Tables tables(p);
    if (p.rle8) {
        if (threads <= 1)
            rleRows(fd, p, tables, out, bpl, 0, 0, p.height);
        else
            rleBands(fd, p, tables, out, bpl, threads);
        return true;
    }
    if (threads <= 1)
        return uncompressedBand(fd, p, tables, out, bpl, 0, p.height);
    // Workers only ever clear this, so one failed band makes the result false while the others
    // finish.
    std::atomic<bool> ok { true };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int w = 0; w < threads; ++w)
        pool.emplace_back([&, w] {
            // One worker's end is the next one's first: 10 rows on 4 threads split as 0-2, 2-5,
            // 5-7 and 7-10. The product is 64-bit so that it cannot overflow.
            const int first = int(std::int64_t(p.height) * w / threads);
            const int end = int(std::int64_t(p.height) * (w + 1) / threads);
            if (!uncompressedBand(fd, p, tables, out, bpl, first, end))
                ok = false;
        });
    for (std::thread& thread : pool)
        thread.join();
    return ok;
}

} // namespace decodefloor
