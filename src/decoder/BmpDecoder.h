#pragma once

#include "base/CancelToken.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class QIODevice;

// Decoder for BMP files: Windows and OS/2 headers (12, 16, 40, 52, 56, 64, 108 and 124 bytes), 1, 2, 4, 8,
// 16, 24, 32 and 64 bits per pixel, RLE4, RLE8, OS/2 RLE24 and Huffman 1D, bitfields and alpha bitfields of
// any width, embedded PNG and JPEG (handed to Qt's readers), embedded ICC profiles (converted to sRGB).
//
// The result is RGB888, three bytes a pixel, or ARGB32 (not premultiplied) when the file carries alpha. A
// picture reduced to a bound is RGB32 (or ARGB32): it is shown scaled, which Qt does fastest from 32 bits;
// one that fits the bound is the whole picture, as it is.
//
// Defined values, never uninitialised memory:
// - pixels that an RLE or Huffman stream skips (delta codes, early end of line or of picture) and pixels
//   past the end of a compressed stream that the file cuts short are opaque black (0xff000000);
// - palette indices beyond the palette the file holds are opaque black as well.
//
// Refused, with a short reason, before any allocation: headers that cannot describe a picture, more than
// maxPixels pixels, and uncompressed pictures whose rows do not fit in the file (a short last row
// padding is tolerated). Time is linear in the file and picture size; memory is the picture plus at most
// one 32-bit row of scratch and the read buffer (and a fixed 256 KiB colour table for 16-bit pixels); a
// decode on several threads adds a read buffer of at most 256 KiB and a row of scratch for each. A 24-bit
// file without a colour profile goes into the picture with no row between.
//
// Files are read with plain reads through bounded buffers, never mapped: a file that another program
// truncates while it is decoded (a download, a save in progress) reads short. Where it then ends inside
// uncompressed pixels, the file is refused as truncated; inside a compressed stream, the pixels not read
// are opaque black, as for a file that was short from the start.
//
// A decode reduced to a bound reads only the rows it samples, but in the order the file holds them and
// in whole buffers, reading through the rows between; it seeks only over a gap of a whole buffer or
// more. A disk reads ahead what is read in order, where a seek and a short read for each row would wait
// on it every time.
//
// A large picture's rows are split over the cores in bands. The thread that takes an uncompressed band
// reads and converts it. A run-length stream is first followed on the calling thread, without writing
// pixels, to find where each band begins; each band is then decoded on its own. The threads come from
// the helpers' storage pool (base/StoragePool.h), only when free, so that decodes at once do not
// oversubscribe the cores; the program's exit never waits for them. The result does not depend on the
// number of threads.
//
// All entry points are reentrant: they share no mutable state, so worker threads may call them at once.
namespace bmp {

struct Decoded
{
    QImage image; // pictureFormat() or, reduced, reducedFormat(); null on failure
    QString error; // short reason when the file is refused; empty on success
    // Stopped by Options::cancel before it was done: nothing of it is the file's picture.
    bool cancelled = false;
    bool ok() const { return error.isEmpty(); }
};

// Largest picture accepted: 2^29 pixels (2 GiB decoded), e.g. 23170 x 23170.
constexpr qint64 maxPixels = qint64(1) << 29;

// The format of a whole picture, and of one reduced to a bound.
constexpr QImage::Format pictureFormat(bool alpha)
{
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888;
}
constexpr QImage::Format reducedFormat(bool alpha)
{
    return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

// An uninitialised picture as the decoder allocates it; null when out of memory.
QImage allocatePicture(int width, int height, QImage::Format format);

// Bytes of the read buffer.
constexpr qint64 readBufferBytes = qint64(512) << 10;

struct Options
{
    // Lowers the largest picture accepted (never above maxPixels).
    qint64 pixelLimit = maxPixels;
    // Smaller only to exercise the read buffer (at least 4 KiB is used).
    qint64 bufferBytes = readBufferBytes;
    // 0: one thread per core for a large picture, one for a small one; n > 0: up to n whatever the size,
    // the pool's threads queued when busy (to compare thread counts).
    int threads = 0;
    // Set: the picture decoded straight to one reduced, in each direction on its own, to no more than
    // bound (never enlarged): stretched to any size within bound it looks as the full picture would.
    // Uncompressed files are then read only at the rows the reduced picture samples.
    std::optional<QSize> bound;
    // Set with bound: an uncompressed picture's sampled rows are read by bands on several threads, as a
    // full decode reads them, rather than forward on one (which suits thumbnails read side by side and a
    // disk that reads ahead): for a picture wanted on screen at once.
    bool readInBands = false;
    // Set, without bound: only the picture's top-left corner of this size (within the picture), what a
    // window showing the picture at its own size shows, each row read only as far as the corner. Only
    // for pictures whose rows the file holds uncompressed (Probed::rowsInPlace); others are refused.
    std::optional<QSize> corner;
    // Read between rows and bands: once cancelled, the decode stops there and is cancelled.
    workers::CancelToken cancel = workers::CancelToken::none();
};

// The picture of a random-access device open for reading (unbuffered spares a copy), read from offset 0
// to the size it has when the decode starts. A refusal's reason is also logged, at debug level, to the
// category pikomiru.decoder.
Decoded decode(QIODevice& device, const Options& options = {});

// A decoded picture reduced as a decode to bound reduces the file: the same pixels, so a picture decoded once
// can feed both a full-size and a fitted view. threads as in Options. A picture that fits the bound is
// given back as it is (converted only from a format the decoder never makes); no full-size copy of it
// is made in any case.
Decoded reduce(const QImage& picture, const QSize& bound, int threads = 0);

// What a device's header says, its pixels not read: the picture's size, or the reason decode would give
// for refusing it. A file the probe accepts still fails to decode if it changes meanwhile, if memory runs
// out, or if an embedded PNG or JPEG is unreadable.
struct Probed
{
    QSize size; // as the header gives it
    QString error; // empty when decode would go on
    // The rows are stored uncompressed, each at its own place: a corner can be decoded on its own.
    bool rowsInPlace = false;
    bool ok() const { return error.isEmpty(); }
};
Probed probe(QIODevice& device, qint64 pixelLimit = maxPixels);

} // namespace bmp
