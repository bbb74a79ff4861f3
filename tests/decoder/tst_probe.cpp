// The header probe answers for the decoder without decoding: a file it refuses, the decoder refuses
// for the same reason; a file it accepts decodes at the size it gave, unless an embedded stream turns
// out unreadable. And it reads the header, not the pixels.
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"
#include "support/Fixtures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QTest>
#include <QtEndian>

namespace {

// A buffer that counts the bytes read from it.
class CountingBuffer : public QBuffer
{
public:
    explicit CountingBuffer(const QByteArray& bytes)
    {
        // QBuffer::setData does nothing on an open buffer, so the bytes have to go in before open.
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    qint64 bytesRead = 0;

protected:
    // Every read that QIODevice makes on this buffer ends here, so the count covers what the probe
    // asked for however it asked, while skipping ahead by a seek costs nothing.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        // A failed read returns -1, and the max keeps that from lowering the count.
        bytesRead += std::max<qint64>(0, n);
        return n;
    }
};

QByteArray bitmap(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(30, 60, 90));
    return bmpwrite::rgb24(picture);
}

// Whether probe and decode agree on file; why not, when they do not.
QString disagreement(const QByteArray& file, bool embeddedMayFail)
{
    // No seek comes between the two calls, so probe and decode also have to work back to back on
    // one device.
    CountingBuffer device(file);
    const bmp::Probed probed = bmp::probe(device);
    const bmp::Decoded decoded = bmp::decode(device);
    // Only the texts are compared here. A decode that succeeded after a refusal shows up because
    // its error differs from the probe's.
    if (!probed.ok()) {
        if (decoded.error != probed.error)
            return QStringLiteral("probe refused (%1), decode said \"%2\"").arg(probed.error, decoded.error);
        return {};
    }
    if (!decoded.ok()) {
        if (!embeddedMayFail)
            return QStringLiteral("probe accepted, decode refused: %1").arg(decoded.error);
        return {};
    }
    if (decoded.image.size() != probed.size)
        return QStringLiteral("probe gave %1 x %2, decode %3 x %4")
            .arg(probed.size.width())
            .arg(probed.size.height())
            .arg(decoded.image.width())
            .arg(decoded.image.height());
    return {};
}

} // namespace

class TestProbe : public QObject
{
    Q_OBJECT
private slots:
    void agreesWithDecode_data();
    void agreesWithDecode();
    void agreesOnTheSuite();
    void readsOnlyTheHeader();
};

void TestProbe::agreesWithDecode_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    // A row of 5 pixels takes 15 bytes and is padded to 16. Dropping the last 10 bytes therefore
    // cuts into pixels, while dropping 1 loses only padding, which is why the second is accepted.
    const QByteArray sound = bitmap(QSize(5, 3));
    QTest::newRow("24-bit 5 x 3") << sound << true;
    QTest::newRow("text named like a bitmap") << QByteArray("just some text") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("cut inside the header") << sound.left(30) << false;
    QTest::newRow("last row cut short") << sound.left(sound.size() - 10) << false;
    QTest::newRow("last row's padding missing") << sound.left(sound.size() - 1) << true;
    // Width and height are little-endian 32-bit fields at offsets 18 and 22. At three bytes a
    // pixel the claim comes to 10,800,000,000 bytes, with none present.
    QByteArray huge = sound.left(54);
    qToLittleEndian<qint32>(60000, huge.data() + 18);
    qToLittleEndian<qint32>(60000, huge.data() + 22);
    QTest::newRow("54 bytes claiming 60000 x 60000") << huge << false;
    // The copy shares its bytes with the first row's data until data() detaches it, so that row
    // keeps its width of 5.
    QByteArray zeroWidth = sound;
    qToLittleEndian<qint32>(0, zeroWidth.data() + 18);
    QTest::newRow("zero width") << zeroWidth << false;
    // The word "embedded" in this name matters: agreesWithDecode looks for it to allow a decode
    // failure after an accepted header.
    QTest::newRow("unreadable embedded PNG") << fixtures::bmpUnreadablePng(QSize(8, 8)) << true;
}

void TestProbe::agreesWithDecode()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QBuffer device(&file);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Agreement alone would also hold if both refused a good file, so the expected answer is
    // pinned first.
    QCOMPARE(bmp::probe(device).ok(), accepted);
    const QString why = disagreement(file, QByteArray(QTest::currentDataTag()).contains("embedded"));
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestProbe::agreesOnTheSuite()
{
    SKIP_WITHOUT_SHARED_TESTDATA();
    int files = 0;
    QDirIterator it(fixtures::sharedTestData() + QStringLiteral("/bmpsuite"), { QStringLiteral("*.bmp") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Only an embedded JPEG or PNG (compression 4 or 5, but for OS/2 headers, where 4 is RLE24) may
        // fail after the header.
        const bool whole = bytes.size() >= 34;
        // The compression field ends at byte 34 (offset 30 plus 4). Shorter files get zeros, which
        // excuse no decode failure.
        const quint32 header = whole ? qFromLittleEndian<quint32>(bytes.constData() + 14) : 0;
        const quint32 compression = whole ? qFromLittleEndian<quint32>(bytes.constData() + 30) : 0;
        const bool os2 = header == 16 || header == 64;
        // With compression 4, a 40-byte header gives true and a 64-byte one false, so an RLE24
        // file that fails to decode is still reported.
        const QString why = disagreement(bytes, !os2 && (compression == 5 || compression == 4));
        QVERIFY2(why.isEmpty(), qPrintable(path + QStringLiteral(": ") + why));
        ++files;
    }
    // Without this, a folder with no bitmaps would pass with nothing compared.
    QVERIFY(files > 0);
}

void TestProbe::readsOnlyTheHeader()
{
    // The pixels alone take 3,000,000 bytes, so a probe that read them would go far past the 4096
    // allowed below.
    CountingBuffer device(bitmap(QSize(1000, 1000)));
    const bmp::Probed probed = bmp::probe(device);
    QVERIFY2(probed.ok(), qPrintable(probed.error));
    QCOMPARE(probed.size, QSize(1000, 1000));
    QVERIFY2(device.bytesRead <= 4096, qPrintable(QString::number(device.bytesRead)));
}

QTEST_MAIN(TestProbe)
#include "tst_probe.moc"
