// A picture loaded into the main window's surfaces: one decode serves both, a file that its header
// refuses leaves the shown picture untouched, and a file that fails once decoded brings the shown
// picture back.
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Colours of the four quadrants' inner corners, as a reduced copy keeps them.
QList<QRgb> corners(const QImage& picture)
{
    const int r = picture.width() - 1, b = picture.height() - 1;
    return { picture.pixel(0, 0), picture.pixel(r, 0), picture.pixel(0, b), picture.pixel(r, b) };
}

} // namespace

class TestPictureLoads : public QObject
{
    Q_OBJECT
private slots:
    void oneDecodeForBoth_data();
    void oneDecodeForBoth();
    void failedLoadKeepsPictures_data();
    void failedLoadKeepsPictures();

private:
    QTemporaryDir dir_;
};

void TestPictureLoads::oneDecodeForBoth_data()
{
    // The test screen is 1024 x 768.
    QTest::addColumn<QSize>("size");
    QTest::newRow("within the screen") << QSize(40, 30);
    QTest::newRow("wider than the screen") << QSize(1500, 20);
    QTest::newRow("larger both ways") << QSize(1300, 900);
}

void TestPictureLoads::oneDecodeForBoth()
{
    QFETCH(QSize, size);
    const QString path = fixtures::writeFile(dir_.filePath(QStringLiteral("quadrants.bmp")),
        fixtures::bmp24(fixtures::picture(size, Qt::white, true)));
    TestPlatform platform;
    MainWindow window(platform);
    QVERIFY(loadAndWait(window, path));

    const QImage whole = child<PictureBox>(window, "Picture1")->picture();
    const QImage stretched = child<ImageControl>(window, "Image1")->picture();
    // What a load of each surface on its own would give.
    QCOMPARE(whole, pictures::loadPicture({ path }).picture);
    QCOMPARE(stretched, pictures::loadPicture({ path, ImageControl::pictureBound() }).picture);
    // A picture within the screen is one picture on both surfaces: decoded once, not twice.
    const QSize bound = ImageControl::pictureBound();
    if (size.width() <= bound.width() && size.height() <= bound.height())
        QCOMPARE(stretched.cacheKey(), whole.cacheKey());
    QCOMPARE(window.shownPicture().path, path);
    QCOMPARE(window.shownPicture().picture.cacheKey(), whole.cacheKey());
}

void TestPictureLoads::failedLoadKeepsPictures_data()
{
    QTest::addColumn<QSize>("size"); // of the picture shown before
    QTest::addColumn<QString>("since"); // what became of its file: kept, removed, rewritten
    QTest::addColumn<QString>("next"); // the file that fails
    QTest::addColumn<bool>("refusedByHeader");
    const struct
    {
        const char* name = nullptr;
        QSize size;
    } shown[] = { { "small", QSize(40, 30) }, { "wider than the screen", QSize(1500, 20) } };
    for (const auto& before : shown) {
        for (const char* since : { "kept", "removed", "rewritten" }) {
            const auto row = [&](const char* next, bool byHeader) {
                QTest::addRow("%s, %s; %s", before.name, since, next)
                    << before.size << QString::fromLatin1(since) << QString::fromLatin1(next) << byHeader;
            };
            row("text named x.bmp", true);
            row("rows cut short", true);
            row("missing", true);
            row("FIFO", true);
            row("unreadable embedded PNG", false);
        }
    }
}

void TestPictureLoads::failedLoadKeepsPictures()
{
    QFETCH(QSize, size);
    QFETCH(QString, since);
    QFETCH(QString, next);
    QFETCH(bool, refusedByHeader);
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString previous = fixtures::writeFile(
        path("previous.bmp"), fixtures::bmp24(fixtures::picture(size, Qt::white, true)));
    fixtures::writeFile(path("text named x.bmp"), "just some text");
    const QByteArray sound = fixtures::bmp24(fixtures::picture(QSize(7, 5), Qt::red));
    fixtures::writeFile(path("rows cut short"), sound.left(sound.size() - 12));
    fixtures::makeFifo(path("FIFO"));
    fixtures::writeFile(path("unreadable embedded PNG"), fixtures::bmpUnreadablePng(QSize(30, 20)));

    TestPlatform platform;
    platform.setStored(settings::Target, settings::TargetPicture);
    MainWindow window(platform);
    QVERIFY(loadAndWait(window, previous));
    const QImage before = child<PictureBox>(window, "Picture1")->picture();
    const qint64 stretchedKey = child<ImageControl>(window, "Image1")->picture().cacheKey();
    const QRect boxPlace = child<PictureBox>(window, "Picture1")->geometry();
    if (since == QLatin1String("removed"))
        QVERIFY(QFile::remove(previous));
    else if (since == QLatin1String("rewritten"))
        fixtures::writeBitmap(previous, QSize(9, 9), Qt::black);

    QVERIFY(!loadAndWait(window, dir.filePath(next)));

    QCOMPARE(child<ImageControl>(window, "Image1")->picture().cacheKey(), stretchedKey);
    QCOMPARE(child<PictureBox>(window, "Picture1")->geometry(), boxPlace);
    const QImage after = child<PictureBox>(window, "Picture1")->picture();
    if (refusedByHeader) {
        // Never let go.
        QCOMPARE(after.cacheKey(), before.cacheKey());
    } else if (since == QLatin1String("kept") || size.width() <= ImageControl::pictureBound().width()) {
        QCOMPARE(after, before);
    } else {
        // Its file is gone or another now: the stretched surface's reduced copy, at the size it had.
        QCOMPARE(after.size(), before.size());
        QCOMPARE(corners(after), corners(before));
    }
    QCOMPARE(window.shownPicture().path, previous);
}

QTEST_MAIN(TestPictureLoads)
#include "tst_picture_loads.moc"
