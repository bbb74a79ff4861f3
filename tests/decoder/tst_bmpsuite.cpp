// Conformance over the public BMP suite: good files match their reference exactly, questionable files
// match the reference or an accepted alternative (or are refused where that is allowed), bad files are
// refused or give a defined picture.
#include "core/PictureLoader.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

QString suiteDir()
{
    return fixtures::sharedTestData() + QStringLiteral("/bmpsuite");
}

// file -> accepted reference pictures, from the suite's map.
QMap<QString, QStringList> referenceMap()
{
    QMap<QString, QStringList> map;
    QFile file(suiteDir() + "/refmap.tsv");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return map;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split('\t');
        map.insert(fields.value(0), fields.value(1).split(',', Qt::SkipEmptyParts));
    }
    return map;
}

// Exact ARGB32 pixels; the colour of a fully transparent pixel does not show and does not count.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (p[x] != q[x] && (qAlpha(p[x]) || qAlpha(q[x])))
                return false;
    }
    return true;
}

// Largest difference of any channel, alpha included.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift : { 0, 8, 16, 24 })
                if (qAlpha(p[x]) || qAlpha(q[x]))
                    largest = std::max(
                        largest, std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff)));
    }
    return largest;
}

// Questionable files whose reference is the suite's 8-bit original rather than an exact decode, with the
// largest channel difference accepted.
int tolerance(const QString& file)
{
    // 11-bit channels: the file's values sit half a step off the original; we round to nearest.
    if (file == "q/rgb32-111110.bmp")
        return 1;
    // Linear-light 16-bit values converted to sRGB: the file's values round the other way at a few levels.
    if (file == "q/rgba64.bmp")
        return 1;
    // A gamma 2.2 profile converted to sRGB: correct colour management darkens the shadows a little.
    if (file == "q/rgb24prof2.bmp")
        return 10;
    return 0;
}

// First reference the picture matches (exactly, alpha included, unless the file has a tolerance), or empty.
QString matchingReference(const QString& file, const QImage& picture, const QStringList& references)
{
    const QImage ours = picture.convertToFormat(QImage::Format_ARGB32);
    QStringList misses;
    for (const QString& name : references) {
        const QImage ref = QImage(suiteDir() + "/html/" + name).convertToFormat(QImage::Format_ARGB32);
        if (ref.isNull() || ref.size() != ours.size())
            continue;
        if (samePixels(ref, ours))
            return name;
        const int difference = largestDifference(ref, ours);
        if (difference <= tolerance(file))
            return name;
        misses << QStringLiteral("%1 differs by up to %2").arg(name).arg(difference);
    }
    qWarning("%s: %s", qPrintable(file), qPrintable(misses.join("; ")));
    return {};
}

// Where the suite's description lets a decoder refuse a questionable file.
bool mayRefuse(const QString& file)
{
    return file == QLatin1String("q/rgb24jpeg.bmp") // embedded streams are meant for printers
        || file == QLatin1String("q/rgb24png.bmp");
}

} // namespace

class TestBmpSuite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_SHARED_TESTDATA();
        QVERIFY(tool.isValid());
    }

    void suite_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("references");
        const QMap<QString, QStringList> map = referenceMap();
        for (const char* group : { "g", "q", "b" }) {
            const QStringList files
                = QDir(suiteDir() + "/" + group).entryList({ "*.bmp" }, QDir::Files, QDir::Name);
            for (const QString& name : files) {
                const QString file = QString::fromLatin1(group) + "/" + name;
                QTest::newRow(qPrintable(file)) << file << map.value(file);
            }
        }
    }

    void suite()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, references);
        const QString path = suiteDir() + "/" + file;
        const pictures::PictureLoad load = pictures::loadPicture({ path });
        const bool loaded = load.ok();
        if (loaded) {
            QVERIFY(!load.picture.isNull());
            // Three bytes a pixel unless the picture has alpha.
            QVERIFY(load.picture.format() == QImage::Format_RGB888
                || load.picture.format() == QImage::Format_ARGB32);
        } else {
            QVERIFY(load.picture.isNull());
        }

        if (file.startsWith("g/")) {
            QVERIFY2(loaded, qPrintable(load.error));
            QVERIFY2(!matchingReference(file, load.picture, references).isEmpty(),
                qPrintable(references.join(',')));
        } else if (file.startsWith("q/")) {
            if (!loaded)
                QVERIFY2(mayRefuse(file), qPrintable(load.error));
            else
                QVERIFY2(!matchingReference(file, load.picture, references).isEmpty(),
                    qPrintable(references.join(',')));
        } else if (loaded && !references.isEmpty()) {
            // A bad file that loads still shows what its reference shows.
            QVERIFY(!matchingReference(file, load.picture, references).isEmpty());
        }

        // The thumbnail path agrees: the same picture when it fits the bound, the bound's size when not.
        const pictures::PictureLoad whole = pictures::loadPicture({ path, QSize(100000, 100000) });
        const pictures::PictureLoad small = pictures::loadPicture({ path, QSize(16, 8) });
        QCOMPARE(whole.error, load.error);
        QCOMPARE(small.error, load.error);
        if (loaded) {
            QVERIFY(samePixels(whole.picture.convertToFormat(QImage::Format_ARGB32),
                load.picture.convertToFormat(QImage::Format_ARGB32)));
            QCOMPARE(small.picture.size(), load.picture.size().boundedTo(QSize(16, 8)));
            // Reduced, it is 32 bits a pixel (it is shown scaled), its alpha kept or not as the picture's.
            if (small.picture.size() != load.picture.size())
                QCOMPARE(small.picture.format(),
                    load.picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            else
                QCOMPARE(small.picture.format(), load.picture.format());
        }

        // The command-line tool says the same: the picture as PNG, or one line of reason and status 1.
        const QString out = tool.filePath(QFileInfo(file).baseName() + ".png");
        QProcess run;
        run.start(QStringLiteral(PIKOMIRU_BIN_DIR "/bmpdecode"), { path, out });
        QVERIFY2(run.waitForFinished(30000), qPrintable(run.errorString()));
        const QByteArray err = run.readAllStandardError();
        if (loaded) {
            QCOMPARE(run.exitCode(), 0);
            QVERIFY(samePixels(QImage(out).convertToFormat(QImage::Format_ARGB32),
                load.picture.convertToFormat(QImage::Format_ARGB32)));
        } else {
            QCOMPARE(run.exitCode(), 1);
            QCOMPARE(err.count('\n'), 1);
            QVERIFY(err.contains(load.error.toUtf8()));
        }
    }

private:
    QTemporaryDir tool;
};

QTEST_GUILESS_MAIN(TestBmpSuite)
#include "tst_bmpsuite.moc"
