#include "windows/controls/ImageControl.h"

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

// The stretched surface while its size changes: fast steps, smooth once it settles.
class TestImageControl : public QObject
{
    Q_OBJECT
private slots:
    void smoothAfterLiveResize();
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

QTEST_MAIN(TestImageControl)
#include "tst_image_control.moc"
