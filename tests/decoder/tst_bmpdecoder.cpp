// What the conformance suite does not pin: refusals before allocation, truncation at every part of a
// file, the defined value of skipped pixels, channel widening, and scaled decoding.
#include "bmpwrite/BmpWriter.h"
#include "core/PictureLoader.h"
#include "decoder/BmpDecoder.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtEndian>
#include <atomic>
#include <climits>
#include <cmath>
#include <functional>
#include <thread>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// The alpha byte is 255, which is also what QImage::pixel() reports for formats without alpha, so
// this one constant can be compared with pixels of an RGB888, RGB32 or ARGB32 picture alike.
constexpr QRgb undefinedPixel = 0xff000000u;

// Builds the path without looking whether the file is there. Where the shared test data is absent,
// readFile() on such a path gives an empty array, and callers must skip the test or leave the row
// out on that sign.
QString suiteFile(const QString& name)
{
    return fixtures::sharedTestData() + QStringLiteral("/bmpsuite/") + name;
}

using bmpwrite::put16;
using bmpwrite::put32;

// A BMP file put together field by field.
struct Bmp
{
    // The tests fill these members by position, as in { 40, w, h, 24, 0, palette, masks, pixels },
    // so their order is part of the interface and a new member belongs at the end. A size of 12
    // selects the short OS/2 layout; 40 and above select the layout with 32-bit sizes.
    int headerSize = 40;
    qint32 width = 4;
    qint32 height = 4; // negative: stored top-down
    int bpp = 24;
    quint32 compression = 0;
    QVector<QRgb> palette;
    QVector<quint32> masks; // after a 40-byte header, inside a larger one
    // The rows or the compressed stream exactly as they go into the file. Nothing here checks them
    // against width, height or bpp, so a test can make a header claim more than the file holds.
    QByteArray pixels;

    // The info header, masks and palette are gathered in one array first, because the 14-byte file
    // header in front needs their total length for the file size and the pixel offset. With a
    // 40-byte header and three colours that array has 40 + 3 * 4 = 52 bytes, so the pixels start
    // at 14 + 52 = 66.
    QByteArray bytes() const
    {
        QByteArray info;
        put32(info, quint32(headerSize));
        // The short header has 16-bit sizes and ends after the bit depth: 4 + 2 + 2 + 2 + 2 = 12
        // bytes. Compression and masks have no place in it and are ignored, and a negative height
        // would turn into a large positive one.
        if (headerSize == 12) {
            put16(info, quint16(width));
            put16(info, quint16(height));
            put16(info, 1);
            put16(info, quint16(bpp));
        } else {
            put32(info, quint32(width));
            // A negative height keeps its two's complement bits, so -3 is stored as 0xfffffffd,
            // and a reader that takes the field as signed sees a top-down picture. The field ends
            // up at byte 22 of the file, where several tests read or patch it.
            put32(info, quint32(height));
            put16(info, 1);
            put16(info, quint16(bpp));
            put32(info, compression);
            // This is byte 34 of the finished file, 14 for the file header and 20 into the info
            // header. The truncation test reads it back to find where the pixels stop and a
            // profile may begin.
            put32(info, quint32(pixels.size()));
            put32(info, 2835);
            put32(info, 2835);
            put32(info, quint32(palette.size()));
            put32(info, 0);
            if (headerSize > 40)
                for (quint32 m : masks)
                    put32(info, m);
            // The fields above take 40 bytes. Masks of a larger header follow at once, and zeros
            // fill the rest up to headerSize; four masks need 40 + 16 = 56 bytes, so a smaller
            // size would cut the last of them off here. Masks of a 40-byte header are added after
            // this step because they lie outside the declared size, yet still count towards the
            // pixel offset.
            info.resize(headerSize, '\0');
            if (headerSize == 40)
                for (quint32 m : masks)
                    put32(info, m);
        }
        // Palette entries are stored blue first. The 12-byte header uses three bytes for each, the
        // larger ones a fourth that is zero; a wrong entry length would shift every colour after
        // the first and the pixel offset with them.
        for (QRgb c : palette) {
            info.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            if (headerSize != 12)
                info.append('\0');
        }
        QByteArray out("BM");
        put32(out, quint32(14 + info.size() + pixels.size()));
        put32(out, 0);
        put32(out, quint32(14 + info.size()));
        return out + info + pixels;
    }
};

// Uncompressed rows, bottom-up and padded, from a value per pixel.
QByteArray rows(int w, int h, int bpp, const std::function<quint32(int, int)>& value)
{
    // Rows are padded to a multiple of four bytes. Five pixels of 8 bits are 40 bits, (40 + 31) /
    // 32 = 2 words, so 8 bytes of which 3 are padding. The array starts out as zeros, which leaves
    // the padding at zero and lets the pixels below one byte be merged in with OR.
    const int stride = (w * bpp + 31) / 32 * 4;
    QByteArray out(stride * h, '\0');
    for (int y = 0; y < h; ++y) {
        // The value function counts y from the top of the picture while the file stores the bottom
        // row first, so y = 0 is written to the last row of the array.
        auto* row = reinterpret_cast<uchar*>(out.data()) + (h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const quint32 v = value(x, y);
            // The leftmost pixel takes the highest bits of its byte: at 4 bits, x = 0 is shifted
            // by 8 - 4 - 0 = 4 and x = 1 by 0. A value with more than bpp bits also sets bits of
            // the pixels to its left in that byte, so a test that names exact indices has to keep
            // them below 1 << bpp.
            if (bpp < 8)
                row[x * bpp / 8] |= uchar(v << (8 - bpp - (x * bpp) % 8));
            else
                for (int i = 0; i < bpp / 8; ++i)
                    row[x * bpp / 8 + i] = uchar(v >> (8 * i));
        }
    }
    return out;
}

// RLE8 of palette indices, as runs of equal pixels, bottom-up.
QByteArray rle8(int w, int h, const std::function<int(int, int)>& index)
{
    QByteArray out;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w;) {
            // A run's length is a single byte, hence the limit of 255: a row of 600 equal pixels
            // becomes runs of 255, 255 and 90. The run starts at 1 and so cannot be 0, which would
            // be read as the start of an escape.
            int run = 1;
            while (x + run < w && run < 255 && index(x + run, y) == index(x, y))
                ++run;
            out.append(char(run)).append(char(index(x, y)));
            x += run;
        }
        // Zero followed by zero ends the row. It is written after the full rows too, so each row
        // starts at column 0 whatever the runs before it added up to. The zero and one after the
        // loop end the picture.
        out.append('\0').append('\0');
    }
    return out.append('\0').append('\1');
}

// RLE8 that moves about as an editor's output may: runs, literals, deltas over many rows, rows ended
// early, and an end of picture before the last row. Pseudo-random, the same every time.
QByteArray wanderingRle8(int w, int h)
{
    QByteArray out;
    quint32 seed = 12345;
    // A linear congruential generator whose 32-bit state wraps around. The result comes from the
    // upper 16 bits, as the low bits of such a generator repeat after a short cycle. It lies in 0
    // to n - 1, and n must not be zero.
    auto next = [&](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % n);
    };
    int x = 0, y = 0;
    // The end of picture comes once nine tenths of the rows are passed: for 203 rows that is row
    // 182, so the rows above are usually left to the decoder's value for skipped pixels. A delta
    // taken at row 181 may move up to 49 rows on, beyond the last row.
    while (y < h * 9 / 10) {
        // The pick shares out the codes: 0 and 1 give a delta, 2 to 4 an early end of row, 5 to 39
        // a literal, and the other sixty in a hundred a run.
        const int pick = next(100);
        if (pick < 2) {
            // Here x is below w, since the end of the loop starts a new row otherwise. The step is
            // at most min(255, w - x) - 1, so it fits its byte and x stays inside the row. The
            // lower limit of 1 keeps the modulus in next() from being zero.
            const int dx = next(quint32(std::max(1, std::min(255, w - x)))), dy = next(50);
            out.append('\0').append('\2').append(char(dx)).append(char(dy));
            x += dx;
            y += dy;
        } else if (pick < 5) {
            out.append('\0').append('\0');
            x = 0;
            ++y;
        } else if (pick < 40) {
            // Lengths run from 3 to 32. After the zero, a 1 or 2 would be read as an end of
            // picture or a delta instead of a literal's length.
            const int n = 3 + next(30);
            out.append('\0').append(char(n));
            for (int i = 0; i < n; ++i)
                out.append(char(next(256)));
            // A literal of odd length is followed by one filler byte, because the next code has to
            // start on an even offset. Without it the decoder would take every following code one
            // byte off.
            if (n & 1)
                out.append('\0');
            x += n;
        } else {
            const int n = 1 + next(60);
            out.append(char(n)).append(char(next(256)));
            x += n;
        }
        // A run or literal may have gone past the right edge, as x is not checked before it is
        // written. The row is closed then, so the stream also holds pixels that a decoder has to
        // cut off.
        if (x >= w) {
            out.append('\0').append('\0');
            x = 0;
            ++y;
        }
    }
    return out.append('\0').append('\1');
}

// Red and green rise with the index while blue falls, so the colours are not grey and a swap of
// red and blue shows. With 256 entries, entry i is (i, i, 255 - i); with two they are (0, 0, 255)
// and (255, 255, 0). The divisor is at least 1, so a palette of one entry works as well.
QVector<QRgb> greyPalette(int n)
{
    QVector<QRgb> p;
    for (int i = 0; i < n; ++i)
        p << qRgb(
            i * 255 / std::max(1, n - 1), i * 255 / std::max(1, n - 1), 255 - i * 255 / std::max(1, n - 1));
    return p;
}

// Row by row from the top left, so a pixel lies at x + y * width. Reading through pixel() makes
// the result independent of the image's format and of the padding at its row ends, which allows
// pictures of different formats to be compared by colour.
QVector<QRgb> pixelsOf(const QImage& image)
{
    QVector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out << image.pixel(x, y);
    return out;
}

// The mean absolute difference of one colour channel, on a scale of 0 to 255; alpha is left out.
// The size is taken from the first image, so the second must be at least as large, and the images
// must not be empty because the sum is divided by the number of pixels.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// A file that cannot be opened and one that is empty give the same result, an empty array, which
// the tests take as a sign that the shared suite is absent.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file another program cuts to `cut` bytes right after the decoder's first read (its header).
class ShrinkingFile : public QFile
{
public:
    ShrinkingFile(const QString& path, qint64 cut)
        : QFile(path)
        , cut_(cut)
    {
    }
    // Bytes the decoder had read before the cut.
    qint64 readBeforeCut() const { return readBeforeCut_; }

protected:
    // The first read is served in full and the cut follows it, so the decoder has seen a good
    // header and a length that no longer holds. The cut goes through the file's name and leaves
    // this handle open, much as another program would do it.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QFile::readData(data, maxSize);
        if (readBeforeCut_ < 0) {
            // The start of this read plus the bytes it got is how far the decoder has come. A
            // failed read returns -1 and counts as zero bytes, which still makes the value
            // non-negative, so the file is cut once and not again at later reads.
            readBeforeCut_ = pos() + std::max<qint64>(got, 0);
            QFile::resize(fileName(), cut_);
        }
        return got;
    }

private:
    qint64 cut_;
    // Negative until the first read has happened; readData() uses the sign to tell that the cut is
    // still to come.
    qint64 readBeforeCut_ = -1;
};

// Bytes in memory that count how the decoder reads them: calls, bytes and seeks that move the position.
class CountingDevice : public QBuffer
{
public:
    // The device works on its own copy of the bytes, so the caller's array need not outlive it.
    // Opening it unbuffered matters: QIODevice would otherwise read in chunks of its own, and the
    // counts would describe those and not the decoder's requests.
    explicit CountingDevice(const QByteArray& bytes)
        : bytes_(bytes)
    {
        setBuffer(&bytes_);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool seek(qint64 pos) override
    {
        // A seek to the present position costs nothing on a disk and is not counted. What remains
        // is the number of breaks in the forward read, from which the test works out how many runs
        // there were.
        if (pos != QBuffer::pos())
            ++seeks_;
        return QBuffer::seek(pos);
    }
    qint64 reads() const { return reads_; }
    qint64 bytesRead() const { return bytesRead_; }
    qint64 seeks() const { return seeks_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        ++reads_;
        bytesRead_ += std::max<qint64>(got, 0);
        return got;
    }

private:
    QByteArray bytes_;
    qint64 reads_ = 0;
    qint64 bytesRead_ = 0;
    qint64 seeks_ = 0;
};

// Bytes in memory whose reader stops wanting them once `wanted` bytes have been read: it cancels the
// decode's token then, and counts what is read after.
class CancellingDevice : public QBuffer
{
public:
    CancellingDevice(const QByteArray& bytes, qint64 wanted)
        : bytes_(bytes)
        , wanted_(wanted)
    {
        setBuffer(&bytes_);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // With nothing wanted, the token is cancelled before the first read, which serves the test
        // row for a decode that is cancelled before it starts.
        if (wanted_ <= 0)
            cancel_.cancel();
    }
    // The test copies this token into the decode's options and the device cancels its own token
    // later, so the test relies on both referring to one flag.
    const workers::CancelToken& cancel() const { return cancel_; }
    qint64 bytesRead() const { return bytesRead_; }
    qint64 readsAfterCancel() const { return readsAfterCancel_; }

protected:
    // Reads are one at a time, also when bands of the picture are read on several threads.
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The check comes before the read: the read that reaches the limit is not counted as one
        // made after the cancel, and those that follow are.
        if (cancel_.cancelled())
            ++readsAfterCancel_;
        const qint64 got = QBuffer::readData(data, maxSize);
        bytesRead_ += std::max<qint64>(got, 0);
        // Bytes handed out decide the moment of the cancel, not time, so a test is cancelled at
        // the same amount of data on a fast and on a slow machine. The read itself still returns
        // its data.
        if (bytesRead_ >= wanted_)
            cancel_.cancel();
        return got;
    }

private:
    workers::CancelToken cancel_;
    QByteArray bytes_;
    qint64 wanted_;
    qint64 bytesRead_ = 0;
    qint64 readsAfterCancel_ = 0;
};

bmp::Options scaledTo(
    const QSize& bound, qint64 pixelLimit = bmp::maxPixels, qint64 bufferBytes = bmp::readBufferBytes)
{
    bmp::Options options;
    options.bound = bound;
    options.pixelLimit = pixelLimit;
    options.bufferBytes = bufferBytes;
    return options;
}

bmp::Options limitedTo(qint64 pixelLimit)
{
    bmp::Options options;
    options.pixelLimit = pixelLimit;
    return options;
}

// Read with the given read buffer, reduced to bound when there is one.
bmp::Options readWith(qint64 bufferBytes, const QSize* bound)
{
    // A null bound leaves options.bound at its default, which asks for the full picture. The
    // pointer lets one loop run the full and the reduced decode with the same buffer size.
    bmp::Options options;
    options.bufferBytes = bufferBytes;
    if (bound)
        options.bound = *bound;
    return options;
}

// Bytes through a device, as a file is read.
bmp::Decoded decodeBytes(const QByteArray& bytes, const bmp::Options& options = {})
{
    // QBuffer works on an array it can write to, so the const bytes are copied. The copy and the
    // device both live until decode() has returned.
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    return bmp::decode(device, options);
}

bmp::Decoded viaDevice(const QByteArray& bytes, qint64 bufferBytes, const QSize* bound)
{
    return decodeBytes(bytes, readWith(bufferBytes, bound));
}

// The file at path, opened as the viewer opens it.
bmp::Decoded decodePath(const QString& path, const bmp::Options& options = {})
{
    // Opened unbuffered, so that the reads that reach the file are the ones the decoder asks for.
    // A file that cannot be opened gives the same kind of result as a refused one, a null image
    // with an error text, and callers need no case of their own for it.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return { {}, file.errorString() };
    return bmp::decode(file, options);
}

// What the decoder logs while it is alive; the test's own handler is back once it goes.
class DecoderLog
{
public:
    // The list of messages is shared and is cleared here, so each object starts with an empty log,
    // and one should be alive at a time. The rules that enable the category are set by the test
    // after this object is made and are taken back by the destructor.
    DecoderLog()
    {
        messages().clear();
        previous_ = qInstallMessageHandler(&DecoderLog::capture);
    }
    ~DecoderLog()
    {
        // Runs on each way out of a test, a failed QVERIFY included. An empty rule text drops the
        // rules the test has set, so the next test finds the category as it was by default.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    DecoderLog(const DecoderLog&) = delete;
    DecoderLog& operator=(const DecoderLog&) = delete;

    static QStringList& messages()
    {
        // Qt's message handler is a plain function without a pointer to an object, so the list it
        // appends to has to be static.
        static QStringList logged;
        return logged;
    }

private:
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug messages of the decoder's category are kept. Everything else is dropped while the
        // object lives, since the earlier handler is not called from here.
        if (type == QtDebugMsg && qstrcmp(context.category, "pikomiru.decoder") == 0)
            messages() << message;
    }

    QtMessageHandler previous_ = nullptr;
};

} // namespace

// Qt Test runs each private slot, and for a slot with a partner ending in _data it runs that first
// and then the slot once for each row. Many tests take one way of decoding as the reference and
// compare another with it: scaled with full, several threads with one, a cut file with the same
// bytes short from the start. A change that alters both sides alike is caught by the tests with
// fixed values, such as definedValues and bitfields.
class TestBmpDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Each refusal names its reason, and the reason is the header's, so nothing was allocated for it.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("pixelLimit");
        QTest::addColumn<QString>("reason");
        // Keeps the header's claim and brings the file to 100 bytes, padding with zeros where
        // there were fewer: a 40-byte header gives 54 bytes, so 46 are added. The size claimed is
        // then far from the size present, and a decoder that allocated first would ask for
        // gigabytes.
        auto bomb = [](const Bmp& b) {
            QByteArray bytes = b.bytes();
            bytes.resize(100, '\0');
            return bytes;
        };
        const qint64 any = bmp::maxPixels;
        QTest::newRow("empty") << QByteArray() << any << "too short";
        QTest::newRow("not a bitmap")
            << QByteArray("GIF89a............................") << any << "not a BMP";
        QTest::newRow("100 bytes claiming 60000 x 60000")
            << bomb({ 40, 60000, 60000, 24, 0, {}, {}, {} }) << any << "too large";
        QTest::newRow("100 bytes claiming 60000 x 60000 RLE8")
            << bomb({ 40, 60000, 60000, 8, 1, {}, {}, {} }) << any << "too large";
        QTest::newRow("OS/2 65535 x 65535")
            << bomb({ 12, 65535, 65535, 8, 0, {}, {}, {} }) << any << "too large";
        // The row count is 2147483648, one more than an int holds, so it cannot be had by negating
        // the height as a 32-bit value.
        QTest::newRow("top-down INT_MIN rows")
            << bomb({ 40, 1, INT_MIN, 24, 0, {}, {}, {} }) << any << "too large";
        // 400 million pixels at one bit need 2500 bytes a row and 50 million in all. The expected
        // reason shows that this passes the pixel limit and is refused by comparing those bytes
        // with the length of the file.
        QTest::newRow("100 bytes claiming 20000 x 20000 1-bit")
            << bomb({ 40, 20000, 20000, 1, 0, {}, {}, {} }) << any << "truncated";
        // The file is complete and well formed; it is refused because its 10000 pixels exceed the
        // 5000 the caller allows.
        QTest::newRow("below the caller's limit")
            << Bmp { 40, 100, 100, 24, 0, {}, {}, rows(100, 100, 24, [](int, int) { return 0u; }) }.bytes()
            << qint64(5000) << "too large";
        QTest::newRow("header size 41")
            << Bmp { 41, 4, 4, 24, 0, {}, {}, QByteArray(64, 'x') }.bytes() << any << "header size";
        QTest::newRow("3 bits per pixel")
            << Bmp { 40, 4, 4, 3, 0, {}, {}, QByteArray(64, 'x') }.bytes() << any << "bit depth";
        QTest::newRow("RLE8 at 24 bits")
            << Bmp { 40, 4, 4, 24, 1, {}, {}, QByteArray(64, 'x') }.bytes() << any << "bit depth";
        QTest::newRow("compression 9")
            << Bmp { 40, 4, 4, 24, 9, {}, {}, QByteArray(64, 'x') }.bytes() << any << "compression";
        QTest::newRow("zero width") << Bmp { 40, 0, 4, 24, 0, {}, {}, QByteArray(64, 'x') }.bytes() << any
                                    << "width";
        QTest::newRow("top-down RLE")
            << Bmp { 40, 4, -4, 8, 1, greyPalette(2), {}, rle8(4, 4, [](int, int) { return 1; }) }.bytes()
            << any << "top-down";
        QByteArray pastEnd
            = Bmp { 40, 4, 4, 24, 0, {}, {}, rows(4, 4, 24, [](int, int) { return 0u; }) }.bytes();
        // Byte 10 of the file holds the pixel offset. The file has 14 + 40 + 48 = 102 bytes, so
        // the offset becomes 103, one past its end. The copy below gets 20 instead, which points
        // into the info header that covers bytes 14 to 53.
        qToLittleEndian<quint32>(quint32(pastEnd.size() + 1), pastEnd.data() + 10);
        QTest::newRow("pixel offset past the end") << pastEnd << any << "offset";
        QByteArray inHeader = pastEnd;
        qToLittleEndian<quint32>(20, inHeader.data() + 10);
        QTest::newRow("pixel offset inside the header") << inHeader << any << "offset";
    }

    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, pixelLimit);
        QFETCH(QString, reason);
        const bmp::Decoded decoded = decodeBytes(file, limitedTo(pixelLimit));
        QVERIFY(decoded.image.isNull());
        QVERIFY2(decoded.error.contains(reason), qPrintable(decoded.error));
        // The reduced decode has to refuse the same file with the same words, so that a thumbnail
        // and the full view agree on what is wrong.
        const bmp::Decoded scaled = decodeBytes(file, scaledTo(QSize(16, 16), pixelLimit));
        QCOMPARE(scaled.error, decoded.error);
    }

    // Why a file was refused goes to the decoder's category, and only once someone enables it: the
    // user sees no more than the viewer's own message.
    void refusalsAreLogged_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("probe");
        QTest::addColumn<QString>("logged"); // empty: nothing
        const QString enabled = QStringLiteral("pikomiru.decoder.debug=true");
        const QByteArray gif("GIF89a............................");
        const QByteArray good
            = Bmp { 40, 4, 4, 24, 0, {}, {}, rows(4, 4, 24, [](int, int) { return 0u; }) }.bytes();
        QTest::newRow("silent by default") << QString() << gif << false << QString();
        QTest::newRow("decode") << enabled << gif << false << "refused %1 - not a BMP file";
        QTest::newRow("probe") << enabled << gif << true << "refused %1 - not a BMP file";
        QTest::newRow("accepted") << enabled << good << false << QString();
        QTest::newRow("accepted by the probe") << enabled << good << true << QString();
    }

    void refusalsAreLogged()
    {
        QFETCH(QString, rules);
        QFETCH(QByteArray, file);
        QFETCH(bool, probe);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        const QString path = fixtures::writeFile(dir.filePath(QStringLiteral("picture.bmp")), file);
        // Made before the rules are set: its constructor empties the list and its destructor
        // resets the rules, so nothing carries over between the rows of this test.
        const DecoderLog log;
        QLoggingCategory::setFilterRules(rules);
        QFile opened(path);
        QVERIFY(opened.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        if (probe)
            bmp::probe(opened);
        else
            bmp::decode(opened);
        // The same bytes once more through a device without a file name, which the log calls "a
        // device". This second pass goes through decode() in the probe rows too. Each refusal has
        // to give one message, so a row that logs expects exactly two, the path first.
        QBuffer device(&file);
        QVERIFY(device.open(QIODevice::ReadOnly));
        bmp::decode(device);
        const QStringList expected = logged.isEmpty()
            ? QStringList()
            : QStringList { logged.arg(path), logged.arg(QStringLiteral("a device")) };
        QCOMPARE(DecoderLog::messages(), expected);
    }

    // Cut short in the headers, masks or palette: refused. In the pixels: refused when uncompressed; a
    // compressed stream keeps what it has and the rest is black. Past the pixels: the picture loads.
    void truncation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("compressed");
        QTest::newRow("8-bit palette") << "g/pal8.bmp" << false;
        QTest::newRow("OS/2 8-bit") << "g/pal8os2.bmp" << false;
        QTest::newRow("16-bit bitfields") << "g/rgb16-565.bmp" << false;
        QTest::newRow("32-bit bitfields") << "g/rgb32bf.bmp" << false;
        QTest::newRow("v5 with profile") << "q/rgb24prof.bmp" << false;
        QTest::newRow("RLE8") << "g/pal8rle.bmp" << true;
        QTest::newRow("RLE4") << "g/pal4rle.bmp" << true;
        QTest::newRow("RLE24") << "q/rgb24rle24.bmp" << true;
        QTest::newRow("Huffman 1D") << "q/pal1huffmsb.bmp" << true;
    }

    void truncation()
    {
        QFETCH(QString, file);
        QFETCH(bool, compressed);
        SKIP_WITHOUT_SHARED_TESTDATA();
        const QByteArray whole = readFile(suiteFile(file));
        QVERIFY(!whole.isEmpty());
        const bmp::Decoded full = decodeBytes(whole);
        QVERIFY2(full.ok(), qPrintable(full.error));
        const qint64 pixelsAt = qFromLittleEndian<quint32>(whole.constData() + 10);
        const qint64 pixelsEnd = pixelsAt + qFromLittleEndian<quint32>(whole.constData() + 34);
        // Every length is tried through the headers and the first 64 bytes of the pixels, where
        // one byte can change which field is missing. Beyond that a step of 61 keeps the number of
        // decodes down, and being odd it cuts at both odd and even offsets and at changing places
        // within a row.
        for (qint64 cut = 0; cut < whole.size(); cut += cut < pixelsAt + 64 ? 1 : 61) {
            const bmp::Decoded part = decodeBytes(whole.left(cut));
            const QByteArray where = QByteArray::number(cut);
            if (!compressed && cut >= pixelsEnd - 3 && cut < pixelsEnd)
                continue; // only the last row's padding is missing: either answer will do
            if (cut < pixelsAt || (!compressed && cut < pixelsEnd)) {
                QVERIFY2(!part.ok() && !part.error.isEmpty() && part.image.isNull(), where.constData());
                continue;
            }
            QVERIFY2(part.ok(), where.constData());
            QCOMPARE(part.image.size(), full.image.size());
            if (!compressed) {
                // Only what follows the pixels is missing (here a colour profile).
                QVERIFY(cut >= pixelsEnd);
                continue;
            }
            QCOMPARE(part.image.format(), full.image.format());
            const QVector<QRgb> got = pixelsOf(part.image), want = pixelsOf(full.image);
            // These compressed files are stored bottom-up, so the top right pixel is the last one
            // the stream reaches. If a cut leaves it decoded, the decoder has made up data.
            const int topRight = part.image.width() - 1;
            for (int i = 0; i < got.size(); ++i)
                if (got[i] != want[i] && got[i] != undefinedPixel)
                    QFAIL(qPrintable(
                        QStringLiteral("cut %1: pixel %2 neither decoded nor black").arg(cut).arg(i)));
            // With the headers whole and nothing of the stream present, the picture still loads
            // and is black throughout. For longer cuts the last 8 bytes are left out of the check,
            // because codes that only end the row or the picture may be lost there without losing
            // a pixel.
            if (cut == pixelsAt)
                QCOMPARE(got, QVector<QRgb>(got.size(), undefinedPixel));
            else if (cut < whole.size() - 8)
                QVERIFY2(got[topRight] == undefinedPixel, where.constData()); // the last pixel stored
        }
    }

    void missingLastPadding()
    {
        // The values x + 5 * y run from 0 to 14 and use the 15 palette entries once each, so any
        // misplaced pixel shows in the comparison.
        const QByteArray pixels = rows(5, 3, 8, [](int x, int y) { return quint32(x + 5 * y); });
        QByteArray file = Bmp { 40, 5, 3, 8, 0, greyPalette(15), {}, pixels }.bytes();
        const bmp::Decoded full = decodeBytes(file);
        QVERIFY(full.ok());
        file.chop(3); // the row of 5 bytes was padded to 8
        const bmp::Decoded shortened = decodeBytes(file);
        QVERIFY2(shortened.ok(), qPrintable(shortened.error));
        QCOMPARE(pixelsOf(shortened.image), pixelsOf(full.image));
        // One byte more than the padding is now gone, which takes the last pixel of the row stored
        // last. An uncompressed picture with a pixel missing is refused, not filled up with black.
        file.chop(1);
        QVERIFY(!decodeBytes(file).ok());
    }

    // Pixels an RLE stream skips and indices beyond a short palette are opaque black.
    void definedValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QVector<QRgb>>("expected");
        const QVector<QRgb> pal = { qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200) };
        const QRgb r = pal[0], g = pal[1], b = pal[2], k = undefinedPixel;
        // Bottom row first: 2 red, delta (1, 1) lands on row 2 at x 3; 1 green; end of line; 4 blue; end.
        const QByteArray skips("\x02\x00\x00\x02\x01\x01\x01\x01\x00\x00\x04\x02\x00\x01", 14);
        QTest::newRow("RLE8 delta and early end") << Bmp { 40, 4, 3, 8, 1, pal, {}, skips }.bytes()
                                                  << QVector<QRgb> { b, b, b, b, k, k, k, g, r, r, k, k };
        // The run of 9 green is cut to the 3 pixels of the bottom row. The row above is a literal
        // of five indices 0, 1, 2, 1, 2 with a filler byte; the first three become red, green and
        // blue, and the other two fall off. Cut pixels must not run on into the next row. The
        // length is passed along because the stream holds zero bytes.
        const QByteArray overrun("\x09\x01\x00\x00\x00\x05\x00\x01\x02\x01\x02\x00\x00\x01", 14);
        QTest::newRow("RLE8 runs past the row are cut")
            << Bmp { 40, 3, 2, 8, 1, pal, {}, overrun }.bytes() << QVector<QRgb> { r, g, b, g, g, g };
        // The literal announces four pixels in two bytes and one byte is there. 0x12 gives the
        // indices 1 and 2, green and blue, and the two missing pixels stay black.
        QTest::newRow("RLE4 literal cut by the end of the file")
            << Bmp { 40, 4, 1, 4, 2, pal, {}, QByteArray("\x00\x04\x12", 3) }.bytes()
            << QVector<QRgb> { g, b, k, k };
        // Three colours are stored, so index 3 is the first beyond them and 0xff the furthest.
        // Both have to give black and not whatever follows the palette in memory.
        QTest::newRow("index beyond the palette")
            << Bmp { 40, 4, 1, 8, 0, pal, {}, QByteArray("\x00\x02\x03\xff", 4) }.bytes()
            << QVector<QRgb> { r, b, k, k };
    }

    void definedValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(QVector<QRgb>, expected);
        const bmp::Decoded decoded = decodeBytes(file);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.format(), QImage::Format_RGB888);
        QCOMPARE(pixelsOf(decoded.image), expected);
    }

    // An n-bit channel widens to round(v * 255 / (2^n - 1)), whatever its width and place.
    void bitfields_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<quint32>("pixel");
        QTest::addColumn<int>("red");
        QTest::newRow("1 bit") << 16 << 0x8000u << 0x8000u << 255;
        // 3 * 255 / 7 is 109.3, so 109.
        QTest::newRow("3 bits, 3") << 16 << 0x0007u << 3u << 109;
        QTest::newRow("5 bits, full") << 16 << 0x7c00u << 0x7c00u << 255;
        QTest::newRow("6 bits, 1") << 16 << 0x07e0u << 0x0020u << 4;
        // 2 * 255 / 1023 is 0.499 and rounds to 0, while the next row's 3 * 255 / 1023 is 0.748
        // and rounds to 1. A conversion that just drops the low bits would give 0 for both.
        QTest::newRow("10 bits, 2") << 32 << 0x3ff00000u << 0x00200000u << 0;
        QTest::newRow("10 bits, 3") << 32 << 0x3ff00000u << 0x00300000u << 1;
        // 0x8000 * 255 / 65535 is a little above 127.5 and so rounds to 128; cutting the value
        // down would give 127. The same holds for the 32-bit field below, where the product no
        // longer fits into 32 bits.
        QTest::newRow("16 bits, half") << 32 << 0xffff0000u << 0x80000000u << 128;
        QTest::newRow("32 bits, half") << 32 << 0xffffffffu << 0x80000000u << 128;
        QTest::newRow("32 bits, full") << 32 << 0xffffffffu << 0xffffffffu << 255;
        QTest::newRow("no mask") << 32 << 0u << 0xffffffffu << 0;
    }

    void bitfields()
    {
        QFETCH(int, bpp);
        QFETCH(quint32, mask);
        QFETCH(quint32, pixel);
        QFETCH(int, red);
        // The pixel is written as four bytes for both depths. At 16 bits the low half comes first
        // and is the pixel, and the two bytes after it serve as the padding of the row. Green and
        // blue have empty masks, so both must come out as 0.
        QByteArray px;
        put32(px, pixel);
        const Bmp file { 40, 1, 1, bpp, 3, {}, { mask, 0, 0 }, px };
        const bmp::Decoded decoded = decodeBytes(file.bytes());
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(decoded.image.format(), QImage::Format_RGB888);
        QCOMPARE(decoded.image.pixel(0, 0), qRgb(red, 0, 0));
    }

    // A picture without alpha is kept at three bytes a pixel, red first, whatever its file stores; one
    // with alpha at four. The colours are the file's either way. Large enough to be split over threads.
    void pictureFormat_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("expected");
        QTest::addColumn<int>("format");
        const int w = 1101, h = 1000; // odd width: rows end in padding
        // Channels of 0 and 255 only, which every channel width holds exactly.
        const QRgb colours[8] = { qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0),
            qRgb(0, 0, 255), qRgb(255, 255, 0), qRgb(255, 0, 255), qRgb(0, 255, 255) };
        // Blocks of 37 by 29 pixels with a fine pattern on top, so the run-length rows hold long
        // runs as well as single pixels. The result stays within 0 to 7, the eight colours.
        auto index = [](int x, int y) { return (x / 37 + y / 29 + (x ^ y) % 3) % 8; };
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture.setPixel(x, y, colours[index(x, y)]);
        bmpwrite::Indexed indexed;
        indexed.width = w;
        indexed.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                indexed.pixels.push_back(std::uint8_t(index(x, y)));
        indexed.palette.assign(std::begin(colours), std::end(colours));
        const int packed = QImage::Format_RGB888;
        // The same picture with each index reduced to its lowest bit, which leaves the first two
        // colours, black and white. blackAndWhite below repeats the same reduction, so the two
        // must be changed together.
        bmpwrite::Indexed twoColours = indexed;
        for (std::uint8_t& i : twoColours.pixels)
            i = std::uint8_t(i % 2);
        twoColours.palette.resize(2);
        QImage blackAndWhite = picture;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                blackAndWhite.setPixel(x, y, colours[index(x, y) % 2]);
        QTest::newRow("1-bit") << bmpwrite::indexed(twoColours, 1) << blackAndWhite << packed;
        QTest::newRow("4-bit") << bmpwrite::indexed(indexed, 4) << picture << packed;
        QTest::newRow("8-bit") << bmpwrite::indexed(indexed, 8) << picture << packed;
        QTest::newRow("RLE4") << bmpwrite::indexed(indexed, 4, bmpwrite::Compression::Rle) << picture
                              << packed;
        QTest::newRow("RLE8") << bmpwrite::indexed(indexed, 8, bmpwrite::Compression::Rle) << picture
                              << packed;
        QTest::newRow("16-bit 5-5-5") << bmpwrite::rgb16(picture, false) << picture << packed;
        QTest::newRow("16-bit 5-6-5") << bmpwrite::rgb16(picture, true) << picture << packed;
        QTest::newRow("24-bit") << bmpwrite::rgb24(picture) << picture << packed;
        QTest::newRow("24-bit top-down") << bmpwrite::rgb24(picture, true) << picture << packed;
        QTest::newRow("32-bit") << bmpwrite::rgb32(picture) << picture << packed;
        QTest::newRow("32-bit bitfields") << bmpwrite::rgb32(picture, true) << picture << packed;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        QTest::newRow("embedded PNG") << Bmp { 124, w, h, 0, 5, {}, {}, png }.bytes() << picture << packed;
        QImage translucent(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                translucent.setPixel(x, y, (colours[index(x, y)] & 0xffffffu) | quint32((x + y) % 256) << 24);
        // The fourth mask is what makes this a picture with alpha; it needs the 56-byte header,
        // the smallest that has room for four masks after its 40 bytes. The alpha runs through all
        // 256 values, and ARGB32 stores colours without multiplying them by it, so an exact
        // comparison is possible.
        QTest::newRow("32-bit with alpha") << Bmp {
            56, w, h, 32, 3, {}, { 0xff0000u, 0xff00u, 0xffu, 0xff000000u },
            rows(w, h, 32, [&](int x, int y) { return translucent.pixel(x, y); })
        }.bytes() << translucent << int(QImage::Format_ARGB32);
    }

    void pictureFormat()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, expected);
        QFETCH(int, format);
        // Zero leaves the number of threads to the decoder, one keeps it from splitting the rows.
        for (int threads : { 0, 1 }) {
            bmp::Options options;
            options.threads = threads;
            const bmp::Decoded decoded = decodeBytes(file, options);
            QVERIFY2(decoded.ok(), qPrintable(decoded.error));
            QCOMPARE(int(decoded.image.format()), format);
            // No more than the format's bytes a pixel, rows padded to 4 bytes as QImage's own.
            const int depth = decoded.image.depth() / 8;
            // For 1101 pixels of three bytes, (3303 + 3) / 4 * 4 is 3304 bytes a row. Both sides
            // are then converted to one format, so the comparison below is about colours and the
            // checks above about how they are stored.
            QCOMPARE(decoded.image.bytesPerLine(), qsizetype((expected.width() * depth + 3) / 4 * 4));
            QCOMPARE(decoded.image.convertToFormat(QImage::Format_ARGB32),
                expected.convertToFormat(QImage::Format_ARGB32));
        }
    }

    // Every value of an n-bit channel widens to round(v * 255 / (2^n - 1)), in each of the converter's
    // paths: 16-bit pixels (one table for all), 32-bit channels of 8 bits (shifts), of up to 16 bits
    // (a table per channel) and wider (arithmetic); as a colour and as alpha.
    void bitfieldsEveryValue_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("alpha");
        for (int bits = 1; bits <= 16; ++bits)
            QTest::newRow(qPrintable(QStringLiteral("16-bit pixel, %1-bit red").arg(bits)))
                << 16 << bits << false;
        for (int bits : { 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 20, 24, 31, 32 })
            QTest::newRow(qPrintable(QStringLiteral("32-bit pixel, %1-bit red").arg(bits)))
                << 32 << bits << false;
        for (int bits : { 1, 2, 4, 8, 11, 16, 24 })
            QTest::newRow(qPrintable(QStringLiteral("32-bit pixel, %1-bit alpha").arg(bits)))
                << 32 << bits << true;
    }

    void bitfieldsEveryValue()
    {
        QFETCH(int, bpp);
        QFETCH(int, bits);
        QFETCH(bool, alpha);
        // Worked out in 64 bits, because a field of 32 bits would need a shift by the full width
        // of a 32-bit number, which C++ leaves undefined.
        const quint64 max = (quint64(1) << bits) - 1;
        // Every value up to 16 bits; beyond, 65536 of them spread evenly, both ends included.
        const quint64 count = std::min<quint64>(max + 1, 65536);
        // Fields of up to 16 bits use i itself. A 17-bit field has a maximum of 131071 and is
        // sampled at i * 131071 / 65535, so i = 1 gives 2 and i = 65535 gives the maximum. The
        // product stays below 2^48.
        auto value = [&](quint64 i) { return count == max + 1 ? i : i * max / (count - 1); };
        const int shift = bpp - bits; // the top bits, so a wide field fills the pixel
        const quint32 mask = quint32(max << shift);
        const int w = 1024, h = int((count + w - 1) / w);
        const QByteArray pixels = rows(w, h, bpp, [&](int x, int y) {
            // The picture is 1024 wide and may have more pixels than there are values: one bit
            // gives two values and still a full row. The pixels left over repeat the last value,
            // and the checking loop stops before them.
            const quint64 i = std::min<quint64>(quint64(y) * w + x, count - 1);
            return quint32(value(i) << shift);
        });
        const Bmp file { 56, w, h, bpp, 3, {},
            alpha ? QVector<quint32> { 0, 0, 0, mask } : QVector<quint32> { mask, 0, 0, 0 }, pixels };
        const bmp::Decoded decoded = decodeBytes(file.bytes());
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        for (quint64 i = 0; i < count; ++i) {
            const QRgb got = decoded.image.pixel(int(i % w), int(i / w));
            const int widened = alpha ? qAlpha(got) : qRed(got);
            // The expected value comes from floating point and so shares no table or shift with
            // the converter. With lround, a result halfway between two numbers goes up.
            const int expected = int(std::lround(double(value(i)) * 255.0 / double(max)));
            if (widened != expected)
                QFAIL(qPrintable(QStringLiteral("value %1 of %2 widens to %3, not %4")
                                     .arg(value(i))
                                     .arg(max)
                                     .arg(widened)
                                     .arg(expected)));
        }
    }

    void alphaBitfields()
    {
        QByteArray px;
        // With the masks below, this pixel has an alpha of 0x80, which is 128, and a red of 255.
        put32(px, 0x80ff0000u);
        // Alpha bitfields (6) after a 40-byte header, and a v5 header with its alpha mask.
        for (const Bmp& file : { Bmp { 40, 1, 1, 32, 6, {}, { 0xff0000u, 0xff00u, 0xffu, 0xff000000u }, px },
                 Bmp { 124, 1, 1, 32, 3, {}, { 0xff0000u, 0xff00u, 0xffu, 0xff000000u }, px } }) {
            const bmp::Decoded decoded = decodeBytes(file.bytes());
            QVERIFY2(decoded.ok(), qPrintable(decoded.error));
            QCOMPARE(decoded.image.format(), QImage::Format_ARGB32);
            QCOMPARE(decoded.image.pixel(0, 0), qRgba(255, 0, 0, 128));
        }
    }

    // Embedded PNG goes to Qt's reader; its alpha survives the full and the scaled decode.
    void embeddedPng()
    {
        QImage picture(60, 40, QImage::Format_ARGB32);
        // One colour all over, so the average of any area is that colour and the reduced picture
        // can be checked exactly. The bytes 10, 200 and 30 differ from one another, which shows a
        // swap of channels.
        picture.fill(qRgba(10, 200, 30, 100));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        const QByteArray file = Bmp { 124, 60, 40, 0, 5, {}, {}, png }.bytes();
        const bmp::Decoded full = decodeBytes(file);
        QVERIFY2(full.ok(), qPrintable(full.error));
        QCOMPARE(full.image.format(), QImage::Format_ARGB32);
        QCOMPARE(full.image.pixel(59, 39), qRgba(10, 200, 30, 100));
        const bmp::Decoded scaled = decodeBytes(file, scaledTo(QSize(16, 16)));
        QVERIFY2(scaled.ok(), qPrintable(scaled.error));
        QCOMPARE(scaled.image.size(), QSize(16, 16));
        QCOMPARE(scaled.image.format(), QImage::Format_ARGB32);
        QCOMPARE(scaled.image.pixel(8, 8), qRgba(10, 200, 30, 100));
        // A stream that is not the PNG the header names is refused, not sniffed for another format.
        QByteArray gif("GIF89a");
        gif.append(64, '\0');
        QVERIFY(!decodeBytes(Bmp { 124, 60, 40, 0, 5, {}, {}, gif }.bytes()).ok());
    }

    // Each direction on its own to no more than the bound, never enlarged; the same for every encoding.
    void scaledSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("smaller than the bound") << QSize(100, 50) << QSize(256, 192) << QSize(100, 50);
        QTest::newRow("both reduced") << QSize(1000, 700) << QSize(256, 192) << QSize(256, 192);
        QTest::newRow("wide") << QSize(1000, 10) << QSize(256, 192) << QSize(256, 10);
        QTest::newRow("tall") << QSize(10, 1000) << QSize(256, 192) << QSize(10, 192);
        QTest::newRow("to one pixel") << QSize(37, 23) << QSize(1, 1) << QSize(1, 1);
        // A bound of nothing still gives one pixel, so a caller gets a picture and not a null
        // image that would look like a refusal.
        QTest::newRow("empty bound") << QSize(37, 23) << QSize(0, 0) << QSize(1, 1);
    }

    void scaledSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, bound);
        QFETCH(QSize, expected);
        // The picture is encoded twice, as 24-bit rows and as run lengths of its grey values,
        // since the two are reduced by different reads of the file. Their colours differ; the size
        // and the format must not.
        const QImage picture = fixtures::picture(source, Qt::darkCyan, true);
        const QByteArray rle = Bmp {
            40, source.width(), source.height(), 8, 1, greyPalette(256), {},
            rle8(source.width(), source.height(), [&](int x, int y) { return qGray(picture.pixel(x, y)); })
        }.bytes();
        for (const QByteArray& file : { fixtures::bmp24(picture), rle }) {
            const bmp::Decoded scaled = decodeBytes(file, scaledTo(bound));
            QVERIFY2(scaled.ok(), qPrintable(scaled.error));
            QCOMPARE(scaled.image.size(), expected);
            // Reduced, 32 bits a pixel for painting scaled; within the bound, the picture as it is.
            QCOMPARE(
                scaled.image.format(), expected == source ? QImage::Format_RGB888 : QImage::Format_RGB32);
        }
    }

    // Stretched, the reduced picture shows what the full one does: close to a smooth scale of the full
    // decode, its flat areas exact, and the same whichever way up the rows are stored.
    void scaledLook_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<QSize>("bound");
        QTest::newRow("24-bit to 80 x 60") << 24 << QSize(80, 60);
        QTest::newRow("24-bit to 256 x 192") << 24 << QSize(256, 192);
        QTest::newRow("1-bit to 64 x 48") << 1 << QSize(64, 48);
        QTest::newRow("8-bit to 33 x 17") << 8 << QSize(33, 17);
    }

    void scaledLook()
    {
        QFETCH(int, bpp);
        QFETCH(QSize, bound);
        const int w = 640, h = 480;
        // Quadrants of flat colour, a gradient band down the middle and fine stripes across it.
        auto colour = [&](int x, int y) -> QRgb {
            // The stripes are two pixels wide and the test for them comes first, so where the two
            // bands cross, the stripes win. The bands leave the corners flat, which the exact
            // check of the corners below depends on.
            if (std::abs(y - h / 2) < 40)
                return (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            if (std::abs(x - w / 2) < 60)
                return qRgb((x * 255) / w, (y * 255) / h, 128);
            return x < w / 2 ? (y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255))
                             : (y < h / 2 ? qRgb(0, 255, 0) : qRgb(255, 255, 0));
        };
        QByteArray bottomUp, topDown;
        if (bpp == 24) {
            QImage picture(w, h, QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture.setPixel(x, y, colour(x, y));
            bottomUp = fixtures::bmp24(picture);
        } else {
            const QVector<QRgb> pal
                = bpp == 1 ? QVector<QRgb> { qRgb(0, 0, 0), qRgb(255, 255, 255) } : greyPalette(256);
            auto index = [&](int x, int y) {
                const QRgb c = colour(x, y);
                // With two colours, grey values above 100 become white. qGray gives 87 for the red
                // quadrant, 39 for blue, 127 for green and 215 for yellow, so the left half turns
                // black and the right half white.
                return bpp == 1 ? quint32(qGray(c) > 100) : quint32(std::min(255, qGray(c)));
            };
            bottomUp = Bmp { 40, w, h, bpp, 0, pal, {}, rows(w, h, bpp, index) }.bytes();
        }
        {
            // The same rows stored top-down.
            const qint64 offset = qFromLittleEndian<quint32>(bottomUp.constData() + 10);
            const int stride = (w * bpp + 31) / 32 * 4;
            topDown = bottomUp.left(offset);
            // The first stored row is the bottom one, so going from the last stored row back to
            // the first puts the top row in front. The negative height written at byte 22 then
            // tells the decoder about the new order; the one without the other would show the
            // picture upside down.
            for (int r = h - 1; r >= 0; --r)
                topDown += bottomUp.mid(offset + qint64(r) * stride, stride);
            qToLittleEndian<qint32>(-h, topDown.data() + 22);
        }
        const QImage full = decodeBytes(bottomUp).image;
        QVERIFY(!full.isNull());
        const QImage reference = full.scaled(bound, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const bmp::Decoded scaled = decodeBytes(bottomUp, scaledTo(bound));
        QVERIFY2(scaled.ok(), qPrintable(scaled.error));
        QCOMPARE(scaled.image.size(), bound);
        const double difference = meanDifference(scaled.image, reference);
        // The reducer is not required to match Qt's smooth scaling bit for bit, so a mean
        // difference below 6 of 255 is accepted. Corners are compared exactly: for a width of 80
        // the last column, 79, corresponds to column 79 * 640 / 80 = 632 of the full picture.
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
        // Corners lie in the flat quadrants.
        for (const QPoint& p : { QPoint(0, 0), QPoint(bound.width() - 1, 0), QPoint(0, bound.height() - 1),
                 QPoint(bound.width() - 1, bound.height() - 1) })
            QCOMPARE(
                scaled.image.pixel(p), full.pixel(p.x() * w / bound.width(), p.y() * h / bound.height()));
        QCOMPARE(pixelsOf(decodeBytes(topDown, scaledTo(bound)).image), pixelsOf(scaled.image));
    }

    // A run-length picture reduces to exactly what the same picture stored uncompressed does.
    void scaledRunLength_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("bound");
        QTest::newRow("both reduced") << QSize(300, 200) << QSize(64, 48);
        QTest::newRow("rows only") << QSize(50, 200) << QSize(64, 48);
        QTest::newRow("columns only") << QSize(300, 20) << QSize(64, 48);
        QTest::newRow("to one pixel") << QSize(30, 20) << QSize(1, 1);
    }

    void scaledRunLength()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, bound);
        const int w = source.width(), h = source.height();
        // Blocks of 7 by 5 pixels share an index, which gives runs to encode whose ends do not
        // line up with the areas that are averaged into one pixel.
        auto index = [&](int x, int y) { return ((x / 7) * 31 + (y / 5) * 17) % 256; };
        const QVector<QRgb> pal = greyPalette(256);
        const QByteArray rle = Bmp { 40, w, h, 8, 1, pal, {}, rle8(w, h, index) }.bytes();
        const QByteArray plain = Bmp {
            40, w, h, 8, 0, pal, {}, rows(w, h, 8, [&](int x, int y) { return quint32(index(x, y)); })
        }.bytes();
        // The full pictures are compared first, so that a difference further down must come from
        // the reduction and not from the test's own encoding.
        QCOMPARE(pixelsOf(decodeBytes(rle).image), pixelsOf(decodeBytes(plain).image));
        const bmp::Decoded fromRle = decodeBytes(rle, scaledTo(bound));
        const bmp::Decoded fromPlain = decodeBytes(plain, scaledTo(bound));
        QVERIFY2(fromRle.ok(), qPrintable(fromRle.error));
        QCOMPARE(fromRle.image.size(), fromPlain.image.size());
        QCOMPARE(pixelsOf(fromRle.image), pixelsOf(fromPlain.image));
    }

    // Worker threads decode at once; each gets what a lone decode gives.
    void concurrentDecodes()
    {
        SKIP_WITHOUT_SHARED_TESTDATA();
        const QStringList names = { "g/pal8.bmp", "g/pal4rle.bmp", "g/rgb16-565.bmp", "q/rgb24prof2.bmp",
            "q/rgba64.bmp", "q/pal1huffmsb.bmp", "q/rgb24png.bmp", "g/rgb32bf.bmp" };
        QStringList jobs;
        // Eight files of different kinds, eight times over, make 64 jobs, so the same file is also
        // likely to be decoded by two threads at once. The width depends on the length of the
        // name, 40 + 10 = 50 for "g/pal8.bmp", which gives the jobs several sizes. blockingMapped
        // keeps the order, so result i belongs to job i.
        for (int i = 0; i < 8; ++i)
            jobs += names;
        const QList<QImage> together = QtConcurrent::blockingMapped(jobs, [](const QString& name) {
            return pictures::loadPicture({ suiteFile(name), QSize(40 + name.size(), 30) }).picture;
        });
        for (int i = 0; i < jobs.size(); ++i) {
            const QImage alone
                = pictures::loadPicture({ suiteFile(jobs[i]), QSize(40 + jobs[i].size(), 30) }).picture;
            QVERIFY(!alone.isNull());
            QCOMPARE(pixelsOf(together[i]), pixelsOf(alone));
        }
    }

    // A device is read through a bounded buffer: refills, rows across its end and rows wider than it
    // give exactly what the bytes in memory give.
    void deviceReadsAsMemory_data()
    {
        QTest::addColumn<QByteArray>("file");
        for (const char* name :
            { "g/pal1.bmp", "g/pal4.bmp", "g/pal4rle.bmp", "g/pal8rle.bmp", "g/pal8os2.bmp",
                "g/rgb16-565.bmp", "g/rgb24.bmp", "g/rgb32bf.bmp", "q/rgb24rle24.bmp", "q/pal1huffmsb.bmp",
                "q/rgb24prof.bmp", "q/rgb24png.bmp", "q/rgb24jpeg.bmp", "q/rgba64.bmp", "q/pal8rlecut.bmp" })
            QTest::newRow(name) << readFile(suiteFile(QString::fromLatin1(name)));
        auto stripes = [](int x, int y) { return quint32((x / 3 + y) * 0x10305u); };
        // Against the 4096-byte buffer of the test, a row of 3001 pixels has 9004 bytes, the 1-bit
        // row below 5004 and the 4-bit row after it 4504, so each needs more than one fill.
        QTest::newRow("24-bit rows wider than the buffer")
            << Bmp { 40, 3001, 5, 24, 0, {}, {}, rows(3001, 5, 24, stripes) }.bytes();
        QTest::newRow("1-bit rows wider than the buffer")
            << Bmp { 40, 40003, 3, 1, 0, greyPalette(2), {}, rows(40003, 3, 1, stripes) }.bytes();
        QTest::newRow("4-bit top-down, odd width") << [&] {
            Bmp b { 40, 9001, 3, 4, 0, greyPalette(16), {}, rows(9001, 3, 4, stripes) };
            // The rows were built bottom-up and are now declared top-down, so the picture appears
            // upside down. That does no harm, as both decodes compared read the same file.
            b.height = -3;
            return b.bytes();
        }();
        QTest::newRow("RLE8 longer than the buffer") << Bmp {
            40, 500, 300, 8, 1, greyPalette(256), {},
            rle8(500, 300, [](int x, int y) { return (x / 2 + y) % 256; })
        }.bytes();
    }

    void deviceReadsAsMemory()
    {
        QFETCH(QByteArray, file);
        if (file.isEmpty()) // a row from the shared suite, on a checkout without it
            SKIP_WITHOUT_SHARED_TESTDATA();
        QVERIFY(!file.isEmpty());
        const QSize bound(37, 23);
        const bmp::Decoded full = decodeBytes(file);
        const bmp::Decoded scaled = decodeBytes(file, scaledTo(bound));
        QVERIFY2(full.ok(), qPrintable(full.error));
        // The small buffer forces refills in the middle of rows and codes. The standard size takes
        // in more at a time, and many of these files fit into a few reads.
        for (qint64 buffer : { qint64(4096), bmp::readBufferBytes }) {
            const bmp::Decoded fromDevice = viaDevice(file, buffer, nullptr);
            QVERIFY2(fromDevice.ok(), qPrintable(fromDevice.error));
            QCOMPARE(fromDevice.image, full.image);
            const bmp::Decoded scaledFromDevice = viaDevice(file, buffer, &bound);
            QVERIFY2(scaledFromDevice.ok(), qPrintable(scaledFromDevice.error));
            QCOMPARE(scaledFromDevice.image, scaled.image);
        }
    }

    // A file cut short by another program after its header was read: never a fault. Uncompressed, it is
    // refused as truncated; compressed, it decodes as the same file short from the start would (nothing
    // of the stream left: all black).
    void shrinksWhileRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("compressed");
        auto colour = [](int x, int y) { return quint32(x * 0x010203u + y * 0x030201u); };
        QTest::newRow("24-bit") << Bmp { 40, 600, 400, 24, 0, {}, {}, rows(600, 400, 24, colour) }.bytes()
                                << false;
        QTest::newRow("24-bit top-down") << [&] {
            Bmp b { 40, 600, 400, 24, 0, {}, {}, rows(600, 400, 24, colour) };
            b.height = -400;
            return b.bytes();
        }() << false;
        QTest::newRow("8-bit")
            << Bmp { 40, 700, 500, 8, 0, greyPalette(256), {}, rows(700, 500, 8, colour) }.bytes() << false;
        QTest::newRow("v5 with profile") << readFile(suiteFile("q/rgb24prof.bmp")) << false;
        QTest::newRow("RLE8") << Bmp {
            40, 600, 400, 8, 1, greyPalette(256), {},
            rle8(600, 400, [](int x, int y) { return (x / 3 + y) % 256; })
        }.bytes() << true;
        QTest::newRow("RLE4") << readFile(suiteFile("g/pal4rle.bmp")) << true;
        QTest::newRow("RLE24") << readFile(suiteFile("q/rgb24rle24.bmp")) << true;
        QTest::newRow("Huffman 1D") << readFile(suiteFile("q/pal1huffmsb.bmp")) << true;
    }

    void shrinksWhileRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, compressed);
        if (file.isEmpty()) // a row from the shared suite, on a checkout without it
            SKIP_WITHOUT_SHARED_TESTDATA();
        QVERIFY(!file.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath("growing.bmp");
        const qint64 pixelsAt = qFromLittleEndian<quint32>(file.constData() + 10);
        const QSize bound(50, 40);
        // The cuts leave nothing, the headers alone, half of the pixels and all but one byte.
        for (qint64 cut : { qint64(0), pixelsAt, pixelsAt + (file.size() - pixelsAt) / 2, file.size() - 1 }) {
            if (!compressed && cut == file.size() - 1)
                continue; // a row the scaled decode does not sample may be the one cut
            for (qint64 buffer : { qint64(4096), bmp::readBufferBytes }) {
                for (const bool scaled : { false, true }) {
                    // Written anew for each decode, because the one before has left the file cut.
                    fixtures::writeFile(path, file);
                    ShrinkingFile shrinking(path, cut);
                    QVERIFY(shrinking.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
                    const bmp::Decoded got = scaled ? bmp::decode(shrinking, readWith(buffer, &bound))
                                                    : bmp::decode(shrinking, readWith(buffer, nullptr));
                    // Proves that the cut took place, that is, that the decoder read at least once
                    // and the resize worked. Without it the checks below could pass on a whole
                    // file.
                    QCOMPARE(QFileInfo(path).size(), cut);
                    const QByteArray where = QStringLiteral("cut %1 of %2, buffer %3%4")
                                                 .arg(cut)
                                                 .arg(file.size())
                                                 .arg(buffer)
                                                 .arg(scaled ? ", scaled" : "")
                                                 .toLatin1();
                    if (!compressed) {
                        QVERIFY2(!got.ok() && got.image.isNull(), where.constData());
                        QVERIFY2(got.error.contains("truncated"), qPrintable(got.error));
                        continue;
                    }
                    QVERIFY2(got.ok(), where.constData());
                    // What was read before the cut still counts.
                    const qint64 present = std::max(cut, shrinking.readBeforeCut());
                    // The pixels were not reached, and a file this short from the start would be
                    // refused. Here the header had been accepted before the cut, so the picture
                    // keeps its full or reduced size and is black.
                    if (present < pixelsAt) {
                        QCOMPARE(got.image.size(),
                            scaled ? decodeBytes(file, scaledTo(bound)).image.size()
                                   : decodeBytes(file).image.size());
                        const QVector<QRgb> pixels = pixelsOf(got.image);
                        QVERIFY2(pixels == QVector<QRgb>(pixels.size(), undefinedPixel), where.constData());
                        continue;
                    }
                    const QByteArray part = file.left(present);
                    const bmp::Decoded shortFile
                        = scaled ? decodeBytes(part, scaledTo(bound)) : decodeBytes(part);
                    QVERIFY2(got.image == shortFile.image, where.constData());
                }
            }
        }
    }

    // The same through a path while another thread cuts the file and writes it back, over and over:
    // each decode gives a picture or a refusal, and the viewer lives.
    void truncatedDuringDecode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("saving.bmp");
        const QByteArray whole = Bmp {
            40, 1000, 750, 24, 0, {}, {}, rows(1000, 750, 24, [](int x, int y) { return quint32(x ^ y); })
        }.bytes();
        fixtures::writeFile(path, whole);
        std::atomic<bool> stop { false };
        std::thread saver([&] {
            // Whole for a while, then cut somewhere and soon written again, as a save repeated.
            for (int i = 0; !stop; ++i) {
                fixtures::writeFile(path, whole);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The length goes through 0, 37, 74, 11, 48 and so on, in percent of the whole. As
                // 37 and 100 have no common factor, all hundred lengths come up before one
                // repeats.
                QFile::resize(path, whole.size() * (i * 37 % 100) / 100);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        int pictures = 0, refusals = 0, cutWhileRead = 0;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; timer.elapsed() < 400; ++i) {
            // Every third decode is a reduced one, so both ways of reading meet the changing file.
            const bmp::Decoded got = i % 3 ? decodePath(path) : decodePath(path, scaledTo(QSize(64, 48)));
            // A picture and an error exclude each other, and one of them must be there. Which of
            // the two comes out depends on timing, so the counts are printed and not checked.
            QVERIFY(got.ok() != got.image.isNull());
            (got.ok() ? pictures : refusals) += 1;
            cutWhileRead += got.error.contains("while");
        }
        // The thread uses path, whole and stop by reference, so it has to be stopped and joined
        // before they go out of scope.
        stop = true;
        saver.join();
        qInfo("%d pictures, %d refusals (%d cut while read)", pictures, refusals, cutWhileRead);
    }

    // Rows split over threads give what one thread gives, bit for bit: every kind, from memory, from a
    // file and through another device. A forced count splits even these small pictures, into bands of a few
    // rows.
    void threadsGiveTheSamePicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        const int w = 301, h = 203; // partial bytes at the row ends, a last band shorter than the others
        auto colour = [](int x, int y) { return quint32((x * 7 + y * 13) * 0x010305u); };
        // Gives a function for the depth that keeps the index below 1 << bpp, as rows() merges
        // pixels smaller than a byte and a wider value would reach into the neighbours.
        auto index
            = [](int bpp) { return [bpp](int x, int y) { return quint32((x / 3 + y) % (1 << bpp)); }; };
        for (int bpp : { 1, 2, 4, 8 })
            QTest::newRow(qPrintable(QStringLiteral("%1-bit").arg(bpp)))
                << Bmp { 40, w, h, bpp, 0, greyPalette(1 << bpp), {}, rows(w, h, bpp, index(bpp)) }.bytes();
        QTest::newRow("16-bit 5-5-5") << Bmp { 40, w, h, 16, 0, {}, {}, rows(w, h, 16, colour) }.bytes();
        QTest::newRow("16-bit bitfields 5-6-5")
            << Bmp { 40, w, h, 16, 3, {}, { 0xf800u, 0x07e0u, 0x001fu }, rows(w, h, 16, colour) }.bytes();
        QTest::newRow("24-bit") << Bmp { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) }.bytes();
        QTest::newRow("24-bit top-down") << [&] {
            Bmp b { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) };
            b.height = -h;
            return b.bytes();
        }();
        QTest::newRow("24-bit, bands read in several pieces")
            << Bmp { 40, 2001, 800, 24, 0, {}, {}, rows(2001, 800, 24, colour) }.bytes();
        QTest::newRow("32-bit") << Bmp { 40, w, h, 32, 0, {}, {}, rows(w, h, 32, colour) }.bytes();
        QTest::newRow("32-bit 10-10-10-2 alpha") << Bmp { 56, w, h, 32, 3, {},
            { 0x3ff00000u, 0x000ffc00u, 0x000003ffu, 0xc0000000u }, rows(w, h, 32, colour) }
                                                        .bytes();
        QTest::newRow("64-bit") << [&] {
            QByteArray pixels;
            // Four channels of two bytes each, written in file order without rows(), which handles
            // up to 32 bits. A row of 301 * 8 = 2408 bytes is already a multiple of four and needs
            // no padding.
            for (int i = 0; i < w * h; ++i)
                for (int c = 0; c < 4; ++c)
                    put16(pixels, quint16((i * 37 + c * 2000) % 8193));
            return Bmp { 40, w, h, 64, 0, {}, {}, pixels }.bytes();
        }();
        QTest::newRow("RLE8") << Bmp {
            40, w, h, 8, 1, greyPalette(256), {},
            rle8(w, h, [](int x, int y) { return (x / 5 + y / 3) % 256; })
        }.bytes();
        const QByteArray wandering
            = Bmp { 40, w, h, 8, 1, greyPalette(256), {}, wanderingRle8(w, h) }.bytes();
        QTest::newRow("RLE8 with deltas, early ends and an end of picture") << wandering;
        // Half the stream and one byte, so the cut may fall inside a code. The picture still
        // loads, and the threads must agree on where its data ends.
        QTest::newRow("RLE8 cut short") << wandering.left(wandering.size() / 2 + 1);
        QTest::newRow("RLE4") << [&] {
            bmpwrite::Indexed picture;
            picture.width = w;
            picture.height = h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    picture.pixels.push_back(std::uint8_t((x / 4 + y / 2) % 16));
            const QVector<QRgb> palette = greyPalette(16);
            picture.palette.assign(palette.begin(), palette.end());
            return bmpwrite::indexed(picture, 4, bmpwrite::Compression::Rle);
        }();
        // These rows are added only where the suite exists, because the test treats an empty file
        // as a failure and does not skip it.
        if (!fixtures::sharedTestData().isEmpty())
            for (const char* name : { "q/rgb24rle24.bmp", "q/pal1huffmsb.bmp", "q/pal8rlecut.bmp",
                     "q/pal4rletrns.bmp", "q/rgb24prof.bmp", "g/pal8os2.bmp", "g/rgb16-565.bmp" })
                QTest::newRow(name) << readFile(suiteFile(QString::fromLatin1(name)));
    }

    void threadsGiveTheSamePicture()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        bmp::Options one;
        one.threads = 1;
        // The reference, decoded on one thread with the default buffer. Errors are compared as
        // well as images, so a split decode cannot fail where the single one succeeds.
        const bmp::Decoded alone = decodeBytes(file, one);
        QVERIFY2(alone.ok(), qPrintable(alone.error));
        QTemporaryDir dir;
        const QString path = fixtures::writeFile(dir.filePath("split.bmp"), file);
        for (int threads : { 2, 3, 8 }) {
            bmp::Options many;
            many.threads = threads;
            const bmp::Decoded split = decodeBytes(file, many);
            QCOMPARE(split.error, alone.error);
            QCOMPARE(split.image, alone.image);
            const bmp::Decoded fromFile = decodePath(path, many);
            QCOMPARE(fromFile.error, alone.error);
            QCOMPARE(fromFile.image, alone.image);
            // The buffer size changes where each band's reads begin and end, which must not show
            // in the picture, so each thread count is tried with both sizes.
            for (qint64 buffer : { qint64(4096), bmp::readBufferBytes }) {
                many.bufferBytes = buffer;
                QByteArray copy = file;
                QBuffer device(&copy);
                QVERIFY(device.open(QIODevice::ReadOnly));
                const bmp::Decoded read = bmp::decode(device, many);
                QCOMPARE(read.error, alone.error);
                QCOMPARE(read.image, alone.image);
            }
        }
    }

    // A file cut short after its header was read: threads read short as one does.
    void threadsWhenFileShrinks_data()
    {
        QTest::addColumn<QByteArray>("file");
        const int w = 400, h = 300;
        QTest::newRow("24-bit") << Bmp {
            40, w, h, 24, 0, {}, {},
            rows(w, h, 24, [](int x, int y) { return quint32(x * 0x010203u + y * 0x030201u); })
        }.bytes();
        QTest::newRow("RLE8") << Bmp { 40, w, h, 8, 1, greyPalette(256), {}, wanderingRle8(w, h) }.bytes();
    }

    void threadsWhenFileShrinks()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("cut.bmp");
        const qint64 pixelsAt = qFromLittleEndian<quint32>(file.constData() + 10);
        for (qint64 cut : { pixelsAt, pixelsAt + (file.size() - pixelsAt) / 3, file.size() - 100 }) {
            QList<bmp::Decoded> results;
            // The file is written and cut anew for each of the two decodes, so both meet the same
            // change. The one-thread result comes first and is the reference; it may be a refusal,
            // for the 24-bit file, or a partly black picture, for the run lengths, and the other
            // has to equal it in either case.
            for (int threads : { 1, 4 }) {
                fixtures::writeFile(path, file);
                ShrinkingFile shrinking(path, cut);
                QVERIFY(shrinking.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
                bmp::Options options;
                options.threads = threads;
                // A small buffer leaves most of the pixels unread at the moment of the cut, so the
                // threads do run into the missing part.
                options.bufferBytes = 4096;
                results << bmp::decode(shrinking, options);
            }
            QCOMPARE(results[1].error, results[0].error);
            QCOMPARE(results[1].image, results[0].image);
        }
    }

    // A reduced decode read in bands on several threads, as a first look on screen reads it, gives what
    // the forward read gives, bit for bit; a file cut short after its header fails as it does.
    void reducedInBandsGivesTheSamePicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("bound");
        auto colour = [](int x, int y) { return quint32((x * 7 + y * 13) * 0x010305u); };
        const int w = 1001, h = 707;
        const QByteArray rgb24 = Bmp { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) }.bytes();
        QTest::newRow("24-bit, to a screen") << rgb24 << QSize(640, 480);
        // The width equals the picture's, so the rows are reduced from 707 to 3 and the columns
        // not at all. The next row asks for 500 of 707, where the areas for neighbouring output
        // rows cover fewer than two source rows each.
        QTest::newRow("24-bit, a few rows") << rgb24 << QSize(1001, 3);
        QTest::newRow("24-bit, more rows than half") << rgb24 << QSize(200, 500);
        QTest::newRow("24-bit top-down") << [&] {
            Bmp b { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) };
            b.height = -h;
            return b.bytes();
        }() << QSize(333, 222);
        QTest::newRow("32-bit 10-10-10-2 alpha") << Bmp { 56, w, h, 32, 3, {},
            { 0x3ff00000u, 0x000ffc00u, 0x000003ffu, 0xc0000000u }, rows(w, h, 32, colour) }
                                                        .bytes()
                                                 << QSize(500, 300);
        auto index = [](int x, int y) { return quint32((x / 3 + y) % 256); };
        QTest::newRow("8-bit") << Bmp { 40, w, h, 8, 0, greyPalette(256), {}, rows(w, h, 8, index) }.bytes()
                               << QSize(400, 400);
        QTest::newRow("1-bit") << Bmp {
            40, w, h, 1, 0, greyPalette(2), {},
            rows(w, h, 1, [](int x, int y) { return quint32((x / 5 + y / 3) % 2); })
        }.bytes() << QSize(101, 70);
        if (!fixtures::sharedTestData().isEmpty())
            QTest::newRow("q/rgb24prof.bmp") << readFile(suiteFile("q/rgb24prof.bmp")) << QSize(40, 30);
    }

    void reducedInBandsGivesTheSamePicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, bound);
        QVERIFY(!file.isEmpty());
        // The default options leave out the reading in bands, which makes this the forward read
        // that the others are measured against.
        const bmp::Decoded forward = decodeBytes(file, scaledTo(bound));
        QVERIFY2(forward.ok(), qPrintable(forward.error));
        QTemporaryDir dir;
        const QString path = dir.filePath("first.bmp");
        const qint64 pixelsAt = qFromLittleEndian<quint32>(file.constData() + 10);
        for (int threads : { 2, 3, 8 }) {
            bmp::Options options = scaledTo(bound);
            options.readInBands = true;
            options.threads = threads;
            const bmp::Decoded banded = decodeBytes(file, options);
            QVERIFY2(banded.ok(), qPrintable(banded.error));
            QCOMPARE(banded.image, forward.image);
            fixtures::writeFile(path, file);
            QCOMPARE(decodePath(path, options).image, forward.image);
            // A third of the bytes after the pixel offset is left, so some bands lie wholly behind
            // the cut. One band that fails must make the whole decode fail: the image has to be
            // null and not filled in part.
            ShrinkingFile shrinking(path, pixelsAt + (file.size() - pixelsAt) / 3);
            QVERIFY(shrinking.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
            const bmp::Decoded cut = bmp::decode(shrinking, options);
            QVERIFY(cut.image.isNull());
            QVERIFY2(cut.error.contains("truncated"), qPrintable(cut.error));
        }
    }

    // The top-left corner decoded on its own is the whole picture's corner, pixel for pixel, whichever
    // way the rows are stored; a compressed picture has none, and a file cut short fails.
    void cornerIsTheWholePicturesCorner_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("corner");
        QTest::addColumn<bool>("inPlace");
        auto colour = [](int x, int y) { return quint32((x * 7 + y * 13) * 0x010305u); };
        const int w = 301, h = 203;
        const QByteArray rgb24 = Bmp { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) }.bytes();
        QTest::newRow("24-bit") << rgb24 << QSize(100, 50) << true;
        QTest::newRow("24-bit, wider than the picture") << rgb24 << QSize(1000, 20) << true;
        QTest::newRow("24-bit, one row") << rgb24 << QSize(301, 1) << true;
        QTest::newRow("24-bit top-down") << [&] {
            Bmp b { 40, w, h, 24, 0, {}, {}, rows(w, h, 24, colour) };
            b.height = -h;
            return b.bytes();
        }() << QSize(77, 99) << true;
        // 13 pixels are one byte and five bits, so the last byte of each corner row is used in
        // part and the other three bits must not appear.
        QTest::newRow("1-bit, a part of a byte") << Bmp {
            40, w, h, 1, 0, greyPalette(2), {},
            rows(w, h, 1, [](int x, int y) { return quint32((x / 3 + y) % 2); })
        }.bytes() << QSize(13, 40) << true;
        QTest::newRow("8-bit") << Bmp { 40, w, h, 8, 0, greyPalette(256), {},
            rows(w, h, 8,
                [](int x, int y) {
                    return quint32((x + y) % 256);
                }) }.bytes() << QSize(150, 150)
                               << true;
        QTest::newRow("32-bit 10-10-10-2 alpha") << Bmp { 56, w, h, 32, 3, {},
            { 0x3ff00000u, 0x000ffc00u, 0x000003ffu, 0xc0000000u }, rows(w, h, 32, colour) }
                                                        .bytes()
                                                 << QSize(64, 64) << true;
        QTest::newRow("RLE8") << Bmp { 40, w, h, 8, 1, greyPalette(256), {}, wanderingRle8(w, h) }.bytes()
                              << QSize(64, 64) << false;
        if (!fixtures::sharedTestData().isEmpty())
            QTest::newRow("q/rgb24prof.bmp")
                << readFile(suiteFile("q/rgb24prof.bmp")) << QSize(40, 30) << true;
    }

    void cornerIsTheWholePicturesCorner()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, corner);
        QFETCH(bool, inPlace);
        QVERIFY(!file.isEmpty());
        QBuffer probed(&file);
        QVERIFY(probed.open(QIODevice::ReadOnly));
        // probe() tells beforehand whether a corner can be read by itself. Run lengths have to be
        // decoded from the start to find a row, so for them it must say no and the decode below
        // must fail.
        QCOMPARE(bmp::probe(probed).rowsInPlace, inPlace);
        bmp::Options options;
        options.corner = corner;
        const bmp::Decoded got = decodeBytes(file, options);
        if (!inPlace) {
            QVERIFY(got.image.isNull());
            QVERIFY(!got.ok());
            return;
        }
        QVERIFY2(got.ok(), qPrintable(got.error));
        const bmp::Decoded whole = decodeBytes(file);
        // The corner is cut to the picture in each direction: 1000 x 20 on a picture of 301 x 203
        // gives 301 x 20.
        const QSize expected = corner.boundedTo(whole.image.size());
        QCOMPARE(got.image.size(), expected);
        QCOMPARE(got.image.format(), whole.image.format());
        QCOMPARE(got.image, whole.image.copy(QRect(QPoint(0, 0), expected)));
        // Cut inside the corner's rows: the file's last, bottom-up, or its first, top-down. (A cut beside
        // the corner, in the last row's pixels right of it, is not read at all.)
        QTemporaryDir dir;
        const QString path = fixtures::writeFile(dir.filePath("corner.bmp"), file);
        const qint64 pixelsAt = qFromLittleEndian<quint32>(file.constData() + 10);
        const bool topDown = qFromLittleEndian<qint32>(file.constData() + 22) < 0;
        ShrinkingFile shrinking(path, topDown ? pixelsAt : pixelsAt + (file.size() - pixelsAt) / 2);
        QVERIFY(shrinking.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const bmp::Decoded cut = bmp::decode(shrinking, options);
        QVERIFY(cut.image.isNull());
        QVERIFY2(cut.error.contains("truncated"), qPrintable(cut.error));
    }

    // Decodes that run on the global pool (as thumbnails do) and split their rows over the same pool:
    // none waits for a thread that never comes, and each gives what one thread gives.
    void threadsFromInsideThePool()
    {
        const int w = 1500, h = 800; // above the size at which a decode splits by itself
        const QByteArray file = Bmp {
            40, w, h, 24, 0, {}, {},
            rows(w, h, 24, [](int x, int y) { return quint32(x * 0x000103u ^ y * 0x010300u); })
        }.bytes();
        bmp::Options one;
        one.threads = 1;
        const QImage alone = decodeBytes(file, one).image;
        QVERIFY(!alone.isNull());
        QList<int> jobs;
        // Three jobs for each thread of the pool keep all of them busy while the decodes ask the
        // same pool for more. A decode that waited for helpers without working itself would hang
        // here. The jobs take turns between the decoder's own choice, 2 threads and 16.
        for (int i = 0; i < 3 * QThreadPool::globalInstance()->maxThreadCount(); ++i)
            jobs << (i % 3 == 0 ? 0 : i % 3 == 1 ? 2 : 16);
        const QList<QImage> got = QtConcurrent::blockingMapped(jobs, [&](int threads) {
            bmp::Options options;
            options.threads = threads;
            return decodeBytes(file, options).image;
        });
        for (const QImage& image : got)
            QVERIFY(image == alone);
    }

    // A full decode reduced gives what the reduced decode of the file gives, bit for bit: every kind of
    // the suite (colour profiles, embedded streams, run lengths included), whatever the thread count.
    void reduceMatchesScaledDecode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("bound");
        // Both directions reduced, mostly the rows, mostly the columns, and everything into one
        // pixel. For a small picture some of these bounds leave one direction as it is.
        const QList<QSize> bounds = { QSize(37, 23), QSize(200, 10), QSize(20, 200), QSize(1, 1) };
        const QByteArray large = fixtures::bmp24(fixtures::picture(QSize(1280, 960), Qt::darkCyan, true));
        for (const QSize& bound : { QSize(256, 192), QSize(1279, 3) })
            QTest::newRow(qPrintable(
                QStringLiteral("1280 x 960 24-bit to %1 x %2").arg(bound.width()).arg(bound.height())))
                << large << bound;
        if (fixtures::sharedTestData().isEmpty())
            return;
        for (const char* group : { "g", "q" })
            for (const QString& name : QDir(suiteFile(QString::fromLatin1(group))).entryList({ "*.bmp" }))
                for (const QSize& bound : bounds)
                    QTest::newRow(qPrintable(QStringLiteral("%1/%2 to %3 x %4")
                                                 .arg(QLatin1String(group), name)
                                                 .arg(bound.width())
                                                 .arg(bound.height())))
                        << readFile(suiteFile(QString::fromLatin1(group) + "/" + name)) << bound;
    }

    void reduceMatchesScaledDecode()
    {
        QFETCH(QByteArray, file);
        QFETCH(QSize, bound);
        const bmp::Decoded full = decodeBytes(file);
        const bmp::Decoded scaled = decodeBytes(file, scaledTo(bound));
        // Comes before the early return, so a file the decoder refuses is still checked: the
        // reduced decode must give the same reason as the full one.
        QCOMPARE(scaled.error, full.error);
        if (!full.ok())
            return; // a refused file has nothing to reduce
        for (int threads : { 0, 1, 3 }) {
            const bmp::Decoded reduced = bmp::reduce(full.image, bound, threads);
            QVERIFY2(reduced.ok(), qPrintable(reduced.error));
            QCOMPARE(reduced.image, scaled.image);
        }
    }

    // A reduced decode reads the file forward in whole buffers, whichever way its rows are stored: a
    // disk reads ahead only what is read in order. It seeks only over gaps of a whole buffer or more.
    void reducedDecodeReadsInRuns_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<QSize>("bound");
        QTest::addColumn<qint64>("bufferBytes");
        QTest::addColumn<bool>("gapsOfAWholeBuffer");
        const qint64 big = bmp::readBufferBytes, small = qint64(64) << 10;
        QTest::newRow("4000 x 3000 24-bit to a thumbnail")
            << QSize(4000, 3000) << 24 << false << QSize(256, 192) << big << false;
        QTest::newRow("4000 x 3000 24-bit top-down to a thumbnail")
            << QSize(4000, 3000) << 24 << true << QSize(256, 192) << big << false;
        QTest::newRow("2000 x 1500 8-bit to a thumbnail")
            << QSize(2000, 1500) << 8 << false << QSize(256, 192) << big << false;
        QTest::newRow("3001 x 2000 1-bit to a thumbnail")
            << QSize(3001, 2000) << 1 << false << QSize(256, 192) << big << false;
        // A row has 90000 bytes and the buffer 65536, so no fill holds a whole row.
        QTest::newRow("rows wider than the buffer")
            << QSize(30000, 200) << 24 << false << QSize(256, 100) << small << false;
        // One output row stands for 1200 / 8 = 150 stored rows of 12000 bytes, 1.8 million bytes
        // against a buffer of 65536. The rows that are not needed leave gaps worth a seek.
        QTest::newRow("few rows of many, small buffer")
            << QSize(4000, 1200) << 24 << false << QSize(64, 8) << small << true;
        QTest::newRow("few rows of many, top-down")
            << QSize(4000, 1200) << 24 << true << QSize(64, 8) << small << true;
    }

    void reducedDecodeReadsInRuns()
    {
        QFETCH(QSize, size);
        QFETCH(int, bpp);
        QFETCH(bool, topDown);
        QFETCH(QSize, bound);
        QFETCH(qint64, bufferBytes);
        QFETCH(bool, gapsOfAWholeBuffer);
        Bmp b {
            40, size.width(), size.height(), bpp, 0, bpp <= 8 ? greyPalette(1 << bpp) : QVector<QRgb>(), {},
            rows(size.width(), size.height(), bpp, [](int x, int y) { return quint32(x * 7 + y * 0x10305); })
        };
        if (topDown)
            b.height = -size.height();
        const QByteArray file = b.bytes();
        CountingDevice device(file);
        const bmp::Decoded reduced = bmp::decode(device, scaledTo(bound, bmp::maxPixels, bufferBytes));
        QVERIFY2(reduced.ok(), qPrintable(reduced.error));
        const bmp::Decoded full = decodeBytes(file);
        // The counts below mean something only if the picture is right, so it is compared with the
        // full decode reduced afterwards.
        QCOMPARE(reduced.image, bmp::reduce(full.image, bound).image);
        // Header reads aside, every read but the last of a run fills at least half the buffer.
        const qint64 runs = device.seeks() + 1;
        // Reads of at least half a buffer number at most twice the bytes divided by the buffer
        // size. Each run may add one short read at its end, and the header two. For 655360 bytes
        // through a buffer of 65536 without a seek, the limit is 20 + 1 + 2 = 23 reads.
        QVERIFY2(device.reads() <= 2 * device.bytesRead() / bufferBytes + runs + 2,
            qPrintable(QStringLiteral("%1 reads of %2 bytes, %3 seeks")
                           .arg(device.reads())
                           .arg(device.bytesRead())
                           .arg(device.seeks())));
        if (gapsOfAWholeBuffer) {
            // Proof that the gaps are skipped: a decoder that read through them would take in the
            // whole file. In the other rows one seek at most is allowed, so there the gaps are
            // read through.
            QVERIFY2(device.bytesRead() < file.size() / 2, qPrintable(QString::number(device.bytesRead())));
        } else {
            QVERIFY2(device.seeks() <= 1, qPrintable(QString::number(device.seeks())));
        }
    }

    // A decode the caller stops wanting stops at its next row or band: it reads little more, and gives
    // neither a picture nor a refusal.
    void cancelStopsBetweenRows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<int>("threads");
        QTest::addColumn<double>("cancelAt"); // the part of the file read when the flag is set
        const int w = 1500, h = 1200;
        const QByteArray rgb = Bmp {
            40, w, h, 24, 0, {}, {}, rows(w, h, 24, [](int x, int y) { return quint32(x * 7 + y * 0x10305); })
        }.bytes();
        // Every pixel a run of its own: the stream is as long as the picture.
        const QByteArray rle = Bmp {
            40, w, h, 8, 1, greyPalette(256), {},
            rle8(w, h, [](int x, int y) { return (x * 7 + y * 13) % 256; })
        }.bytes();
        QTest::newRow("24-bit, reduced") << rgb << true << 1 << 0.1;
        QTest::newRow("24-bit, on one thread") << rgb << false << 1 << 0.1;
        QTest::newRow("24-bit, in bands on four threads") << rgb << false << 4 << 0.1;
        QTest::newRow("RLE8, reduced") << rle << true << 1 << 0.1;
        QTest::newRow("RLE8, on one thread") << rle << false << 1 << 0.1;
        QTest::newRow("RLE8, in bands on four threads") << rle << false << 4 << 0.1;
        QTest::newRow("24-bit, cancelled before it starts") << rgb << false << 1 << 0.0;
    }

    void cancelStopsBetweenRows()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, reduced);
        QFETCH(int, threads);
        QFETCH(double, cancelAt);
        bmp::Options options;
        options.threads = threads;
        // 64 KB is small beside these files of several megabytes, so the decode is still far from
        // the end when a tenth has been read, and one more read for each thread stays well below
        // the quarter allowed further down.
        options.bufferBytes = qint64(64) << 10;
        if (reduced)
            options.bound = QSize(64, 48);
        // The 24-bit file has 54 + 4500 * 1200 = 5400054 bytes, so its token is cancelled once
        // 540005 bytes have been read. A share of 0 cancels it in the device's constructor, before
        // the decode begins.
        CancellingDevice device(file, qint64(double(file.size()) * cancelAt));
        options.cancel = device.cancel();
        const DecoderLog log;
        QLoggingCategory::setFilterRules(QStringLiteral("pikomiru.decoder.debug=true"));
        const bmp::Decoded decoded = bmp::decode(device, options);
        // A cancelled decode has a state of its own: it is not ok, has no picture, and its flag
        // tells it from a refused file, which a caller would report to the user.
        QVERIFY(decoded.cancelled);
        QVERIFY(!decoded.ok());
        QVERIFY(decoded.image.isNull());
        // A refusal is logged; a cancelled decode was refused nothing.
        QVERIFY(DecoderLog::messages().isEmpty());
        QVERIFY2(device.bytesRead() < file.size() / 4,
            qPrintable(QStringLiteral("%1 of %2 bytes").arg(device.bytesRead()).arg(file.size())));
        // At most the read each thread was in, and one to find the next row.
        QVERIFY2(
            device.readsAfterCancel() <= threads + 1, qPrintable(QString::number(device.readsAfterCancel())));

        // Not cancelled, the same decode goes to the end.
        options.cancel = workers::CancelToken::none();
        QVERIFY(device.seek(0));
        QVERIFY(bmp::decode(device, options).ok());
    }

    // The command-line tool: a refused file gives exactly one line, its reason, whatever Qt's readers
    // log on the way; a good one gives none.
    void commandLineTool_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The start of a real JPEG followed by filler, so Qt's reader accepts the kind of file and
        // fails later, where it may log messages of its own. The lengths given here and for the
        // PNG below are needed because the bytes contain zeros.
        QByteArray jpeg("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11);
        jpeg.append(200, '\x13');
        QTest::newRow("unreadable embedded JPEG") << Bmp { 40, 8, 8, 0, 4, {}, {}, jpeg }.bytes();
        QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
        png.append(40, '\x01');
        QTest::newRow("unreadable embedded PNG") << Bmp { 40, 8, 8, 0, 5, {}, {}, png }.bytes();
        QTest::newRow("not a bitmap") << QByteArray("GIF89a, and then no bitmap at all");
        // 8 rows of 24 bytes would be 192 bytes of pixels, and 50 are there.
        QTest::newRow("truncated") << Bmp { 40, 8, 8, 24, 0, {}, {}, QByteArray(50, 'x') }.bytes();
        QTest::newRow("good") << fixtures::bmp24(fixtures::picture(QSize(8, 8), Qt::red));
    }

    void commandLineTool()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir dir;
        const QString path = fixtures::writeFile(dir.filePath("in.bmp"), file);
        QProcess run;
        // The folder comes from a macro set when the test is built and is joined to the name by
        // the compiler, so the tool has to be built into that folder before the test runs.
        run.start(QStringLiteral(PIKOMIRU_BIN_DIR "/bmpdecode"), { path });
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        const QByteArray err = run.readAllStandardError();
        // The same bytes are decoded in this process to learn which result and which text to
        // expect, so the test does not repeat the wording of the reasons.
        const bmp::Decoded decoded = decodeBytes(file);
        if (decoded.ok()) {
            QCOMPARE(run.exitCode(), 0);
            QCOMPARE(err, QByteArray());
        } else {
            QCOMPARE(run.exitCode(), 1);
            // A console program on Windows ends its lines with CR LF.
            const QString text
                = QString::fromLocal8Bit(err).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // The whole error output is compared, not just searched, so a second line from one of
            // Qt's readers makes the test fail.
            QCOMPARE(text, path + QStringLiteral(": ") + decoded.error + '\n');
        }
    }

    // Anything but a regular file is refused at once, as the viewer refuses it: a FIFO would block
    // the read until something wrote to it.
    void commandLineToolRefusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
#ifndef Q_OS_WIN
        QTest::newRow("FIFO") << "fifo";
#endif
    }

    void commandLineToolRefusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("in.bmp");
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir("in.bmp"));
#ifndef Q_OS_WIN
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        QProcess run;
        run.start(QStringLiteral(PIKOMIRU_BIN_DIR "/bmpdecode"), { path });
        const bool finished = run.waitForFinished(10000);
        // A tool stuck on the FIFO would wait for a writer that does not come. It is ended before
        // the check, because a failing QVERIFY leaves the function at once.
        if (!finished)
            run.kill();
        QVERIFY(finished);
        QCOMPARE(run.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(run.readAllStandardError())
                    .contains(QStringLiteral("not a regular file")));
    }

    void loader()
    {
        QTemporaryDir dir;
        const QString text = fixtures::writeFile(dir.filePath("text.bmp"), "just some text, not a picture");
        const QString good = fixtures::writeBitmap(dir.filePath("good.bmp"), QSize(30, 20), Qt::magenta);
        // An empty path means that there is nothing to show: the load succeeds with a null
        // picture, with or without a bound. Callers therefore cannot take ok() alone as a sign
        // that there is a picture.
        QVERIFY(pictures::loadPicture({ QString() }).ok());
        QVERIFY(pictures::loadPicture({ QString() }).picture.isNull());
        QVERIFY(pictures::loadPicture({ QString(), QSize(8, 8) }).picture.isNull());
        // A missing file, a file of another kind and a folder all have to come back with an error
        // text, for the full and for the reduced load.
        for (const QString& bad : { dir.filePath("missing.bmp"), text, dir.path() }) {
            QVERIFY(!pictures::loadPicture({ bad }).error.isEmpty());
            QVERIFY(!pictures::loadPicture({ bad, QSize(8, 8) }).error.isEmpty());
        }
        const pictures::PictureLoad loaded = pictures::loadPicture({ good });
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.picture.size(), QSize(30, 20));
        QCOMPARE(loaded.picture.pixel(29, 19), QColor(Qt::magenta).rgb());
        // The bound of 10 x 100 narrows the width from 30 to 10 and leaves the height at 20. The
        // directions are reduced separately and the shape is not kept, so whoever paints the
        // picture has to stretch it back.
        QCOMPARE(pictures::loadPicture({ good, QSize(10, 100) }).picture.size(), QSize(10, 20));
    }
};

QTEST_GUILESS_MAIN(TestBmpDecoder)
#include "tst_bmpdecoder.moc"
