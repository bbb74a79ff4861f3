#include "support/Fixtures.h"

#include "bmpwrite/BmpWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fixtures {

QByteArray bmp24(const QImage& picture)
{
    return bmpwrite::rgb24(picture);
}

QImage picture(const QSize& size, const QColor& colour, bool quadrants)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (quadrants) {
        const int hw = size.width() / 2;
        const int hh = size.height() / 2;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                if (x >= hw && y < hh)
                    image.setPixel(x, y, qRgb(255, 0, 0));
                else if (x < hw && y >= hh)
                    image.setPixel(x, y, qRgb(0, 255, 0));
                else if (x >= hw && y >= hh)
                    image.setPixel(x, y, qRgb(0, 0, 255));
            }
    }
    return image;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QString sharedTestData()
{
    const QString folder = qEnvironmentVariableIsSet("PIKOMIRU_TESTDATA")
        ? qEnvironmentVariable("PIKOMIRU_TESTDATA")
        : QStringLiteral(PIKOMIRU_TESTDATA);
    return QFileInfo::exists(folder + QStringLiteral("/bmpsuite/refmap.tsv")) ? folder : QString();
}

QString writeBitmap(const QString& path, const QSize& size, const QColor& colour)
{
    return writeFile(path, bmp24(picture(size, colour)));
}

} // namespace fixtures
