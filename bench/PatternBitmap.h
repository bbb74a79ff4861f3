#pragma once

#include "bmpwrite/BmpWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace bench {

struct Rgb
{
    int red, green, blue;
};

// A 24-bit bottom-up bitmap of gradients and stripes with a block of centre's colour in the middle,
// where a stretched picture of it shows that colour whatever the scaling. Written a row at a time, so
// that a huge one costs no memory. False when it cannot be written.
inline bool writePatternBitmap(const QString& path, int width, int height, Rgb centre)
{
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bmpwrite::rgb24Header(width, height)) < 0)
        return false;
    QByteArray row(stride, '\0');
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            char* p = row.data() + qint64(x) * 3;
            const bool inCentre
                = std::abs(x - width / 2) < width / 5 && std::abs(y - height / 2) < height / 5;
            p[0] = char(inCentre ? centre.blue : ((x / 40 + y / 30) & 1 ? 200 : 40));
            p[1] = char(inCentre ? centre.green : qint64(y) * 255 / height);
            p[2] = char(inCentre ? centre.red : qint64(x) * 255 / width);
        }
        if (file.write(row) != stride)
            return false;
    }
    return true;
}

} // namespace bench
