// libFuzzer target: any bytes through the full and the scaled decoder.
#include "platform/picture/BmpDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A lower limit keeps every input's picture small enough to fuzz quickly; the checks are the same.
    constexpr qint64 pixelLimit = qint64(1) << 22;
    const bmp::Decoded full = bmp::decode(data, qint64(size), pixelLimit);
    if (full.ok() == full.image.isNull())
        __builtin_trap();
    const bmp::Decoded scaled = bmp::decodeScaled(data, qint64(size), QSize(23, 17), pixelLimit);
    if (scaled.ok() != full.ok()
        || (scaled.ok() && (scaled.image.width() > 23 || scaled.image.height() > 17)))
        __builtin_trap();
    return 0;
}
