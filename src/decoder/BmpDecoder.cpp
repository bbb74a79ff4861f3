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
        const auto* file = qobject_cast<const QFile*>(&device);
        qCDebug(decoderLog).noquote()
            << "refused" << (file ? file->fileName() : QStringLiteral("a device")) << "-" << result.error;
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
    Decoded decoded = options.bound ? detail::decodeReduced(h, source, *options.bound, options)
                                    : detail::decodeFull(h, source, options);
    // Rows or bands left out when the flag was seen: whatever came of them is not the picture.
    return detail::cancelled(options) ? detail::cancelledDecode() : decoded;
}

Probed probeReadable(QIODevice& device, qint64 pixelLimit)
{
    if (!readable(device))
        return { {}, readableError() };
    Source source(device, Source::minimumBuffer);
    Header h;
    if (QString error = detail::parse(source, pixelLimit, h); !error.isEmpty())
        return { {}, error };
    return { QSize(int(h.width), int(h.height)), {} };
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
    const bool alpha = picture.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage source = picture.format() == format ? picture : picture.convertToFormat(format);
    if (w == source.width() && h == source.height())
        return { source, {} };
    QImage out = detail::reduceImage(source, w, h, threads);
    if (out.isNull())
        return { {}, detail::noMemory() };
    return { out, {} };
}

Probed probe(QIODevice& device, qint64 pixelLimit)
{
    return logged(device, probeReadable(device, pixelLimit));
}

} // namespace bmp
