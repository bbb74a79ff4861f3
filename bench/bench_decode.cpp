// Decoding speed: our decoder against Qt's QImageReader (allocation limit lifted) and against the floor
// (reading the file once with plain reads plus writing the decoded picture once), on 8000 x 6000 pictures of
// each kind; then thumbnails (256 x 192) decoded straight against a full decode plus QImage::scaled. Prints
// only.
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int width = 8000;
constexpr int height = 6000;
constexpr int runs = 7;

using bmpwrite::put16;
using bmpwrite::put32;

// A picture with smooth areas and edges, as a photograph or a drawing has; deterministic.
quint32 sample(int x, int y)
{
    const quint32 r = quint32((x * 255) / width);
    const quint32 g = quint32((y * 255) / height);
    const quint32 b = quint32(((x / 40 + y / 30) & 1) ? 200 : 40);
    return (r << 16) | (g << 8) | b;
}

int paletteIndex(int x, int y, int colours)
{
    return ((x / 9) + (y / 7) * 3) % colours;
}

QByteArray header(int bpp, quint32 compression, int colours, int extra, qint64 pixelBytes)
{
    const int offset = 14 + 40 + extra + colours * 4;
    QByteArray out;
    out.append("BM", 2);
    put32(out, quint32(offset + pixelBytes));
    put32(out, 0);
    put32(out, quint32(offset));
    put32(out, 40);
    put32(out, width);
    put32(out, height);
    put16(out, 1);
    put16(out, quint16(bpp));
    put32(out, compression);
    put32(out, quint32(pixelBytes));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, quint32(colours));
    put32(out, 0);
    return out;
}

void appendPalette(QByteArray& out, int colours)
{
    for (int i = 0; i < colours; ++i)
        put32(out,
            sample(i * width / std::max(1, colours - 1), (i * 37 % colours) * height / colours) & 0xffffff);
}

QByteArray uncompressed(int bpp)
{
    const int colours = bpp <= 8 ? 1 << bpp : 0;
    const bool bitfields = bpp == 16;
    const qint64 stride = (qint64(width) * bpp + 31) / 32 * 4;
    QByteArray out = header(bpp, bitfields ? 3 : 0, colours, bitfields ? 12 : 0, stride * height);
    if (bitfields) {
        put32(out, 0xf800);
        put32(out, 0x07e0);
        put32(out, 0x001f);
    }
    appendPalette(out, colours);
    const qsizetype start = out.size();
    out.resize(start + stride * height);
    auto* data = reinterpret_cast<uchar*>(out.data() + start);
    for (int row = 0; row < height; ++row) {
        uchar* p = data + row * stride;
        std::fill(p, p + stride, uchar(0));
        for (int x = 0; x < width; ++x) {
            const quint32 c = sample(x, row);
            switch (bpp) {
            case 1:
                p[x / 8] |= uchar(paletteIndex(x, row, 2) << (7 - x % 8));
                break;
            case 4:
                p[x / 2] |= uchar(paletteIndex(x, row, 16) << (x % 2 ? 0 : 4));
                break;
            case 8:
                p[x] = uchar(paletteIndex(x, row, 256));
                break;
            case 16: {
                const quint16 v = quint16(((c >> 8) & 0xf800) | ((c >> 5) & 0x07e0) | ((c & 0xff) >> 3));
                qToLittleEndian(v, p + 2 * x);
                break;
            }
            case 24:
                p[3 * x] = uchar(c);
                p[3 * x + 1] = uchar(c >> 8);
                p[3 * x + 2] = uchar(c >> 16);
                break;
            default:
                qToLittleEndian(c, p + 4 * x);
                break;
            }
        }
    }
    return out;
}

// RLE8 as a paint program writes it: runs where pixels repeat, literals elsewhere.
QByteArray rle8()
{
    QByteArray pixels;
    std::vector<uchar> row(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = uchar(((x / 9) % 3 == 0) ? (x * 7 + y) % 256 : paletteIndex(x, y, 256));
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && row[size_t(x + run)] == row[size_t(x)])
                ++run;
            if (run >= 2) {
                pixels.append(char(run)).append(char(row[size_t(x)]));
                x += run;
                continue;
            }
            int literal = 1;
            while (x + literal < width && literal < 255
                && row[size_t(x + literal)] != row[size_t(x + literal - 1)])
                ++literal;
            if (literal < 3) {
                pixels.append(char(1)).append(char(row[size_t(x)]));
                x += 1;
                continue;
            }
            pixels.append(char(0)).append(char(literal));
            pixels.append(reinterpret_cast<const char*>(row.data() + x), literal);
            if (literal & 1)
                pixels.append(char(0));
            x += literal;
        }
        pixels.append(char(0)).append(char(0));
    }
    pixels.append(char(0)).append(char(1));
    QByteArray out = header(8, 1, 256, 0, pixels.size());
    appendPalette(out, 256);
    return out + pixels;
}

double medianMs(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QImage qtRead(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    return reader.read();
}

// The floor: the file's bytes read once (plain reads through a buffer the size of the decoder's), the
// picture's pixels written once into a picture allocated as the decoder allocates it.
void floorWork(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    std::vector<uchar> buffer(size_t(bmp::readBufferBytes));
    quint64 sum = 0;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char*>(buffer.data()), qint64(buffer.size()));
        if (got <= 0)
            break;
        for (qint64 i = 0; i + 8 <= got; i += 8)
            sum += qFromUnaligned<quint64>(buffer.data() + i);
    }
    QImage image = bmp::allocatePicture(width, height, false);
    const QRgb value = 0xff000000u | quint8(sum);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + width, value);
    }
}

volatile qint64 sink = 0;

} // namespace

int main()
{
    QTemporaryDir dir;
    struct Kind
    {
        const char* name;
        QString path;
    };
    std::vector<Kind> kinds;
    auto make = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".bmp");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        kinds.push_back({ name, path });
    };
    make("1 bpp", uncompressed(1));
    make("4 bpp", uncompressed(4));
    make("8 bpp", uncompressed(8));
    make("8 bpp RLE8", rle8());
    make("16 bpp 565", uncompressed(16));
    make("24 bpp", uncompressed(24));
    make("32 bpp", uncompressed(32));

    std::printf("Decoding %d x %d pictures, median of %d runs (ms)\n", width, height, runs);
    std::printf("Qt = QImageReader::read (allocation limit lifted), in Qt's own format (Mono/Indexed8 for "
                "palettes); Qt+RGB32 = that converted to the RGB32 we deliver\n");
    std::printf("%-12s %8s %8s %8s %9s %8s %8s %9s %10s\n", "kind", "file MB", "ours", "Qt", "Qt+RGB32",
        "floor", "ours/Qt", "ours/Qt+", "ours/floor");
    for (const Kind& k : kinds) {
        const double ours = medianMs([&] { sink += bmp::decodeFile(k.path).image.width(); });
        const double qt = medianMs([&] { sink += qtRead(k.path).width(); });
        const double qtConverted
            = medianMs([&] { sink += qtRead(k.path).convertToFormat(QImage::Format_RGB32).width(); });
        const double floor = medianMs([&] { floorWork(k.path); });
        std::printf("%-12s %8.1f %8.1f %8.1f %9.1f %8.1f %8.2f %9.2f %10.2f\n", k.name,
            QFileInfo(k.path).size() / 1e6, ours, qt, qtConverted, floor, ours / qt, ours / qtConverted,
            ours / floor);
    }

    const QSize bound(256, 192);
    std::printf(
        "\nThumbnails to %d x %d (ms): decodeFileScaled against full decode + QImage::scaled (smooth)\n",
        bound.width(), bound.height());
    std::printf("%-12s %8s %12s %8s\n", "kind", "scaled", "full+scaled", "ratio");
    for (const Kind& k : kinds) {
        const double scaled = medianMs([&] { sink += bmp::decodeFileScaled(k.path, bound).image.width(); });
        const double full = medianMs([&] {
            sink += bmp::decodeFile(k.path)
                        .image.scaled(bound, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .width();
        });
        std::printf("%-12s %8.1f %12.1f %8.2f\n", k.name, scaled, full, scaled / full);
    }
    return 0;
}
