// Decoding speed, on 8000 x 6000 pictures of each kind:
// - ours against Qt's QImageReader (allocation limit lifted) with its result converted to the format we
//   deliver, the two alternated in pairs;
// - ours against a floor on the same threads (one, and all cores): the file read once with positioned
//   reads in pieces, each piece's pixels shuffled into 32 bits the cheapest way (bits moved into place,
//   no palette) into a picture allocated as ours is, by the thread that read it, while it is in cache;
// - a 64 Mpx 24-bit picture on all cores against one thread;
// - thumbnails (256 x 192) decoded straight against a full decode plus QImage::scaled to the same size,
//   and a window-sized reduction of a full decode against decoding the file again reduced.
// Each figure is the median over alternated runs; each ratio line names the two medians it divides.
// Prints only.
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"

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
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int width = 8000;
constexpr int height = 6000;
constexpr int pairs = 7;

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

// Runs the sides in turn, `pairs` times, each round starting with the next side so none is always
// first after the other; returns each side's median in ms.
std::vector<double> alternate(const std::vector<std::function<void()>>& sides)
{
    std::vector<std::vector<double>> times(sides.size());
    for (int round = 0; round < pairs; ++round)
        for (size_t i = 0; i < sides.size(); ++i) {
            const size_t side = (i + size_t(round)) % sides.size();
            QElapsedTimer timer;
            timer.start();
            sides[side]();
            times[side].push_back(msSince(timer));
        }
    std::vector<double> medians;
    medians.reserve(times.size());
    for (const auto& t : times)
        medians.push_back(median(t));
    return medians;
}

// Qt's decode of the same file, in the format ours delivers.
QImage qtRead(const QString& path, QImage::Format format)
{
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    return reader.read().convertToFormat(format);
}

// A stored row widened to 32-bit pixels in the cheapest way its depth allows: each pixel's bits moved
// into place, no palette, masks or tables; what any decoder must at least do to the bytes.
template <int Bpp> void shuffleRow(const uchar* s, quint32* d, int w)
{
    if constexpr (Bpp == 32) {
        std::memcpy(d, s, size_t(w) * 4);
    } else if constexpr (Bpp == 24) {
        // Four pixels from three words: fewer loads than three bytes a pixel.
        int x = 0;
        for (; x + 4 <= w; x += 4, s += 12) {
            const quint32 a = qFromLittleEndian<quint32>(s), b = qFromLittleEndian<quint32>(s + 4),
                          c = qFromLittleEndian<quint32>(s + 8);
            d[x] = 0xff000000u | (a & 0xffffffu);
            d[x + 1] = 0xff000000u | (a >> 24) | ((b & 0xffffu) << 8);
            d[x + 2] = 0xff000000u | (b >> 16) | ((c & 0xffu) << 16);
            d[x + 3] = 0xff000000u | (c >> 8);
        }
        for (; x < w; ++x, s += 3)
            d[x] = 0xff000000u | s[0] | quint32(s[1]) << 8 | quint32(s[2]) << 16;
    } else if constexpr (Bpp == 16) {
        for (int x = 0; x < w; ++x) {
            const quint32 v = s[2 * x] | quint32(s[2 * x + 1]) << 8;
            d[x] = 0xff000000u | v | v << 8;
        }
    } else if constexpr (Bpp == 8) {
        for (int x = 0; x < w; ++x)
            d[x] = 0xff000000u | s[x] * 0x010101u;
    } else {
        // A byte's pixels at once, from a table of every byte's (a few KiB, in the first-level cache).
        constexpr int perByte = 8 / Bpp;
        constexpr quint32 mask = (1u << Bpp) - 1;
        constexpr quint32 spread = 0xffffffu / mask;
        static const auto table = [] {
            std::array<std::array<quint32, perByte>, 256> t {};
            for (quint32 byte = 0; byte < 256; ++byte)
                for (int k = 0; k < perByte; ++k)
                    t[byte][size_t(k)] = 0xff000000u | ((byte >> (8 - Bpp * (k + 1))) & mask) * spread;
            return t;
        }();
        const int whole = w / perByte;
        for (int i = 0; i < whole; ++i)
            std::memcpy(d + i * perByte, table[s[i]].data(), sizeof(quint32) * perByte);
        for (int x = whole * perByte; x < w; ++x)
            d[x] = table[s[whole]][size_t(x - whole * perByte)];
    }
}

void shuffleRow(int bpp, const uchar* s, quint32* d, int w)
{
    switch (bpp) {
    case 1:
        return shuffleRow<1>(s, d, w);
    case 2:
        return shuffleRow<2>(s, d, w);
    case 4:
        return shuffleRow<4>(s, d, w);
    case 8:
        return shuffleRow<8>(s, d, w);
    case 16:
        return shuffleRow<16>(s, d, w);
    case 24:
        return shuffleRow<24>(s, d, w);
    default:
        return shuffleRow<32>(s, d, w);
    }
}

// Up to n bytes at offset with positioned reads, so threads share the descriptor without taking turns.
qint64 readAt(int fd, uchar* dst, qint64 n, qint64 offset)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, size_t(n - done), off_t(offset + done));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

// The floor for an uncompressed picture: on each of `threads` threads, a band of rows read in pieces of
// 256 KiB (as ours reads a band) into a buffer of its own and each piece shuffled into the picture while
// it is still in cache. A run-length file is read once on one thread and each pixel of the picture
// written once from its bytes, in the same pass.
void floorWork(const QString& path, int w, int h, int bpp, int threads)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const int fd = file.handle();
    const qint64 fileBytes = file.size();
    QImage image = bmp::allocatePicture(w, h, QImage::Format_RGB32);
    uchar* out = image.bits();
    const qint64 outBytes = image.sizeInBytes();
    uchar head[14];
    readAt(fd, head, 14, 0);
    const qint64 dataOffset = qFromLittleEndian<quint32>(head + 10);
    if (bpp == 0) {
        std::vector<uchar> buffer(static_cast<size_t>(bmp::readBufferBytes));
        auto* pixels = reinterpret_cast<quint32*>(out);
        qint64 read = 0, written = 0;
        const qint64 outPixels = outBytes / 4;
        for (;;) {
            const qint64 got = readAt(fd, buffer.data(), qint64(buffer.size()), read);
            if (got <= 0)
                break;
            read += got;
            const qint64 share = (read == fileBytes ? outPixels : read * outPixels / fileBytes) - written;
            for (qint64 i = 0, j = 0; i < share; ++i) {
                pixels[written + i] = 0xff000000u | buffer[size_t(j)] * 0x010101u;
                if (++j == got)
                    j = 0;
            }
            written += share;
        }
    } else {
        const qint64 stride = (qint64(w) * bpp + 31) / 32 * 4;
        const qint64 pieceRows = std::max<qint64>(1, (qint64(256) << 10) / stride);
        const int bandRows = (h + threads - 1) / threads;
        std::vector<std::thread> pool;
        pool.reserve(std::size_t(threads));
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::vector<uchar> buffer(static_cast<size_t>(pieceRows * stride));
                const int first = t * bandRows, end = std::min(h, first + bandRows);
                for (int r = first; r < end; r += int(pieceRows)) {
                    const int n = int(std::min<qint64>(pieceRows, end - r));
                    readAt(fd, buffer.data(), n * stride, dataOffset + r * stride);
                    for (int i = 0; i < n; ++i)
                        shuffleRow(bpp, buffer.data() + i * stride,
                            reinterpret_cast<quint32*>(out + qint64(h - 1 - r - i) * image.bytesPerLine()),
                            w);
                }
            });
        for (std::thread& thread : pool)
            thread.join();
    }
    sink += image.constBits()[outBytes - 1];
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

void ratioLine(const char* what, const char* a, double x, const char* b, double y)
{
    std::printf("  ratio %-42s %s/%s = %7.1f / %7.1f = %5.2f\n", what, a, b, x, y, x / y);
}

} // namespace

int main()
{
    QTemporaryDir dir;
    struct Kind
    {
        const char* name;
        QString path;
        int bpp; // 0: run-length
    };
    std::vector<Kind> kinds;
    auto make = [&](const char* name, const QByteArray& bytes, int bpp) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".bmp");
        writeFile(path, bytes);
        kinds.push_back({ name, path, bpp });
    };
    make("1 bpp", uncompressed(1), 1);
    make("4 bpp", uncompressed(4), 4);
    make("8 bpp", uncompressed(8), 8);
    make("8 bpp RLE8", rle8(), 0);
    make("16 bpp 565", uncompressed(16), 16);
    make("24 bpp", uncompressed(24), 24);
    make("32 bpp", uncompressed(32), 32);

    bmp::Options oneThread;
    oneThread.threads = 1;
    const int cores = QThread::idealThreadCount();

    std::printf("bench_decode: %d x %d pictures, medians of %d alternated rounds (ms); %d cores\n", width,
        height, pairs, cores);
    std::printf("Qt = QImageReader::read (allocation limit lifted) converted to the format ours delivers\n");
    std::printf(
        "floor = one pass on the same threads as ours: each thread reads its band in 256 KiB pieces\n"
        "        and shuffles each piece's pixels into 32 bits (no palette, no masks) while in cache;\n"
        "        RLE8: the file read once on one thread, each pixel written once from its bytes\n");
    std::printf("%-12s %8s %9s %9s %8s %8s %8s %9s %10s %10s\n", "kind", "file MB", "ours", "ours 1t", "Qt",
        "floor", "floor 1t", "ours/Qt", "ours/floor", "1t/floor1t");
    struct Row
    {
        const char* name;
        double ours, single, qt, floor, floorSingle;
    };
    std::vector<Row> rows;
    for (const Kind& k : kinds) {
        const QImage::Format format = decodeFile(k.path).image.format();
        const std::vector<double> m = alternate({
            [&] { sink += decodeFile(k.path).image.width(); },
            [&] { sink += decodeFile(k.path, oneThread).image.width(); },
            [&] { sink += qtRead(k.path, format).width(); },
            [&] { floorWork(k.path, width, height, k.bpp, k.bpp ? cores : 1); },
            [&] { floorWork(k.path, width, height, k.bpp, 1); },
        });
        rows.push_back({ k.name, m[0], m[1], m[2], m[3], m[4] });
        std::printf("%-12s %8.1f %9.1f %9.1f %8.1f %8.1f %8.1f %9.2f %10.2f %10.2f\n", k.name,
            QFileInfo(k.path).size() / 1e6, m[0], m[1], m[2], m[3], m[4], m[0] / m[2], m[0] / m[3],
            m[1] / m[4]);
    }
    for (const Row& r : rows) {
        const QByteArray kind = QByteArray(r.name);
        ratioLine(("ours/Qt " + kind).constData(), "ours", r.ours, "Qt", r.qt);
        ratioLine(("ours/floor, all cores, " + kind).constData(), "ours", r.ours, "floor", r.floor);
        ratioLine(
            ("ours 1 thread/floor 1 thread " + kind).constData(), "1t", r.single, "fl1t", r.floorSingle);
    }

    // 64 Mpx, 24 bits: all cores against one thread, in the same process, alternated.
    {
        const int w = 8192, h = 8192;
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = sample(x * width / w, y * height / h);
        }
        const QString path = dir.filePath("64mpx.bmp");
        writeFile(path, bmpwrite::rgb24(picture));
        picture = QImage();
        bmp::Options two;
        two.threads = 2;
        const std::vector<double> m = alternate({
            [&] { sink += decodeFile(path).image.width(); },
            [&] { sink += decodeFile(path, oneThread).image.width(); },
            [&] { sink += decodeFile(path, two).image.width(); },
        });
        std::printf(
            "\n64 Mpx (%d x %d) 24 bpp: all cores (%d) %.1f ms, 2 threads %.1f ms, 1 thread %.1f ms\n", w, h,
            cores, m[0], m[2], m[1]);
        ratioLine("64 Mpx 24 bpp all cores/1 thread", "all", m[0], "1t", m[1]);
        ratioLine("64 Mpx 24 bpp 2 threads/1 thread", "2t", m[2], "1t", m[1]);
    }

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

    // The main window's two surfaces: one decode shared by the full view and a fitted one, against a
    // second, reduced decode of the file.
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
