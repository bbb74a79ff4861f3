// Decoding speed, on 9600 x 6667 (64 Mpx) pictures of each kind:
// - ours against a floor (DecodeFloor.cpp, built for this CPU) on one thread and on all cores, with the
//   slowest run of each against its median;
// - ours against Qt's QImageReader (allocation limit lifted) with its result converted to the format we
//   deliver;
// - thumbnails (256 x 192) decoded straight against a full decode plus QImage::scaled to the same size,
//   and a window-sized reduction of a full decode against decoding the file again reduced.
// Each figure is the median over alternated runs, after one round that is not counted. Prints only.
#include "DecodeFloor.h"
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"
#include "decoder/detail/RowConverterSimd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int width = 9600;
constexpr int height = 6667;
constexpr int pairs = 7;
constexpr int floorRounds = 15;

using bmpwrite::put16;
using bmpwrite::put32;

// The file at path, opened unbuffered as the viewer opens it.
bmp::Decoded decodeFile(const QString& path, const bmp::Options& options = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return { {}, file.errorString() };
    return bmp::decode(file, options);
}

bmp::Decoded decodeFileScaled(const QString& path, const QSize& bound)
{
    bmp::Options options;
    options.bound = bound;
    return decodeFile(path, options);
}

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
            while (x + run < width && run < 255 && row[size_t(x) + size_t(run)] == row[size_t(x)])
                ++run;
            if (run >= 2) {
                pixels.append(char(run)).append(char(row[size_t(x)]));
                x += run;
                continue;
            }
            int literal = 1;
            while (x + literal < width && literal < 255
                && row[size_t(x) + size_t(literal)] != row[size_t(x) + size_t(literal) - 1])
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

volatile qint64 sink = 0;

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Times
{
    double median = 0;
    double slowest = 0;
    std::vector<double> runs; // in the order of the rounds
};

// Runs of `side` slower than 1.5 times its median in rounds where `other` was not: a slow run both had
// in the same round is the machine's, not the decoder's.
int slowAlone(const Times& side, const Times& other)
{
    int n = 0;
    for (size_t r = 0; r < side.runs.size() && r < other.runs.size(); ++r)
        n += side.runs[r] > 1.5 * side.median && other.runs[r] <= 1.5 * other.median ? 1 : 0;
    return n;
}

// Runs the sides in turn, `rounds` times, each round starting with the next side so none is always
// first after the other; each side's median and slowest run in ms.
std::vector<Times> alternateTimes(const std::vector<std::function<void()>>& sides, int rounds)
{
    std::vector<std::vector<double>> times(sides.size());
    // A first round that is not counted: what a process does once (its threads, the allocator's
    // arenas, the file in the page cache) is not a decode's time.
    for (const auto& side : sides)
        side();
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t side = (i + size_t(round)) % sides.size();
            QElapsedTimer timer;
            timer.start();
            sides[side]();
            times[side].push_back(msSince(timer));
        }
    std::vector<Times> out;
    out.reserve(times.size());
    for (const auto& t : times)
        out.push_back({ median(t), *std::max_element(t.begin(), t.end()), t });
    return out;
}

std::vector<double> alternate(const std::vector<std::function<void()>>& sides)
{
    std::vector<double> medians;
    for (const Times& t : alternateTimes(sides, pairs))
        medians.push_back(t.median);
    return medians;
}

// Qt's decode of the same file, in the format ours delivers.
QImage qtRead(const QString& path, QImage::Format format)
{
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    return reader.read().convertToFormat(format);
}

// What the floor needs to know of a file the benchmark wrote.
decodefloor::Picture floorPicture(const QByteArray& file)
{
    const auto* b = reinterpret_cast<const uchar*>(file.constData());
    decodefloor::Picture p;
    p.dataOffset = qFromLittleEndian<quint32>(b + 10);
    p.width = qFromLittleEndian<qint32>(b + 18);
    p.height = qFromLittleEndian<qint32>(b + 22);
    p.bpp = qFromLittleEndian<quint16>(b + 28);
    p.rle8 = qFromLittleEndian<quint32>(b + 30) == 1;
    p.dataSize = file.size() - p.dataOffset;
    const int colours = p.bpp <= 8 ? 1 << p.bpp : 0;
    for (int i = 0; i < colours; ++i)
        p.palette[i] = qFromLittleEndian<quint32>(b + 54 + 4 * i);
    return p;
}

// The floor's decode of the file into a picture allocated as the decoder allocates its own.
QImage floorDecode(const QString& path, const decodefloor::Picture& p, int threads)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QImage image = bmp::allocatePicture(p.width, p.height, QImage::Format_RGB888);
    if (image.isNull() || !decodefloor::decode(file.handle(), p, image.bits(), image.bytesPerLine(), threads))
        return {};
    return image;
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.isNull())
        return false;
    const size_t bytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), bytes) != 0)
            return false;
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

struct Kind
{
    const char* name;
    QString path;
    decodefloor::Picture picture;
    bool floor; // the floor decodes it
};

// Thumbnails decoded straight against a full decode scaled by Qt.
void thumbnails(const std::vector<Kind>& kinds)
{
    const QSize bound(256, 192);
    std::printf("\nThumbnails to %d x %d (ms): decodeFileScaled against decodeFile + QImage::scaled (smooth) "
                "to the same "
                "size\n",
        bound.width(), bound.height());
    std::printf("%-12s %8s %12s %8s\n", "kind", "scaled", "full+scaled", "ratio");
    for (const Kind& k : kinds) {
        const std::vector<double> m = alternate({
            [&] { sink += decodeFileScaled(k.path, bound).image.width(); },
            [&] {
                sink += decodeFile(k.path)
                            .image.scaled(bound, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .width();
            },
        });
        std::printf("%-12s %8.1f %12.1f %8.2f\n", k.name, m[0], m[1], m[0] / m[1]);
    }
}

// The main window's two surfaces: one decode shared by the full view and a fitted one, against a second,
// reduced decode of the file.
int fittedCopies(const std::vector<Kind>& kinds)
{
    const QSize window(1600, 1000);
    std::printf("\nA full decode's fitted copy at %d x %d (ms): reduce(full) against decodeFileScaled\n",
        window.width(), window.height());
    std::printf("%-12s %8s %8s %8s\n", "kind", "reduce", "again", "ratio");
    for (const Kind& k : kinds) {
        const QImage full = decodeFile(k.path).image;
        const std::vector<double> m = alternate({
            [&] { sink += bmp::reduce(full, window).image.width(); },
            [&] { sink += decodeFileScaled(k.path, window).image.width(); },
        });
        std::printf("%-12s %8.1f %8.1f %8.2f\n", k.name, m[0], m[1], m[0] / m[1]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --floor [KIND] or --reduce [KIND]: only the floor's table or the fitted copies (of the kinds whose
    // name holds KIND), for a quick look.
    const bool floorOnly = argc > 1 && std::strcmp(argv[1], "--floor") == 0;
    const bool reduceOnly = argc > 1 && std::strcmp(argv[1], "--reduce") == 0;
    const char* only = (floorOnly || reduceOnly) && argc > 2 ? argv[2] : "";
    QTemporaryDir dir;
    std::vector<Kind> kinds;
    auto make = [&](const char* name, const std::function<QByteArray()>& write, bool floor) {
        if ((floorOnly && !floor) || !std::strstr(name, only))
            return;
        const QByteArray bytes = write();
        const QString path = dir.filePath(QString::fromLatin1(name).replace(' ', '-') + ".bmp");
        writeFile(path, bytes);
        kinds.push_back({ name, path, floorPicture(bytes), floor });
    };
    make(
        "1 bpp", [] { return uncompressed(1); }, true);
    make(
        "4 bpp", [] { return uncompressed(4); }, true);
    make(
        "8 bpp", [] { return uncompressed(8); }, true);
    make(
        "8 bpp RLE8", [] { return rle8(); }, true);
    make(
        "16 bpp 565", [] { return uncompressed(16); }, false);
    make(
        "24 bpp", [] { return uncompressed(24); }, true);
    make(
        "32 bpp", [] { return uncompressed(32); }, true);

    bmp::Options oneThread;
    oneThread.threads = 1;
    const int cores = QThread::idealThreadCount();

    std::printf("bench_decode: %d x %d pictures (%.1f Mpx); %d cores; rows on the %s path\n", width, height,
        double(width) * height / 1e6, cores, bmp::detail::rowPathName(bmp::detail::rowPath()));
    std::printf(
        "floor = the file read with pread in 512 KiB pieces, each piece converted while in cache into\n"
        "        the decoder's own picture (3 bytes a pixel, red first, palettes applied; RLE8 decoded),\n"
        "        allocated as the decoder allocates its own, built with -march=native; all threads: one\n"
        "        band a thread (RLE8: band starts found by this thread first, bands decoded as found)\n"
        "ours/floor: medians of %d alternated rounds after one not counted (goal <= 1.10); slowest/median\n"
        "of the same runs (goal <= 1.50); ours alone: our runs over 1.5 x our median in a round where the\n"
        "floor's was not (a slow round for both is the machine's)\n",
        floorRounds);
    std::printf("%-12s %-8s %9s %9s %10s %12s %12s %10s\n", "kind", "threads", "ours ms", "floor ms",
        "ours/floor", "ours max/med", "floor max/med", "ours alone");
    for (const Kind& k : kinds) {
        if (!k.floor || reduceOnly)
            continue;
        // The floor counts only if it makes our pixels.
        const QImage ours = decodeFile(k.path).image;
        if (!samePixels(ours, floorDecode(k.path, k.picture, cores))
            || !samePixels(ours, floorDecode(k.path, k.picture, 1))) {
            std::printf("%-12s the floor's pixels differ from ours: no figures\n", k.name);
            continue;
        }
        const std::vector<Times> m
            = alternateTimes({
                                 [&] { sink += decodeFile(k.path, oneThread).image.width(); },
                                 [&] { sink += floorDecode(k.path, k.picture, 1).width(); },
                                 [&] { sink += decodeFile(k.path).image.width(); },
                                 [&] { sink += floorDecode(k.path, k.picture, cores).width(); },
                             },
                floorRounds);
        for (size_t side = 0; side < 2; ++side) {
            const Times& o = m[2 * side];
            const Times& f = m[2 * side + 1];
            std::printf("%-12s %-8s %9.1f %9.1f %10.2f %12.2f %12.2f %10d   goal ours/floor <= 1.10, max/med "
                        "<= 1.50\n",
                k.name, side ? "all" : "1", o.median, f.median, o.median / f.median, o.slowest / o.median,
                f.slowest / f.median, slowAlone(o, f));
        }
    }

    if (floorOnly)
        return 0;
    if (reduceOnly) {
        thumbnails(kinds);
        return fittedCopies(kinds);
    }
    std::printf("\nQt = QImageReader::read (allocation limit lifted) converted to the format ours delivers; "
                "medians of %d alternated rounds (ms)\n",
        pairs);
    std::printf("%-12s %8s %9s %8s %9s\n", "kind", "file MB", "ours", "Qt", "ours/Qt");
    for (const Kind& k : kinds) {
        const QImage::Format format = decodeFile(k.path).image.format();
        const std::vector<double> m = alternate({
            [&] { sink += decodeFile(k.path).image.width(); },
            [&] { sink += qtRead(k.path, format).width(); },
        });
        std::printf("%-12s %8.1f %9.1f %8.1f %9.2f   goal ours/Qt < 1\n", k.name,
            QFileInfo(k.path).size() / 1e6, m[0], m[1], m[0] / m[1]);
    }

    thumbnails(kinds);
    return fittedCopies(kinds);
}
