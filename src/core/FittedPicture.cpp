#include "core/FittedPicture.h"

#include "decoder/BmpDecoder.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>

namespace pictures {

QSize fittedSize(const QSize& size, int side)
{
    if (size.isEmpty() || side < 1 || std::max(size.width(), size.height()) <= side)
        return size;
    const double scale = double(side) / std::max(size.width(), size.height());
    const auto scaled = [&](int length) { return std::clamp(int(std::lround(length * scale)), 1, side); };
    return { scaled(size.width()), scaled(size.height()) };
}

PictureLoad loadFitted(const QString& path, int side)
{
    // The header gives the size to fit; the same open file is then decoded, so the picture is the
    // one whose size was read.
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file)
        return { {}, opened.error, path, {} };
    const FileIdentity before = identityOf(*opened.file);
    const bmp::Probed probed = bmp::probe(*opened.file);
    if (!probed.ok())
        return { {}, probed.error, path, before };
    bmp::Options options;
    options.bound = fittedSize(probed.size, side);
    bmp::Decoded decoded = bmp::decode(*opened.file, options);
    return { std::move(decoded.image), std::move(decoded.error), path,
        before == identityOf(*opened.file) ? before : FileIdentity {} };
}

} // namespace pictures
