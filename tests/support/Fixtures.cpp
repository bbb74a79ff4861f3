#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace fixtures {
namespace {

void put16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray bmp24(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int h = rgb.height();
    const int stride = ((w * 3) + 3) & ~3;
    QByteArray out;
    out.append("BM", 2);
    put32(out, quint32(54 + stride * h));
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h));
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, quint32(stride * h));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            row[3 * x] = char(qBlue(line[x]));
            row[3 * x + 1] = char(qGreen(line[x]));
            row[3 * x + 2] = char(qRed(line[x]));
        }
        out.append(row);
    }
    return out;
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
