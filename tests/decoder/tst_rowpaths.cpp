// The row converters' vector paths against the scalar one: every path this CPU runs gives the same
// pixels, over whole files (the conformance suite, the samples, written fixtures) and over single rows of
// every width around the vector steps, in buffers exactly as long as the pixels.
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"
#include "decoder/detail/RowConverter.h"
#include "decoder/detail/RowConverterSimd.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>
#include <memory>
#include <vector>

using bmp::detail::RowPath;

// Each test computes a reference result with the scalar row path selected, then repeats the same
// work with each vector path selected and demands identical bytes. The path in force is shared
// state, changed through setRowPath, so it is set before the converter, decode or reduction it
// should govern, and a PathScope puts the old one back at the end. Rows go straight to
// RowConverter and packTo888, pictures in memory to bmp::reduce, and file bytes to bmp::decode by
// way of compareDecodes. Inputs that are generated come from fixed seeds, so a failing row fails
// again with the same data.
Q_DECLARE_METATYPE(bmp::detail::RowPath)

namespace {

// The paths to hold against scalar.
std::vector<RowPath> vectorPaths()
{
    // The erase relies on supportedRowPaths listing scalar first and never being empty. With
    // scalar alone the result is empty, and the loops over it would compare nothing, which is why
    // initTestCase skips in that case.
    std::vector<RowPath> paths = bmp::detail::supportedRowPaths();
    paths.erase(paths.begin()); // scalar
    return paths;
}

// Restores the path the process started on.
struct PathScope
{
    // Reads the path in force at construction, so a scope must be declared before the first
    // setRowPath. QVERIFY2 returns from the function when it fails, and the destructor restores
    // the path on that way out too.
    RowPath before = bmp::detail::rowPath();
    ~PathScope() { bmp::detail::setRowPath(before); }
};

// Every byte of every pixel, and the error.
QString difference(const bmp::Decoded& a, const bmp::Decoded& b)
{
    // Two failures with the same text count as agreement, so a caller that needs a successful
    // result must check for it separately.
    if (a.error != b.error)
        return QStringLiteral("error '%1' against '%2'").arg(a.error, b.error);
    if (a.image.size() != b.image.size() || a.image.format() != b.image.format())
        return QStringLiteral("size or format differs");
    // Counts pixel bytes only, not the padding that fills a scan line up to its alignment, which
    // has no defined content. A row of 7 pixels at 24 bits compares 7 * 24 / 8 = 21 bytes,
    // although the line takes 24.
    const qsizetype bytes = qsizetype(a.image.width()) * a.image.depth() / 8;
    for (int y = 0; y < a.image.height(); ++y)
        if (std::memcmp(a.image.constScanLine(y), b.image.constScanLine(y), size_t(bytes)) != 0)
            return QStringLiteral("row %1 differs").arg(y);
    // An empty string means equal; callers test it with isEmpty and otherwise print it.
    return {};
}

// Opens a fresh buffer for each decode, so every run reads from the first byte. Leaving out the
// bound passes an empty optional.
bmp::Decoded decodeBytes(const QByteArray& bytes, int threads, std::optional<QSize> bound = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    bmp::Options options;
    options.threads = threads;
    options.bound = bound;
    return bmp::decode(buffer, options);
}

// A picture of noise, so that every byte of every pixel counts.
QImage noise(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// Indices run from 0 to colours - 1 and the palette gets exactly that many entries, so no pixel
// points past it. An index is stored in one byte, so colours must lie between 1 and 256.
bmpwrite::Indexed indexedNoise(int width, int height, int colours, quint32 seed)
{
    QRandomGenerator random(seed);
    bmpwrite::Indexed picture;
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(std::uint8_t(random.bounded(colours)));
    for (int i = 0; i < colours; ++i)
        picture.palette.push_back(random.generate() | 0xff000000u);
    return picture;
}

// A row converter's header: the kind a row of bpp bits and these masks (alpha, red, green, blue) is.
std::unique_ptr<bmp::detail::Header> header(int bpp, const std::array<quint32, 4>& masks, quint32 seed)
{
    auto h = std::make_unique<bmp::detail::Header>();
    h->bpp = bpp;
    h->alpha.set(masks[0]);
    h->red.set(masks[1]);
    h->green.set(masks[2]);
    h->blue.set(masks[3]);
    // Alpha counts as present exactly when its mask has a bit set, so a kind with all-zero masks
    // is opaque.
    h->hasAlpha = masks[0] != 0;
    QRandomGenerator random(seed);
    // Fills the whole palette, not just the entries the depth can reach, so that any index in a
    // random row finds a colour that depends only on the seed.
    for (QRgb& c : h->palette)
        c = random.generate() | 0xff000000u;
    return h;
}

} // namespace

class TestRowPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip here, in initTestCase, makes Qt Test skip all the test functions of the class.
        if (vectorPaths().empty())
            QSKIP("this CPU has no vector path");
        qInfo("paths held against scalar:");
        for (RowPath p : vectorPaths())
            qInfo("  %s", bmp::detail::rowPathName(p));
    }

    void rows_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<quint32>("alphaMask");
        QTest::addColumn<quint32>("redMask");
        QTest::addColumn<quint32>("greenMask");
        QTest::addColumn<quint32>("blueMask");
        QTest::addColumn<int>("width");
        struct Kind
        {
            const char* name;
            int bpp;
            // In the order alpha, red, green, blue, the same order as the columns above and as
            // header() reads them. An empty initializer leaves all four zero.
            std::array<quint32, 4> masks;
        };
        const Kind kinds[] = {
            { "1 bit", 1, {} },
            { "4 bits", 4, {} },
            { "8 bits", 8, {} },
            { "16 bits 565", 16, { 0, 0xf800, 0x07e0, 0x001f } },
            { "16 bits 4444", 16, { 0xf000, 0x0f00, 0x00f0, 0x000f } },
            { "24 bits", 24, {} },
            { "32 bits", 32, { 0, 0xff0000, 0xff00, 0xff } },
            { "32 bits with alpha", 32, { 0xff000000u, 0xff0000, 0xff00, 0xff } },
            { "32 bits masks RGBA", 32, { 0xff, 0xff000000u, 0xff0000, 0xff00 } },
            { "32 bits masks no alpha", 32, { 0, 0xff, 0xff00, 0xff0000 } },
            { "32 bits 10-10-10", 32, { 0, 0x3ff00000, 0xffc00, 0x3ff } },
        };
        // Every width up to a few vector steps, then around the wider steps' multiples.
        std::vector<int> widths;
        for (int w = 1; w <= 70; ++w)
            widths.push_back(w);
        for (int w : { 95, 96, 97, 127, 128, 129, 191, 255, 256, 257, 1000, 1021 })
            widths.push_back(w);
        // The 11 kinds by 82 widths (1 to 70 and 12 more) give 902 rows.
        for (const Kind& k : kinds)
            for (int w : widths)
                QTest::addRow("%s, %d wide", k.name, w)
                    << k.bpp << k.masks[0] << k.masks[1] << k.masks[2] << k.masks[3] << w;
    }

    void rows()
    {
        QFETCH(int, bpp);
        QFETCH(quint32, alphaMask);
        QFETCH(quint32, redMask);
        QFETCH(quint32, greenMask);
        QFETCH(quint32, blueMask);
        QFETCH(int, width);
        const PathScope scope;
        // Has to outlive the converters below, which are built from it by reference.
        const auto h = header(bpp, { alphaMask, redMask, greenMask, blueMask }, quint32(width));
        // Exactly the row's bytes, and exactly the output's: a vector step past either end is a fault
        // the sanitizers see.
        QRandomGenerator random(quint32(width * 31 + bpp));
        // Bits are rounded up to whole bytes, without the padding to four bytes that rows have in
        // a file. At 4 bits, 3 pixels are 12 bits, and (12 + 7) / 8 gives 2 bytes; the unused half
        // of the last byte is random as well.
        std::vector<uchar> row(size_t((qint64(width) * bpp + 7) / 8));
        for (uchar& b : row)
            b = uchar(random.bounded(256));
        // Selected before the converter is built and left in force through packTo888, which takes
        // no converter and so can learn the path only from this setting.
        bmp::detail::setRowPath(RowPath::Scalar);
        const bmp::detail::RowConverter scalar(*h);
        std::vector<QRgb> expected32(static_cast<size_t>(width));
        std::vector<uchar> expected888(size_t(width) * 3);
        scalar.convert(row.data(), expected32.data(), width);
        scalar.convert888(row.data(), expected888.data(), width);
        std::vector<uchar> expectedPacked(size_t(width) * 3);
        bmp::detail::packTo888(expected32.data(), expectedPacked.data(), width);
        for (RowPath path : vectorPaths()) {
            bmp::detail::setRowPath(path);
            const bmp::detail::RowConverter converter(*h);
            std::vector<QRgb> got32(static_cast<size_t>(width));
            std::vector<uchar> got888(size_t(width) * 3);
            converter.convert(row.data(), got32.data(), width);
            converter.convert888(row.data(), got888.data(), width);
            std::vector<uchar> packed(size_t(width) * 3);
            // Packs the scalar pixels, not this path's own, so an error in convert cannot show up
            // here as an error in packing.
            bmp::detail::packTo888(expected32.data(), packed.data(), width);
            const QByteArray name = bmp::detail::rowPathName(path);
            QVERIFY2(got32 == expected32, name + ": 32-bit pixels differ");
            QVERIFY2(got888 == expected888, name + ": three-byte pixels differ");
            QVERIFY2(packed == expectedPacked, name + ": packed pixels differ");
        }
    }

    // Reductions of pictures in memory: spans of every length around the vector steps, and longer than
    // the vector sums hold before they are widened.
    void reductions_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("bound");
        const std::pair<const char*, QImage::Format> formats[] = { { "RGB888", QImage::Format_RGB888 },
            { "ARGB32", QImage::Format_ARGB32 }, { "RGB32", QImage::Format_RGB32 } };
        // Target widths above the source width are left out, so no row enlarges. The ratios run
        // from 1 to 1, through uneven ones such as 5 to 3, up to 1031 pixels summed into one.
        for (const auto& [name, format] : formats)
            for (int w : { 1, 5, 9, 17, 33, 100, 1031 })
                for (int dstW : { 1, 2, 3, 7, 64 })
                    if (dstW <= w)
                        QTest::addRow("%s, %d to %d wide", name, w, dstW)
                            << format << QSize(w, 3) << QSize(dstW, 2);
    }

    void reductions()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(QSize, bound);
        const PathScope scope;
        QImage picture = noise(size.width(), size.height(), quint32(size.width()));
        QRandomGenerator random(7);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, (random.generate() & 0xff000000u) | (picture.pixel(x, y) & 0xffffffu));
        picture = picture.convertToFormat(format);
        bmp::detail::setRowPath(RowPath::Scalar);
        const bmp::Decoded expected = bmp::reduce(picture, bound, 1);
        // Without this check, a reduction that failed alike on all paths would pass, since
        // difference() takes equal errors as agreement.
        QVERIFY(expected.ok());
        for (RowPath path : vectorPaths()) {
            bmp::detail::setRowPath(path);
            const QString diff = difference(bmp::reduce(picture, bound, 1), expected);
            QVERIFY2(diff.isEmpty(), qPrintable(QLatin1String(bmp::detail::rowPathName(path)) + ": " + diff));
        }
    }

    void fixtures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Five rows of each width in each layout. The widths fall on both sides of 32 and just
        // past 64 and 96, so rows end with a few pixels left over after whole steps of such sizes.
        for (int w : { 1, 7, 31, 33, 65, 97, 130 }) {
            const int h = 5;
            const QImage picture = noise(w, h, quint32(w));
            QTest::addRow("1 bit, %d wide", w) << bmpwrite::indexed(indexedNoise(w, h, 2, 1), 1);
            QTest::addRow("4 bits, %d wide", w) << bmpwrite::indexed(indexedNoise(w, h, 16, 2), 4);
            QTest::addRow("8 bits, %d wide", w) << bmpwrite::indexed(indexedNoise(w, h, 256, 3), 8);
            QTest::addRow("RLE4, %d wide", w)
                << bmpwrite::indexed(indexedNoise(w, h, 16, 4), 4, bmpwrite::Compression::Rle);
            QTest::addRow("RLE8, %d wide", w)
                << bmpwrite::indexed(indexedNoise(w, h, 256, 5), 8, bmpwrite::Compression::Rle);
            QTest::addRow("16 bits 555, %d wide", w) << bmpwrite::rgb16(picture, false);
            QTest::addRow("16 bits 565, %d wide", w) << bmpwrite::rgb16(picture, true);
            QTest::addRow("24 bits, %d wide", w) << bmpwrite::rgb24(picture);
            QTest::addRow("24 bits top-down, %d wide", w) << bmpwrite::rgb24(picture, true);
            QTest::addRow("32 bits, %d wide", w) << bmpwrite::rgb32(picture);
            QTest::addRow("32 bits masks, %d wide", w) << bmpwrite::rgb32(picture, true);
        }
        // Large enough for bands on several threads.
        QTest::addRow("24 bits, 1031 x 1100") << bmpwrite::rgb24(noise(1031, 1100, 9));
        QTest::addRow("4 bits, 1031 x 1100") << bmpwrite::indexed(indexedNoise(1031, 1100, 16, 6), 4);
        const QStringList folders = { QStringLiteral(PIKOMIRU_SAMPLES_DIR) };
        for (const QString& folder : folders) {
            // The iterator does not enter subfolders, so file names are unique within the folder
            // and can serve as row names.
            QDirIterator it(folder, { QStringLiteral("*.bmp") }, QDir::Files);
            while (it.hasNext()) {
                const QString path = it.next();
                QTest::addRow("sample %s", qPrintable(QFileInfo(path).fileName()))
                    << fixtures::readFile(path);
            }
        }
    }

    // Whole decodes: on one thread and on several, full and reduced (which converts to 32 bits).
    void fixtures()
    {
        QFETCH(QByteArray, bytes);
        // A failed check inside the helper returns from the helper only, not from this test, so
        // the call stays the last statement.
        compareDecodes(bytes);
    }

    void suite_data()
    {
        // The column is declared before the early return. Without shared data the table has no
        // rows, and suite() skips before it fetches the path.
        QTest::addColumn<QString>("path");
        const QString suite = fixtures::sharedTestData() + QStringLiteral("/bmpsuite");
        if (fixtures::sharedTestData().isEmpty())
            return;
        for (const char* group : { "g", "q", "b" }) {
            const QDir dir(suite + '/' + QLatin1String(group));
            // Rows carry the path, not the bytes, so a file is read only when its row runs.
            for (const QString& name : dir.entryList({ QStringLiteral("*.bmp") }, QDir::Files, QDir::Name))
                QTest::addRow("%s/%s", group, qPrintable(name)) << dir.filePath(name);
        }
    }

    void suite()
    {
        SKIP_WITHOUT_SHARED_TESTDATA();
        QFETCH(QString, path);
        compareDecodes(fixtures::readFile(path));
    }

private:
    // Files that do not decode are useful input too: all paths must then report the same error as
    // scalar.
    void compareDecodes(const QByteArray& bytes)
    {
        const PathScope scope;
        struct Way
        {
            const char* name = nullptr;
            int threads = 1;
            std::optional<QSize> bound;
        };
        const Way ways[] = { { "one thread", 1, {} }, { "four threads", 4, {} },
            { "reduced", 1, QSize(7, 5) }, { "reduced to 3 x 2", 1, QSize(3, 2) } };
        for (const Way& way : ways) {
            bmp::detail::setRowPath(RowPath::Scalar);
            // The reference is made anew for each way, with the same threads and bound, so the
            // path is the only thing that varies. Results of different ways are not compared with
            // each other.
            const bmp::Decoded expected = decodeBytes(bytes, way.threads, way.bound);
            for (RowPath path : vectorPaths()) {
                bmp::detail::setRowPath(path);
                const QString diff = difference(decodeBytes(bytes, way.threads, way.bound), expected);
                QVERIFY2(diff.isEmpty(),
                    qPrintable(QStringLiteral("%1, %2: %3")
                                   .arg(QLatin1String(bmp::detail::rowPathName(path)),
                                       QLatin1String(way.name), diff)));
            }
        }
        // The full picture reduced afterwards (three-byte rows summed as they are).
        bmp::detail::setRowPath(RowPath::Scalar);
        // Scalar is selected again just above because the loop leaves the last vector path in
        // force. A refused file ends here: it has no picture to reduce, and its errors were
        // compared above.
        const bmp::Decoded full = decodeBytes(bytes, 1);
        if (!full.ok())
            return;
        // The lower limit of 1 keeps narrow pictures from getting an empty bound: 1 x 5 gives 1 x
        // 2, where 1 / 3 alone would be 0. A 1031 x 1100 picture gives 343 x 550.
        const QSize bound(std::max(1, full.image.width() / 3), std::max(1, full.image.height() / 2));
        const bmp::Decoded expected = bmp::reduce(full.image, bound, 1);
        for (RowPath path : vectorPaths()) {
            bmp::detail::setRowPath(path);
            // All paths reduce the same scalar-decoded picture, so a difference here comes from
            // the reduction and not from the decode.
            const QString diff = difference(bmp::reduce(full.image, bound, 1), expected);
            QVERIFY2(diff.isEmpty(),
                qPrintable(QLatin1String(bmp::detail::rowPathName(path)) + ": reduce(full): " + diff));
        }
    }
};

// Runs on a QCoreApplication, without a window system, which is enough for QImage.
QTEST_GUILESS_MAIN(TestRowPaths)
#include "tst_rowpaths.moc"
