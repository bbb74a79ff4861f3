/*
 * Passes a path to the BMP decoder, for the picture itself or one scaled to a bound, and moves
 * image and error into a PictureLoad.
 */
#include "platform/Picture.h"

#include "decoder/BmpDecoder.h"

namespace platform {

PictureLoad loadPicture(const QString& path)
{
    // An empty path gives a default result without calling the decoder.
    if (path.isEmpty())
        return {};
    bmp::Decoded decoded = bmp::decodeFile(path);
    return { std::move(decoded.image), std::move(decoded.error) };
}

PictureLoad loadPictureScaled(const QString& path, const QSize& bound)
{
    if (path.isEmpty())
        return {};
    bmp::Decoded decoded = bmp::decodeFileScaled(path, bound);
    return { std::move(decoded.image), std::move(decoded.error) };
}

} // namespace platform
