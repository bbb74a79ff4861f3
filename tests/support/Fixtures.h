#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Small files the tests make for themselves.
namespace fixtures {

// An uncompressed 24-bit bottom-up BMP of the picture.
QByteArray bmp24(const QImage& picture);
// A picture of one colour, or with a distinct colour in each quadrant when quadrants is set.
QImage picture(const QSize& size, const QColor& colour, bool quadrants = false);
// Writes bytes to path (folders made as needed); returns path.
QString writeFile(const QString& path, const QByteArray& bytes);
QString writeBitmap(const QString& path, const QSize& size, const QColor& colour);

} // namespace fixtures
