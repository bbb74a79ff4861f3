#include "core/PictureLoader.h"

#include "decoder/BmpDecoder.h"
#include "platform/Files.h"

namespace pictures {

PictureLoad loadPicture(const QString& path)
{
    if (path.isEmpty())
        return {};
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file)
        return { {}, opened.error };
    bmp::Decoded decoded = bmp::decode(*opened.file);
    return { std::move(decoded.image), std::move(decoded.error) };
}

PictureLoad loadPictureScaled(const QString& path, const QSize& bound)
{
    if (path.isEmpty())
        return {};
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file)
        return { {}, opened.error };
    bmp::Decoded decoded = bmp::decodeScaled(*opened.file, bound);
    return { std::move(decoded.image), std::move(decoded.error) };
}

} // namespace pictures
