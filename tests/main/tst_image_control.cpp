#include "windows/controls/ImageControl.h"

#include "core/PictureLoader.h"
#include "support/Fixtures.h"
#include "windows/controls/PictureBox.h"

#include <QtTest>

namespace {

// Whether the stretched row shows any blend between the picture's black and white pixels.
bool blended(ImageControl& control)
{
    const QImage shown = control.grab().toImage();
    for (int x = 0; x < shown.width(); ++x) {
        const int grey = qGray(shown.pixel(x, shown.height() / 2));
        if (grey > 40 && grey < 215)
            return true;
    }
    return false;
}

} // namespace

// The stretched surface while its size changes: fast steps, smooth once it settles. What it keeps of a
// picture larger than the screen, and how both surfaces paint a picture of three bytes a pixel.
class TestImageControl : public QObject
{
    Q_OBJECT
private slots:
    void smoothAfterLiveResize();
    void keptReducedAsTheDecoderReduces_data();
    void keptReducedAsTheDecoderReduces();
    void paintsThreeBytePictures();
};

void TestImageControl::smoothAfterLiveResize()
{
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(255, 255, 255));
    ImageControl control;
    control.setStretch(true);
    control.setPicture(picture);
    control.resize(200, 20);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QTest::qWait(300);
    QVERIFY(blended(control)); // one resize: smooth at once

    for (int width = 210; width < 300; width += 10)
        control.resize(width, 20);
    QVERIFY(!blended(control)); // dragging: scaled fast
    QTRY_VERIFY_WITH_TIMEOUT(blended(control), 2000); // settled: smooth again
    QCOMPARE(control.grab().width(), 290);
}

void TestImageControl::keptReducedAsTheDecoderReduces_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("three bytes a pixel") << int(QImage::Format_RGB888);
    QTest::newRow("32-bit") << int(QImage::Format_RGB32);
    QTest::newRow("with alpha") << int(QImage::Format_ARGB32);
}

// Larger than the screen, a picture is kept reduced to it as the decoder reduces, from its own format
// (Qt's smooth scale would first convert a three-byte picture whole to 32 bits); within it, as it is.
void TestImageControl::keptReducedAsTheDecoderReduces()
{
    QFETCH(int, format);
    const QSize screen = ImageControl::pictureBound();
    const QImage large = fixtures::picture(screen + QSize(300, 200), Qt::darkCyan, true)
                             .convertToFormat(QImage::Format(format));
    ImageControl control;
    control.setPicture(large);
    QCOMPARE(control.picture().size(), screen);
    QCOMPARE(control.picture(), pictures::reduced(large, screen));
    QVERIFY(control.picture().depth() == 32);

    const QImage small = large.copy(0, 0, 40, 30);
    control.setPicture(small);
    QCOMPARE(control.picture().cacheKey(), small.cacheKey());
}

// Three bytes a pixel paint as the same pixels in 32 bits do: at the picture's own size (only the part
// a small box shows) and stretched.
void TestImageControl::paintsThreeBytePictures()
{
    const QImage wide = fixtures::picture(QSize(601, 403), Qt::darkCyan, true);
    const QImage packed = wide.convertToFormat(QImage::Format_RGB888);
    PictureBox box;
    box.setBorder(false);
    box.resize(350, 250);
    ImageControl stretched;
    stretched.setStretch(true);
    stretched.resize(300, 200);
    box.show();
    stretched.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(QTest::qWaitForWindowExposed(&stretched));
    auto shown
        = [](QWidget& surface) { return surface.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    box.setPicture(wide);
    stretched.setPicture(wide);
    const QImage boxBefore = shown(box), stretchedBefore = shown(stretched);
    box.setPicture(packed);
    stretched.setPicture(packed);
    QCOMPARE(shown(box), boxBefore);
    QCOMPARE(shown(stretched), stretchedBefore);
    QCOMPARE(boxBefore.pixel(10, 10), wide.pixel(10, 10));
    QCOMPARE(boxBefore.pixel(340, 240), wide.pixel(340, 240));
}

QTEST_MAIN(TestImageControl)
#include "tst_image_control.moc"
