// Writes a folder of small bitmaps of every kind the viewer reads, for trying the program out:
// make-samples FOLDER
#include "bmpwrite/BmpWriter.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using bmpwrite::Compression;
using bmpwrite::Indexed;

constexpr double Pi = 3.14159265358979323846;

// Calls the function once per pixel with the position of the pixel's centre as a fraction of the
// picture. For a width of 2 that gives 0.25 and 0.75. The fractions stay strictly between 0 and 1,
// so expressions such as int(x * 16) cannot reach 16.
QImage paint(int w, int h, const std::function<QRgb(double, double)>& colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one at a time because QImage decides the distance between them.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = colour((x + 0.5) / w, (y + 0.5) / h);
    }
    return image;
}

// Same sampling as paint(), but it stores palette indexes, one byte per pixel with the top row
// first, whatever depth the file gets later. The function must return a valid index for the
// palette: nothing checks it, and the cast would turn 256 into 0.
Indexed paintIndexed(int w, int h, std::vector<QRgb> palette, const std::function<int(double, double)>& index)
{
    Indexed picture { w, h, {}, std::move(palette) };
    // Widened before multiplying, so the product is not computed in int.
    picture.pixels.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.pixels[std::size_t(y) * w + x] = std::uint8_t(index((x + 0.5) / w, (y + 0.5) / h));
    return picture;
}

int channel(double v)
{
    // Rounds to the nearest step, so 0.5 becomes 128, and limits the result, so 1.2 becomes 255
    // instead of spilling into another channel.
    return std::clamp(int(std::lround(v * 255)), 0, 255);
}

QRgb rgbF(double r, double g, double b)
{
    return qRgb(channel(r), channel(g), channel(b));
}

// HSV to RGB, with h counted in whole turns: 0 is red, 1/3 green, 0.5 cyan. Values above 1 wrap
// around, but h must not be negative, because fmod keeps the sign.
QRgb hue(double h, double s = 1, double v = 1)
{
    const double k[3] = { 5, 3, 1 };
    double c[3];
    for (int i = 0; i < 3; ++i) {
        // Each channel has its own offset on a six-step circle. For h = 0 the values of t are 5, 3
        // and 1: the first leaves red at v, the other two take the full v * s away from green and
        // blue.
        const double t = std::fmod(k[i] + h * 6, 6.0);
        c[i] = v - v * s * std::max(0.0, std::min({ t, 4 - t, 1.0 }));
    }
    return rgbF(c[0], c[1], c[2]);
}

std::vector<QRgb> rainbow(int count)
{
    std::vector<QRgb> palette;
    palette.reserve(size_t(count));
    // Divides by count, not count - 1, so the last entry stops just short of the red that the
    // first one has.
    for (int i = 0; i < count; ++i)
        palette.push_back(hue(double(i) / count, 0.8, 0.95));
    return palette;
}

// Runs from black to white inclusive, so count must be at least 2 or the division is by zero. With
// 256 entries, entry i is exactly grey level i.
std::vector<QRgb> greys(int count)
{
    std::vector<QRgb> palette;
    palette.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        palette.push_back(qRgb(255 * i / (count - 1), 255 * i / (count - 1), 255 * i / (count - 1)));
    return palette;
}

// Sixteen colours of the classic console palette.
std::vector<QRgb> vga()
{
    // The order matters to the samples that pick entries by number: entry 9, for one, is the
    // bright red.
    return { qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 0, 128),
        qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),
        qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255),
        qRgb(255, 255, 255) };
}

// Maps the unit square to -2.2..0.8 by -1.2..1.2 and returns the share of the limit used before
// the point escapes. Escaping gives at most (limit - 1) / limit, so exactly 1 means it never did;
// callers test for that with m >= 1.
double mandelbrot(double x, double y, int limit)
{
    const double cr = -2.2 + 3.0 * x;
    const double ci = -1.2 + 2.4 * y;
    double zr = 0;
    double zi = 0;
    for (int i = 0; i < limit; ++i) {
        // Kept aside because the next line still needs the old zr.
        const double t = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
        if (zr * zr + zi * zi > 4)
            return double(i) / limit;
    }
    return 1;
}

// Red in the top-left corner: a picture shown upside down or mirrored is easy to spot.
QRgb corners(double x, double y)
{
    if (x < 0.25 && y < 0.25)
        return qRgb(220, 30, 30);
    // A blue corner opposite the red one also tells a half turn from a correct picture.
    if (x > 0.75 && y > 0.75)
        return qRgb(30, 30, 220);
    return rgbF(0.3 + 0.5 * x, 0.8 - 0.4 * y, 0.4);
}

// The picture is a function, not data, so each bitmap is built only when the loop in main()
// reaches it.
struct Sample
{
    const char* name;
    std::function<QByteArray()> make;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-samples FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Succeeds if the folder exists already, so the program can be run again on the same one.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-samples: cannot make %s\n", argv[1]);
        return 1;
    }

    const std::vector<Sample> samples = {
        { "sample1-mono-checker.bmp",
            [] {
                return bmpwrite::indexed(
                    paintIndexed(64, 64, { qRgb(0, 0, 0), qRgb(255, 255, 255) },
                        [](double x, double y) { return (int(x * 8) + int(y * 8)) % 2; }),
                    1);
            } },
        { "sample2-mono-circle.bmp",
            [] {
                return bmpwrite::indexed(paintIndexed(200, 150, { qRgb(20, 40, 110), qRgb(250, 240, 200) },
                                             [](double x, double y) {
                                                 // 4 / 3 is the picture's aspect ratio, which keeps
                                                 // the circle round. Its radius is 0.4 of the height,
                                                 // 60 pixels.
                                                 const double r = std::hypot((x - 0.5) * 4 / 3, y - 0.5);
                                                 return r < 0.4 ? 1 : 0;
                                             }),
                    1);
            } },
        { "sample3-mono-wide.bmp",
            [] {
                // The comparison yields 0 or 1, which serves as the index. A row of 1000 one-bit
                // pixels takes 125 bytes, which BMP pads to 128.
                return bmpwrite::indexed(
                    paintIndexed(1000, 50, { qRgb(255, 255, 255), qRgb(0, 90, 0) },
                        [](double x, double y) { return std::sin(x * 40) > (y - 0.5) * 2; }),
                    1);
            } },
        { "sample4-16colours-stripes.bmp",
            [] {
                // Sixteen stripes of 10 pixels, one for each palette entry.
                return bmpwrite::indexed(
                    paintIndexed(160, 120, vga(), [](double x, double) { return int(x * 16); }), 4);
            } },
        { "sample5-16colours-rle4-rings.bmp",
            [] {
                return bmpwrite::indexed(paintIndexed(240, 160, vga(),
                                             [](double x, double y) {
                                                 // The distance reaches about 0.9 in the corners,
                                                 // giving ring 27, so the remainder is needed to stay
                                                 // within 16 entries: 27 becomes 11.
                                                 return int(std::hypot((x - 0.5) * 1.5, y - 0.5) * 30) % 16;
                                             }),
                    4, Compression::Rle);
            } },
        { "sample6-16colours-topdown.bmp",
            [] {
                return bmpwrite::indexed(
                    paintIndexed(128, 96, vga(),
                        [](double x, double y) {
                            // Entry 9, red, marks the top-left corner alone; elsewhere the index
                            // is at most 1 + 3 + 2 = 6.
                            return x < 0.25 && y < 0.25 ? 9 : 1 + (int(x * 4) + int(y * 3)) % 8;
                        }),
                    4, Compression::None, true);
            } },
        { "sample7-256colours-plasma.bmp",
            [] {
                return bmpwrite::indexed(paintIndexed(320, 240, rainbow(256),
                                             [](double x, double y) {
                                                 const double v = std::sin(x * 10) + std::sin(y * 8)
                                                     + std::sin((x + y) * 6)
                                                     + std::sin(std::hypot(x - 0.5, y - 0.5) * 14);
                                                 // v lies within -4..4. Scaling by 255.99 keeps even
                                                 // v = 4 at 255, where 256 would wrap to 0.
                                                 return int((v + 4) / 8 * 255.99);
                                             }),
                    8);
            } },
        { "sample8-grey-gradient.bmp",
            [] {
                return bmpwrite::indexed(
                    paintIndexed(256, 64, greys(256), [](double x, double) { return int(x * 256); }), 8);
            } },
        { "sample9-256colours-rle8-mandelbrot.bmp",
            [] {
                return bmpwrite::indexed(paintIndexed(300, 200, rainbow(256),
                                             [](double x, double y) {
                                                 const double m = mandelbrot(x, y, 64);
                                                 // Index 0 is kept for points that never escape; the
                                                 // others get 1 to 251, as m is at most 63/64.
                                                 return m >= 1 ? 0 : 1 + int(m * 254);
                                             }),
                    8, Compression::Rle);
            } },
        { "sample10-256colours-rle8-bars.bmp",
            [] {
                // Eight bars of 32 rows, using indexes 0, 32 and so on up to 224. Every row is a
                // single run of 64 equal pixels.
                return bmpwrite::indexed(
                    paintIndexed(64, 256, rainbow(256), [](double, double y) { return int(y * 8) * 32; }), 8,
                    Compression::Rle);
            } },
        { "sample11-256colours-topdown.bmp",
            [] {
                std::vector<QRgb> palette = rainbow(256);
                // Entry 0 becomes the corner marker, so the gradient below starts at 1 and ends at
                // 254 at the latest.
                palette[0] = qRgb(220, 30, 30);
                return bmpwrite::indexed(paintIndexed(200, 200, palette,
                                             [](double x, double y) {
                                                 return x < 0.25 && y < 0.25 ? 0 : 1 + int((x + y) / 2 * 254);
                                             }),
                    8, Compression::None, true);
            } },
        { "sample12-16bit-555.bmp",
            [] {
                return bmpwrite::rgb16(
                    paint(180, 120, [](double x, double y) { return rgbF(x, y, 1 - x); }), false);
            } },
        { "sample13-16bit-565.bmp",
            [] {
                return bmpwrite::rgb16(
                    paint(120, 180, [](double x, double y) { return hue(y, 0.6 + 0.4 * x); }), true);
            } },
        { "sample14-colour-wheel.bmp",
            [] {
                return bmpwrite::rgb24(paint(256, 256, [](double x, double y) {
                    const double dx = x - 0.5;
                    const double dy = y - 0.5;
                    const double r = std::hypot(dx, dy) * 2;
                    // atan2 gives -Pi to Pi, which is shifted to 0..1 because hue() needs a value
                    // that is not negative. Red ends up on the left and cyan on the right; the
                    // corners, where r passes 1, are white.
                    return r > 1 ? qRgb(255, 255, 255) : hue(std::atan2(dy, dx) / (2 * Pi) + 0.5, r);
                }));
            } },
        { "sample15-sunset.bmp",
            [] {
                return bmpwrite::rgb24(paint(640, 480, [](double x, double y) {
                    // The sun is tested before sea and sky, and y < 0.62 cuts it off at the
                    // horizon. 0.75 is height over width, so the disc is round.
                    if (std::hypot(x - 0.5, (y - 0.62) * 0.75) < 0.12 && y < 0.62)
                        return qRgb(255, 230, 120);
                    if (y > 0.62)
                        return rgbF(0.1, 0.15 + 0.1 * std::sin(x * 60 + y * 30), 0.35);
                    return rgbF(1.0 - 0.5 * (0.62 - y), 0.35 + 0.5 * y, 0.5 - 0.3 * y);
                }));
            } },
        { "sample16-odd-width.bmp", [] { return bmpwrite::rgb24(paint(33, 17, corners)); } },
        { "sample17-topdown.bmp", [] { return bmpwrite::rgb24(paint(160, 90, corners), true); } },
        { "sample18-panorama.bmp",
            [] {
                return bmpwrite::rgb24(paint(800, 150, [](double x, double y) {
                    // The ridge stays between 0.25 and 0.65. As y grows downwards, the land is
                    // where y exceeds it.
                    const double ridge = 0.45 + 0.2 * std::sin(x * 17) * std::sin(x * 5 + 1);
                    return y > ridge ? rgbF(0.25 + 0.2 * x, 0.35, 0.25) : rgbF(0.55 + 0.3 * y, 0.75, 0.95);
                }));
            } },
        { "sample19-tall.bmp",
            [] {
                return bmpwrite::rgb24(
                    paint(90, 400, [](double x, double y) { return hue(y, 0.7, 0.6 + 0.4 * x); }));
            } },
        { "sample20-32bit.bmp",
            [] {
                return bmpwrite::rgb32(paint(300, 300, [](double x, double y) {
                    // Squares of 50 pixels, dark grey where the column and row numbers add up to
                    // an even number.
                    return (int(x * 6) + int(y * 6)) % 2 ? hue(x * y, 0.5) : qRgb(40, 40, 40);
                }));
            } },
        { "sample21-32bit-bitfields.bmp", [] { return bmpwrite::rgb32(paint(200, 120, corners), true); } },
        { "sample22-large.bmp",
            [] {
                return bmpwrite::rgb24(paint(1024, 768, [](double x, double y) {
                    const double m = mandelbrot(x, y, 48);
                    // The hue runs past 1 and wraps: m = 0.5 gives 1.1, the same as 0.1.
                    // Brightness rises with m, while points that never escape are black.
                    return m >= 1 ? qRgb(0, 0, 0) : hue(0.6 + m, 0.9, 0.3 + 0.7 * m);
                }));
            } },
        { "SAMPLE23-UPPER-CASE.BMP",
            [] {
                return bmpwrite::rgb24(paint(100, 100, [](double x, double y) { return rgbF(x, 0.5, y); }));
            } },
    };

    for (const Sample& sample : samples) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(sample.name));
        // make() runs here, so one bitmap at a time is held. The first failed write ends the run
        // with 1, leaving the earlier files in place.
        if (!bmpwrite::writeFile(path, sample.make())) {
            std::fprintf(stderr, "make-samples: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
