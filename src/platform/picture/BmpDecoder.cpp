/*
 * Turns BMP data into a 32-bit image or an error text with QImageReader; both file functions end
 * up in decode.
 */
#include "platform/picture/BmpDecoder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>

// Stand-in on Qt's reader until our own decoder is in.
namespace bmp {

Decoded decode(const QByteArray& file)
{
    // QBuffer works on the array it is pointed at, so this copy must outlive the reader.
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        return { {}, reader.errorString() };
    return { image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32), {} };
}

Decoded decodeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { {}, file.errorString() };
    return decode(file.readAll());
}

Decoded decodeFileScaled(const QString& path, const QSize& bound)
{
    Decoded full = decodeFile(path);
    if (!full.ok())
        return full;
    // Width and height are capped separately, so proportions can change: 4000x100 within 1000x1000
    // becomes 1000x100.
    const QSize target(std::min(full.image.width(), bound.width()), std::min(full.image.height(), bound.height()));
    if (target != full.image.size())
        full.image = full.image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return full;
}

} // namespace bmp
