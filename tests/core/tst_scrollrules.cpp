#include "core/ScrollRules.h"

#include <QtTest>

// Where Load puts the viewport and the bars, and where a bar value puts the picture.
class TestScrollRules : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void offset_data();
    void offset();
};

void TestScrollRules::layout_data()
{
    QTest::addColumn<QSizeF>("inner");
    QTest::addColumn<QSizeF>("picture");
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<bool>("hscroll");
    QTest::addColumn<bool>("vscroll");

    const QSizeF inner(7680, 5760);
    QTest::newRow("smaller both ways") << inner << QSizeF(3000, 2000) << inner << false << false;
    QTest::newRow("exactly as wide") << inner << QSizeF(7680, 2000) << inner << false << false;
    QTest::newRow("exactly as tall") << inner << QSizeF(3000, 5760) << inner << false << false;
    QTest::newRow("exactly the inner size") << inner << inner << inner << false << false;
    QTest::newRow("one twip wider") << inner << QSizeF(7681, 2000) << QSizeF(7480, 5760) << true << false;
    QTest::newRow("wider only") << inner << QSizeF(12000, 2000) << QSizeF(7480, 5760) << true << false;
    QTest::newRow("taller only") << inner << QSizeF(3000, 9000) << QSizeF(7680, 5560) << false << true;
    QTest::newRow("larger both ways") << inner << QSizeF(12000, 9000) << QSizeF(7480, 5560) << true << true;
    // Each direction is decided on its own: the vertical bar does not make the width overhang.
    QTest::newRow("taller, and wider than the viewport beside a bar")
        << inner << QSizeF(7600, 9000) << QSizeF(7680, 5560) << false << true;
    // An empty picture keeps the layout size, and the rules compare it like any other.
    QTest::newRow("empty picture, small window")
        << QSizeF(1500, 1000) << QSizeF(1815, 1095) << QSizeF(1300, 800) << true << true;
    QTest::newRow("fractions are kept")
        << QSizeF(7679.5, 5759.25) << QSizeF(7679.75, 5759.25) << QSizeF(7479.5, 5759.25) << true << false;
}

void TestScrollRules::layout()
{
    QFETCH(QSizeF, inner);
    QFETCH(QSizeF, picture);
    QFETCH(QSizeF, viewport);
    QFETCH(bool, hscroll);
    QFETCH(bool, vscroll);
    const scroll::Layout layout = scroll::layoutFor(inner, picture);
    QCOMPARE(layout.viewport, viewport);
    QCOMPARE(layout.hscrollVisible, hscroll);
    QCOMPARE(layout.vscrollVisible, vscroll);
    // The bars have the same places whether shown or not; the bottom-right corner is left free.
    const double w = inner.width();
    const double h = inner.height();
    QCOMPARE(layout.hscroll, QRectF(0, h - 200, w - 200, 200));
    QCOMPARE(layout.vscroll, QRectF(w - 200, 0, 200, h - 200));
}

void TestScrollRules::offset_data()
{
    QTest::addColumn<double>("picture");
    QTest::addColumn<double>("viewport");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("expected");

    // A picture 1000 twips longer than the viewport.
    QTest::newRow("overhang 1000, value 0") << 8480.0 << 7480.0 << 0 << 0.0;
    QTest::newRow("overhang 1000, small change") << 8480.0 << 7480.0 << 2 << -20.0;
    QTest::newRow("overhang 1000, large change") << 8480.0 << 7480.0 << 20 << -200.0;
    QTest::newRow("overhang 1000, value 50") << 8480.0 << 7480.0 << 50 << -500.0;
    QTest::newRow("overhang 1000, value 100") << 8480.0 << 7480.0 << 100 << -1000.0;
    // Floating point, not cut to whole twips.
    QTest::newRow("overhang 333, value 50") << 1333.0 << 1000.0 << 50 << -166.5;
    QTest::newRow("overhang 4520, value 52") << 12000.0 << 7480.0 << 52 << -2350.4;
    QTest::newRow("no overhang, value 0") << 3000.0 << 7680.0 << 0 << 0.0;
}

void TestScrollRules::offset()
{
    QFETCH(double, picture);
    QFETCH(double, viewport);
    QFETCH(int, value);
    QFETCH(double, expected);
    QCOMPARE(scroll::pictureOffset(picture, viewport, value), expected);
}

QTEST_MAIN(TestScrollRules)
#include "tst_scrollrules.moc"
