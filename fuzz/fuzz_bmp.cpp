// libFuzzer target: any bytes through the full and the scaled decoder, with the usual and with a small
// read buffer, on one thread and split over several; all must give the same, and the full picture
// reduced must be the scaled one.
#include "decoder/BmpDecoder.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // A lower limit keeps every input's picture small enough to fuzz quickly; the checks are the same.
    bmp::Options whole;
    whole.pixelLimit = qint64(1) << 22;
    const bmp::Decoded full = bmp::decode(device, whole);
    if (full.ok() == full.image.isNull())
        __builtin_trap();
    const QSize bound(23, 17);
    bmp::Options reduced = whole;
    reduced.bound = bound;
    const bmp::Decoded scaled = bmp::decode(device, reduced);
    if (scaled.ok() != full.ok()
        || (scaled.ok() && (scaled.image.width() > 23 || scaled.image.height() > 17)))
        __builtin_trap();

    constexpr qint64 smallBuffer = 4096;
    bmp::Options small = whole;
    small.bufferBytes = smallBuffer;
    const bmp::Decoded read = bmp::decode(device, small);
    if (read.error != full.error || read.image != full.image)
        __builtin_trap();
    small.bound = bound;
    const bmp::Decoded readScaled = bmp::decode(device, small);
    if (readScaled.error != scaled.error || readScaled.image != scaled.image)
        __builtin_trap();

    bmp::Options split = whole;
    split.threads = 3;
    const bmp::Decoded parallel = bmp::decode(device, split);
    if (parallel.error != full.error || parallel.image != full.image)
        __builtin_trap();
    split.bufferBytes = smallBuffer;
    const bmp::Decoded parallelRead = bmp::decode(device, split);
    if (parallelRead.error != full.error || parallelRead.image != full.image)
        __builtin_trap();
    if (full.ok() && bmp::reduce(full.image, bound).image != scaled.image)
        __builtin_trap();
    return 0;
}
