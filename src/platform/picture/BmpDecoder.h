#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Decoder for BMP files.
namespace bmp {

struct Decoded {
    QImage image;  // RGB32, or ARGB32 when the picture has alpha; null on failure
    QString error; // short reason when the file is refused; empty on success
    bool ok() const { return error.isEmpty(); }
};

Decoded decode(const QByteArray& file);
Decoded decodeFile(const QString& path);

// Decodes straight to a picture reduced, in each direction on its own, to no more than bound
// (never enlarged): stretched to any size within bound it looks as the full picture would.
Decoded decodeFileScaled(const QString& path, const QSize& bound);

} // namespace bmp
