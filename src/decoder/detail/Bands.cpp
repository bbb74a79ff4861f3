#include "decoder/detail/Bands.h"

#include "decoder/BandPipeline.h"
#include "decoder/detail/Embedded.h"
#include "decoder/detail/RowConverter.h"
#include "decoder/detail/RunLength.h"
#include "decoder/detail/Source.h"

#include <atomic>

namespace bmp::detail {
namespace {

// Rows are handed out in bands of about this many bytes of the picture, two per thread, taken by
// whichever thread is free, so that one the machine is slow to run holds up only a band. Smaller bands
// (1 MiB, eight a thread) measured slower on a quiet machine and with a busy loop a core alike.
constexpr qint64 bandBytes = qint64(4) << 20;
constexpr int bandsPerThread = 2;
// Uncompressed rows of a file are read by each thread in pieces of about this many bytes.
constexpr qint64 pieceBytes = qint64(256) << 10;
// Uncompressed rows wider than this are read and converted on one thread, through the source's buffer.
constexpr qint64 widestBandRow = qint64(4) << 20;
// A thread keeps its buffer for pieces up to this size from one decode to the next.
constexpr size_t keptPieceBytes = size_t(1) << 20;

// The buffer a thread reads its pieces into, of `bytes`: its own, kept from one band and one decode to
// the next, or, for a piece too large to keep, `once`. Made anew for each decode, every thread's buffer
// would be mapped and unmapped by the allocator; unmapping interrupts every core the process runs on,
// and a first decode on every core took twice as long as the next.
std::vector<uchar>& pieceBuffer(size_t bytes, std::vector<uchar>& once)
{
    static thread_local std::vector<uchar> kept;
    std::vector<uchar>& buffer = bytes <= keptPieceBytes ? kept : once;
    buffer.resize(bytes);
    return buffer;
}

// Run-length rows into the picture, bottom-up: for one band, as a three-byte picture's rows are made in
// scratch of the band's own. The writer is shared by the bands: made once, on the calling thread.
class ImageRows : public RowTarget
{
public:
    ImageRows(const RowWriter& writer, int height)
        : writer_(writer)
        , scratch_(writer_.scratch())
        , height_(height)
    {
    }
    QRgb* begin(int storedRow) override { return writer_.begin(height_ - 1 - storedRow, scratch_); }
    void end(int storedRow, QRgb* row) override { writer_.end(height_ - 1 - storedRow, row); }

private:
    const RowWriter& writer_;
    std::vector<QRgb> scratch_;
    int height_;
};

} // namespace

int rowsPerBand(qint64 height, qint64 rowBytes, int threads)
{
    const qint64 byBytes = bandBytes / std::max<qint64>(1, rowBytes);
    const qint64 byThreads = (height + threads * bandsPerThread - 1) / (threads * bandsPerThread);
    return int(std::max<qint64>(1, std::min(byBytes, byThreads)));
}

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
    const RowProfile profile(h);
    const RowWriter writer(h, image, converter, profile);
    const int width = int(h.width);
    auto pictureRow = [&](qint64 stored) { return h.topDown ? stored : h.height - 1 - stored; };
    const int threads = h.stride > widestBandRow
        ? 1
        : threadsFor(options.threads, h.width * h.height, parallelPixels, int(h.height));
    if (threads == 1) {
        // Rows in the order the file holds them, so the file is read once, forward.
        for (qint64 r = 0; r < h.height && !cancelled(options); ++r) {
            const qint64 y = pictureRow(r);
            if (!readRow(h, source, r, source.capacity(),
                    [&](const uchar* s, int x, int n) { writer.put(s, y, x, n); }))
                return false;
        }
        return true;
    }
    const int rows = rowsPerBand(h.height, qint64(image.bytesPerLine()), threads);
    const int bands = int((h.height + rows - 1) / rows);
    const bool forced = options.threads > 0;
    // A band is read a piece at a time into a buffer of its thread's own, small enough to stay in its
    // cache while the piece is converted.
    SharedDevice shared;
    source.share(shared);
    const qint64 pieceRows = std::max<qint64>(1, pieceBytes / h.stride);
    std::atomic<bool> complete { true };
    const qint64 rowBytes = (h.width * h.bpp + 7) / 8;
    BandPipeline pipeline(bands, bands, threads, forced, [&](int band) {
        const Band b = bandRows(band, rows, h.height);
        std::vector<uchar> once;
        std::vector<uchar>& buffer
            = pieceBuffer(size_t(std::min<qint64>(pieceRows, b.count) * h.stride), once);
        for (qint64 r = b.first; r < b.first + b.count && complete && !cancelled(options); r += pieceRows) {
            const qint64 n = std::min(pieceRows, b.first + b.count - r);
            // The last row's padding may be missing.
            const qint64 needed = (n - 1) * h.stride + rowBytes;
            if (source.readInto(h.dataOffset + r * h.stride, buffer.data(), n * h.stride) < needed) {
                complete = false;
                return;
            }
            for (qint64 i = 0; i < n; ++i)
                writer.put(buffer.data() + i * h.stride, pictureRow(r + i), 0, width);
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
    const RowConverter converter(h);
    const RowProfile profile(h);
    const RowWriter writer(h, image, converter, profile);
    const int threads = threadsFor(options.threads, h.width * h.height, parallelPixels, height);
    if (threads == 1) {
        ImageRows target(writer, height);
        RunWriter out(target, width, 0, height, options.cancel);
        decodeRunLength(h, source, RunState {}, out);
        return;
    }
    const int rows = rowsPerBand(height, qint64(image.bytesPerLine()), threads);
    const int bands = (height + rows - 1) / rows;
    std::vector<RunState> starts(static_cast<size_t>(bands));
    SharedDevice shared;
    source.share(shared);
    // Each band reads the stream through a source of its own, which starts with the stream's bytes this
    // one has read already.
    const qint64 bufferBytes = std::min<qint64>(source.capacity(), qint64(64) << 10);
    const Source::Held held = source.held(h.dataOffset, bufferBytes);
    BandPipeline pipeline(bands, 0, threads, options.threads > 0, [&](int band) {
        const Band b = bandRows(band, rows, height);
        ImageRows target(writer, height);
        RunWriter out(target, width, int(b.first), int(b.first) + b.count, options.cancel);
        if (starts[size_t(band)].y >= b.first + b.count) {
            out.finish(); // the stream ended before the band
            return;
        }
        Source own = source.sibling(bufferBytes, held);
        decodeRunLength(h, own, starts[size_t(band)], out);
    });
    RunScanner scanner(width, height, rows, starts, pipeline, options.cancel);
    decodeRunLength(h, source, RunState {}, scanner);
    pipeline.finish();
}

// Rows of the corner in the order the file holds them, read forward in whole buffers of rows (a row
// wider than the buffer only as far as the corner reaches).
Decoded decodeCorner(const Header& h, Source& source, const QSize& size, const Options& options)
{
    const int width = int(std::clamp<qint64>(size.width(), 1, h.width));
    const int height = int(std::clamp<qint64>(size.height(), 1, h.height));
    QImage image = allocate(h, width, height);
    if (image.isNull())
        return { {}, noMemory() };
    const RowConverter converter(h);
    const RowProfile profile(h);
    const RowWriter writer(h, image, converter, profile);
    const qint64 bytes = (qint64(width) * h.bpp + 7) / 8;
    const qint64 pieceRows = std::max<qint64>(1, source.capacity() / h.stride);
    const qint64 rowRead = pieceRows > 1 ? h.stride : bytes;
    std::vector<uchar> piece(static_cast<size_t>(pieceRows > 1 ? pieceRows * h.stride : bytes));
    // Bottom-up, the corner's rows are the file's last.
    const qint64 firstStored = h.topDown ? 0 : h.height - height;
    const qint64 endStored = firstStored + height;
    for (qint64 r = firstStored; r < endStored; r += pieceRows) {
        if (cancelled(options))
            return cancelledDecode();
        const qint64 n = std::min(pieceRows, endStored - r);
        // The last row's padding may be missing.
        if (source.readInto(h.dataOffset + r * h.stride, piece.data(), (n - 1) * rowRead + rowRead)
            < (n - 1) * rowRead + bytes)
            return { {}, truncatedWhileRead() };
        for (qint64 i = 0; i < n; ++i)
            writer.put(piece.data() + i * rowRead, h.topDown ? r + i : h.height - 1 - (r + i), 0, width);
    }
    return { image, {} };
}

Decoded decodeFull(const Header& h, Source& source, const Options& options)
{
    if (h.embedded())
        return decodeEmbedded(h, source, options.pixelLimit);
    QImage image = allocate(h, h.width, h.height);
    if (image.isNull())
        return { {}, noMemory() };
    if (h.uncompressed()) {
        if (!decodeRows(h, source, image, options))
            return { {}, truncatedWhileRead() };
    } else {
        decodeRunLengthRows(h, source, image, options);
    }
    return { image, {} };
}

} // namespace bmp::detail
