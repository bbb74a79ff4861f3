#include "decoder/BmpDecoder.h"

#include "decoder/detail/Bands.h"
#include "decoder/detail/Header.h"
#include "decoder/detail/Reduce.h"
#include "decoder/detail/Source.h"

#include <QFile>
#include <QIODevice>
#include <QLoggingCategory>
#include <algorithm>
#ifdef __linux__
#include <cstdlib>
#include <sys/mman.h>
#endif

namespace bmp {
namespace {

using detail::Header;
using detail::Source;

Q_LOGGING_CATEGORY(decoderLog, "pikomiru.decoder", QtInfoMsg)

QString readableError()
{
    return QStringLiteral("not a readable file");
}

bool readable(const QIODevice& device)
{
    return device.isOpen() && device.isReadable() && !device.isSequential();
}

// A cancelled decode was refused nothing.
bool wasCancelled(const Decoded& result)
{
    return result.cancelled;
}
bool wasCancelled(const Probed&)
{
    return false;
}

// The user is told only that the file is not a bitmap; why is kept here for whoever looks.
template <typename Result> Result logged(const QIODevice& device, Result result)
{
    if (!result.ok() && !wasCancelled(result)) {
        // The opener names the object with the path as it was given (a file opened from a descriptor
        // has no name of its own, and Qt keeps a Windows path with forward slashes).
        const auto* file = qobject_cast<const QFile*>(&device);
        QString name = device.objectName();
        if (name.isEmpty() && file)
            name = file->fileName();
        if (name.isEmpty())
            name = QStringLiteral("a device");
        qCDebug(decoderLog).noquote() << "refused" << name << "-" << result.error;
    }
    return result;
}

Decoded decodeReadable(QIODevice& device, const Options& options)
{
    if (!readable(device))
        return { {}, readableError() };
    Source source(device, options.bufferBytes);
    Header h;
    const QString error = detail::parse(source, options.pixelLimit, h);
    if (!error.isEmpty())
        return { {}, error };
    if (options.corner && !options.bound && (!h.uncompressed() || h.embedded()))
        return { {}, QStringLiteral("no corner of a compressed picture") };
    Decoded decoded = options.bound ? detail::decodeReduced(h, source, *options.bound, options)
        : options.corner            ? detail::decodeCorner(h, source, *options.corner, options)
                                    : detail::decodeFull(h, source, options);
    // Rows or bands left out when the flag was seen: whatever came of them is not the picture.
    return detail::cancelled(options) ? detail::cancelledDecode() : decoded;
}

Probed probeReadable(QIODevice& device, qint64 pixelLimit)
{
    if (!readable(device))
        return { {}, readableError(), false };
    Source source(device, Source::minimumBuffer);
    Header h;
    if (QString error = detail::parse(source, pixelLimit, h); !error.isEmpty())
        return { {}, error, false };
    return { QSize(int(h.width), int(h.height)), {}, h.uncompressed() && !h.embedded() };
}

} // namespace

QImage allocatePicture(int width, int height, QImage::Format format)
{
#ifdef __linux__
    // Large pictures in huge pages: first-touch page faults otherwise cost as much as the decoding (64 Mpx
    // at three bytes: five times the decode's time on small pages). Asked for even where the kernel may
    // compact memory to find them: that stall is rare, the cost of small pages is every time; faulting
    // the pages in up front (MADV_POPULATE_WRITE, MAP_POPULATE or touching) only moves the same faults
    // onto one thread, which is slower still when the rows are decoded on several.
    constexpr size_t hugePage = size_t(2) << 20;
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows start on 4 bytes, as QImage's own.
    const size_t bytesPerLine = (size_t(width) * size_t(depth) / 8 + 3) / 4 * 4;
    const size_t bytes = bytesPerLine * size_t(height);
    if (bytes >= 4 * hugePage) {
        void* memory = nullptr;
        const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        if (posix_memalign(&memory, hugePage, rounded) != 0)
            return {};
        madvise(memory, rounded, MADV_HUGEPAGE);
        return QImage(
            static_cast<uchar*>(memory), width, height, qsizetype(bytesPerLine), format,
            // The picture owns the buffer and frees it with its last copy.
            [](void* p) { std::free(p); }, memory);
    }
#endif
    return QImage(width, height, format);
}

Decoded decode(QIODevice& device, const Options& options)
{
    return logged(device, decodeReadable(device, options));
}

Decoded reduce(const QImage& picture, const QSize& bound, int threads)
{
    if (picture.isNull())
        return { {}, QStringLiteral("no picture to reduce") };
    const int w = std::min(picture.width(), std::max(1, bound.width()));
    const int h = std::min(picture.height(), std::max(1, bound.height()));
    if (w == picture.width() && h == picture.height()) {
        const bool alpha = picture.hasAlphaChannel();
        if (picture.format() == pictureFormat(alpha) || picture.format() == reducedFormat(alpha))
            return { picture, {} };
        QImage same = picture.convertToFormat(pictureFormat(alpha));
        if (same.isNull())
            return { {}, detail::noMemory() };
        return { same, {} };
    }
    // Rows in any format: those the reduction samples are converted one at a time.
    QImage out = detail::reduceImage(picture, w, h, threads);
    if (out.isNull())
        return { {}, detail::noMemory() };
    return { out, {} };
}

Probed probe(QIODevice& device, qint64 pixelLimit)
{
    return logged(device, probeReadable(device, pixelLimit));
}

} // namespace bmp
