/*
 * Checks the twips conversions against an expected scale, then sets a child widget's geometry in
 * twips and reads it back, once untouched and once after Qt has moved the widget.
 */
#include "platform/Twips.h"
#include "platform/Window.h"

#include <QWidget>
#include <QtTest>

// Twips against the screen's logical DPI, and geometry that reads back what was set.
class TestTwips : public QObject
{
    Q_OBJECT
private slots:
    void conversionFollowsDpi();
    void controlGeometryReadsBackExactly_data();
    void controlGeometryReadsBackExactly();
    void movedControlReadsBackItsPixels();
};

void TestTwips::conversionFollowsDpi()
{
    // The test runs once per screen configuration; EXPECTED_TWIPS_PER_PIXEL names the expectation.
    const double expected = qEnvironmentVariableIsSet("EXPECTED_TWIPS_PER_PIXEL")
        ? qEnvironmentVariable("EXPECTED_TWIPS_PER_PIXEL").toDouble()
        : 15.0;
    // At 15 twips per pixel, 1440 twips are 96 pixels, and 7.5 pixels (112.5 twips) round up to 8.
    QCOMPARE(platform::twipsPerPixel(), expected);
    QCOMPARE(platform::twipsFromPixels(100.0), 100 * expected);
    QCOMPARE(platform::pixelsFromTwips(1440.0), 1440 / expected);
    QCOMPARE(platform::wholePixels(7.5 * expected), 8);
}

void TestTwips::controlGeometryReadsBackExactly_data()
{
    QTest::addColumn<QRectF>("twips");
    QTest::newRow("whole pixels") << QRectF(120, 120, 1695, 300);
    // 1536.4 twips are about 102.4 pixels. A widget holds whole pixels, so the exact numbers
    // cannot be recovered from it alone.
    QTest::newRow("fractions") << QRectF(1536.4, 1152.2, 5120.7, 3839.9);
    QTest::newRow("negative place") << QRectF(-500.25, -1000, 8000, 6000);
}

void TestTwips::controlGeometryReadsBackExactly()
{
    QFETCH(QRectF, twips);
    QWidget parent;
    QWidget control(&parent);
    platform::setGeometry(control, twips);
    QCOMPARE(platform::geometry(control), twips);
    QCOMPARE(control.x(), platform::wholePixels(twips.x()));
}

void TestTwips::movedControlReadsBackItsPixels()
{
    QWidget parent;
    QWidget control(&parent);
    platform::setGeometry(control, QRectF(100.5, 100.5, 300.5, 300.5));
    control.move(20, 30);
    const QRectF read = platform::geometry(control);
    // The twips set earlier no longer describe the position: at 15 per pixel the answer is (300,
    // 450), not (100.5, 100.5).
    QCOMPARE(read.topLeft(), QPointF(20 * platform::twipsPerPixel(), 30 * platform::twipsPerPixel()));
}

QTEST_MAIN(TestTwips)
#include "tst_twips.moc"
