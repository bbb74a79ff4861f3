#include "decoder/detail/Embedded.h"

#include "decoder/detail/Source.h"

#include <QIODevice>
#include <QImageReader>
#include <cstring>

namespace bmp::detail {
namespace {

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
            // The base class moves pos() only after this call returns, so done is added to it.
            // With 100 bytes of the stream left, a request for 512 gives n = 100 at most, and the
            // next test ends the loop.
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

// The colour space of the embedded profile, or none when the pixels are sRGB already.
QColorSpace profileSpace(const Header& h)
{
    if (h.iccProfile.isEmpty())
        return {};
    QColorSpace space = QColorSpace::fromIccProfile(h.iccProfile);
    if (!space.isValid() || space == QColorSpace(QColorSpace::SRgb))
        return {};
    return space;
}

} // namespace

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
    // Qt's limit is one for the whole process: set once, not by each decode, which may run at once.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(maxPixels * 4 / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(limited);
    QImage image = reader.read();
    if (image.isNull())
        return { {},
            QStringLiteral("embedded %1 unreadable: %2").arg(QLatin1String(format), reader.errorString()) };
    const bool alpha = image.hasAlphaChannel();
    // Shrinking conversions are made in place.
    if (const QColorSpace space = profileSpace(h); space.isValid()) {
        image.convertTo(reducedFormat(alpha));
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image.convertTo(pictureFormat(alpha));
    if (image.isNull())
        return { {}, noMemory() };
    return { image, {} };
}

RowProfile::RowProfile(const Header& h)
    : space_(profileSpace(h))
    , format_(reducedFormat(h.hasAlpha))
{
}

void RowProfile::apply(QRgb* row, int width) const
{
    if (!space_.isValid())
        return;
    QImage line(reinterpret_cast<uchar*>(row), width, 1, qsizetype(width) * 4, format_);
    line.setColorSpace(space_);
    line.convertToColorSpace(QColorSpace::SRgb);
    // The image wraps the caller's row. If the conversion moved to a buffer of its own, the result
    // must be copied back.
    if (line.constBits() != reinterpret_cast<const uchar*>(row))
        std::memcpy(row, line.constBits(), size_t(width) * 4);
}

} // namespace bmp::detail
