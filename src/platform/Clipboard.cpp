#include "platform/Platform.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>

namespace platform {
namespace {

constexpr QLatin1StringView PngType("image/png");
constexpr QLatin1StringView BmpType("image/bmp");
// Qt's own type for an image, which it turns into each system's picture format (a DIB on Windows).
constexpr QLatin1StringView QtImageType("application/x-qt-image");

// A picture on the clipboard, encoded only when a program pastes it: a large photo would otherwise
// cost a PNG and a BMP encoding on every copy.
class PictureMimeData : public QMimeData
{
public:
    explicit PictureMimeData(const QImage& picture)
        : picture_(picture)
    {
    }

    QStringList formats() const override { return { PngType, BmpType, QtImageType }; }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        if (type == QtImageType)
            return picture_;
        if (type != PngType && type != BmpType)
            return QMimeData::retrieveData(type, preferred);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, type == PngType ? QByteArrayLiteral("png") : QByteArrayLiteral("bmp"));
        if (!writer.write(picture_))
            return {};
        return bytes;
    }

private:
    QImage picture_;
};

} // namespace

void Platform::copyPicture(const QImage& picture)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(new PictureMimeData(picture));
}

} // namespace platform
