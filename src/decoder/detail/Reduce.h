#pragma once

#include "decoder/detail/Header.h"

#include <QImage>
#include <QSize>

// Pictures reduced by a box filter: a decoded picture, or a file decoded straight to its reduction.
namespace bmp::detail {

class Source;

// A whole picture, in any format, reduced to dstW x dstH (RGB32, or ARGB32 with alpha), bands of output
// rows on several threads.
QImage reduceImage(const QImage& image, int dstW, int dstH, int requestedThreads);

// The file's picture reduced to bound, as reduce() reduces the whole picture.
Decoded decodeReduced(const Header& h, Source& source, const QSize& bound, const Options& options);

} // namespace bmp::detail
