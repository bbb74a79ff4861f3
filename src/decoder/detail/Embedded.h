#pragma once

#include "decoder/detail/Header.h"

#include <QColorSpace>
#include <QImage>

// Pixels the decoder does not decode itself: embedded PNG and JPEG streams, and embedded ICC profiles.
namespace bmp::detail {

class Source;

// The embedded PNG or JPEG stream, read by Qt's reader for it.
Decoded decodeEmbedded(const Header& h, Source& source, qint64 pixelLimit);

// Converts image from the embedded profile's colour space to sRGB.
void applyProfile(const Header& h, QImage& image);

// The profile applied to single rows, as applyProfile does to a whole picture: a reduced picture then
// averages the colours a reduction of the full picture averages.
class RowProfile
{
public:
    explicit RowProfile(const Header& h);
    void apply(QRgb* row, int width) const;

private:
    QColorSpace space_;
    QImage::Format format_;
};

} // namespace bmp::detail
