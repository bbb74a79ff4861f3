#include "decoder/BmpDecoder.h"

#include "decoder/detail/Bands.h"
#include "decoder/detail/Header.h"
#include "decoder/detail/Reduce.h"
#include "decoder/detail/Source.h"

#include <QFile>
#include <QIODevice>
#include <algorithm>
#ifdef __linux__
#include <cstdlib>
#include <sys/mman.h>
#endif

namespace bmp {
namespace {

using detail::Header;
using detail::Source;

Decoded decodeSource(Source& source, const Options& options, const QSize* bound)
{
    Header h;
    const QString error = detail::parse(source, options.pixelLimit, h);
    if (!error.isEmpty())
        return { {}, error };
    return bound ? detail::decodeReduced(h, source, *bound, options) : detail::decodeFull(h, source, options);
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
    QImage out = detail::reduceImage(source, w, h, threads);
    if (out.isNull())
        return { {}, detail::noMemory() };
    return { out, {} };
}

Probed probe(QIODevice& device, qint64 pixelLimit)
{
    if (!device.isOpen() || !device.isReadable() || device.isSequential())
        return { {}, QStringLiteral("not a readable file") };
    Source source(device, Source::minimumBuffer);
    Header h;
    if (QString error = detail::parse(source, pixelLimit, h); !error.isEmpty())
        return { {}, error };
    return { QSize(int(h.width), int(h.height)), {} };
}

} // namespace bmp
