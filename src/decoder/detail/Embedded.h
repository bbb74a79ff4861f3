#pragma once

#include "decoder/detail/Header.h"

#include <QColorSpace>
#include <QImage>

// Pixels the decoder does not decode itself: embedded PNG and JPEG streams, and embedded ICC profiles.
namespace bmp::detail {

class Source;

// The embedded PNG or JPEG stream, read by Qt's reader for it, in the file's colour profile converted to
// sRGB.
Decoded decodeEmbedded(const Header& h, Source& source, qint64 pixelLimit);

// The file's colour profile applied to single rows, converting them to sRGB: a picture is converted a row
// at a time as it is decoded, and a reduced picture then averages the colours a reduction of the full
// picture averages.
class RowProfile
{
public:
    explicit RowProfile(const Header& h);
    // Whether apply() leaves every row as it is.
    bool none() const { return !space_.isValid(); }
    void apply(QRgb* row, int width) const;

private:
    QColorSpace space_;
    QImage::Format format_;
};

} // namespace bmp::detail
