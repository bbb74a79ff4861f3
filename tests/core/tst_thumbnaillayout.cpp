/*
 * Checks the geometry of the thumbnail page and the movement of the keyboard focus over its ten
 * cells. The layout tests pass a width, a height and a button height to one function and compare
 * the cell size, the two rows of five cells and the two buttons below them. They cover halves that
 * round to even, sizes too small or too large, and values that are not finite. The focus test
 * fills the first slots of a page and checks where an arrow key leads from a given slot.
 */
#include "core/ThumbnailFocus.h"
#include "core/ThumbnailLayout.h"

#include <QtTest>
#include <cfenv>

using thumbs::thumbnailLayout;

class TestThumbnailLayout : public QObject
{
    Q_OBJECT
private slots:
    void designedSize();
    void cells_data();
    void cells();
    void everyValueFitsSixteenBits_data();
    void everyValueFitsSixteenBits();
    void roundingIgnoresTheCurrentMode();
    void movedFocus_data();
    void movedFocus();
};

void TestThumbnailLayout::designedSize()
{
    // The width loses six gaps of 20 and is shared by five columns: (6135 - 120) / 5 = 1203. The
    // height loses the button and four gaps and is shared by two rows: (2370 - 255 - 80) / 2 =
    // 1017.5, which rounds to the even 1018.
    const thumbs::Layout layout = thumbnailLayout(6135, 2370, 255);
    QCOMPARE(layout.cellHeight, qint16(1018));
    QCOMPARE(layout.cellWidth, qint16(1203));
    QCOMPARE(layout.nextPageButton, QRectF(3689, 2096, 1095, 255));
    QCOMPARE(layout.previousPageButton, QRectF(4912, 2096, 1095, 255));
    const qreal lefts[5] = { 20, 1243, 2466, 3689, 4912 };
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(layout.thumbnails[i], QRectF(lefts[i % 5], i < 5 ? 20 : 1058, 1203, 1018));
    }
}

void TestThumbnailLayout::cells_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    QTest::addColumn<float>("button");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");

    QTest::newRow("half of 1032.5 goes down to even") << 6135.f << 2400.f << 255.f << 1203 << 1032;
    QTest::newRow("half of 1017.5 goes up to even") << 6135.f << 2370.f << 255.f << 1203 << 1018;
    QTest::newRow("width half 1203.5 goes up") << 6137.5f << 2370.f << 255.f << 1204 << 1018;
    QTest::newRow("width half 1204.5 goes down") << 6142.5f << 2370.f << 255.f << 1204 << 1018;
    QTest::newRow("other than a half rounds to nearest") << 6138.f << 2371.f << 255.f << 1204 << 1018;
    QTest::newRow("taller buttons take from the cells") << 6135.f << 2370.f << 300.f << 1203 << 995;
    QTest::newRow("narrowest without a negative cell") << 120.f << 335.f << 255.f << 0 << 0;
    QTest::newRow("negative cells are empty") << 117.f << 333.f << 255.f << 0 << 0;
    QTest::newRow("minimised: nothing") << 0.f << 0.f << 255.f << 0 << 0;
    // The largest cell is 8166 wide, since the fifth column starts at 4 * 8166 + 100 = 32764 and
    // one unit more would give 32768, beyond 16 bits. Here (40950 - 120) / 5 is exactly 8166. In
    // height the limit is 16353, with the buttons at 2 * 16353 + 60 = 32766.
    QTest::newRow("widest cell that fits") << 40950.f << 33000.f << 255.f << 8166 << 16332;
    QTest::newRow("wider stops growing") << 60000.f << 2370.f << 255.f << 8166 << 1018;
    QTest::newRow("taller stops growing") << 6135.f << 60000.f << 255.f << 1203 << 16353;
    // Each direction is worked out on its own: a width that is not a number gives empty cells,
    // while the height still comes out as 1018.
    QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 2370.f << 255.f << 0 << 1018;
    QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 2370.f << 255.f << 8166 << 1018;
}

void TestThumbnailLayout::cells()
{
    QFETCH(float, width);
    QFETCH(float, height);
    QFETCH(float, button);
    QFETCH(int, W);
    QFETCH(int, H);
    const thumbs::Layout layout = thumbnailLayout(width, height, button);
    QCOMPARE(int(layout.cellWidth), W);
    QCOMPARE(int(layout.cellHeight), H);
    // The grid is built from the cells; the buttons keep their size and stand under columns 4 and 5.
    for (int i = 0; i < 10; ++i) {
        const int column = i % 5;
        QCOMPARE(layout.thumbnails[i], QRectF(20 + column * (W + 20), i < 5 ? 20 : H + 40, W, H));
    }
    QCOMPARE(layout.nextPageButton, QRectF(3 * W + 80, 2 * H + 60, 1095, button));
    QCOMPARE(layout.previousPageButton, QRectF(4 * W + 100, 2 * H + 60, 1095, button));
}

void TestThumbnailLayout::everyValueFitsSixteenBits_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");
    // (40952 - 120) / 5 = 8166.4 rounds to the largest width, and (33041 - 335) / 2 = 16353 is the
    // largest height. The next row lies just above both.
    QTest::newRow("just within") << 40952.f << 33041.f;
    QTest::newRow("just beyond") << 40958.f << 33046.f;
    QTest::newRow("far beyond") << 1e9f << 1e9f;
    QTest::newRow("negative") << -5000.f << -5000.f;
}

void TestThumbnailLayout::everyValueFitsSixteenBits()
{
    QFETCH(float, width);
    QFETCH(float, height);
    const thumbs::Layout layout = thumbnailLayout(width, height, 255);
    QVERIFY(layout.cellWidth >= 0);
    QVERIFY(layout.cellHeight >= 0);
    // Position and size are checked one by one, not the right and bottom edges: a button at 32764
    // with its width of 1095 ends beyond 32767 and still passes.
    auto fits = [](const QRectF& r) {
        return r.left() >= 0 && r.top() >= 0 && r.width() >= 0 && r.height() >= 0 && r.left() <= 32767
            && r.top() <= 32767 && r.width() <= 32767 && r.height() <= 32767;
    };
    for (const QRectF& r : layout.thumbnails)
        QVERIFY2(fits(r), qPrintable(QDebug::toString(r)));
    for (const QRectF& r : { layout.nextPageButton, layout.previousPageButton })
        QVERIFY2(fits(r), qPrintable(QDebug::toString(r)));
}

void TestThumbnailLayout::roundingIgnoresTheCurrentMode()
{
    const int saved = std::fegetround();
    std::fesetround(FE_UPWARD);
    const thumbs::Layout layout = thumbnailLayout(6135, 2400, 255);
    // The mode is put back before the comparison, because a failing QCOMPARE returns at once and
    // would leave the tests after it rounding upward. Rounding 1032.5 by the current mode would
    // have given 1033.
    std::fesetround(saved);
    QCOMPARE(layout.cellHeight, qint16(1032));
}

void TestThumbnailLayout::movedFocus_data()
{
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("slot");
    QTest::addColumn<thumbs::Arrow>("arrow");
    QTest::addColumn<int>("expected");
    using thumbs::Arrow;
    QTest::newRow("right") << 10 << 0 << Arrow::Right << 1;
    QTest::newRow("right at the end of the first row goes on in the second") << 10 << 4 << Arrow::Right << 5;
    QTest::newRow("left at the start of the second row") << 10 << 5 << Arrow::Left << 4;
    QTest::newRow("right on the last cell") << 10 << 9 << Arrow::Right << 9;
    QTest::newRow("left on the first cell") << 10 << 0 << Arrow::Left << 0;
    QTest::newRow("right before an empty cell") << 3 << 2 << Arrow::Right << 2;
    QTest::newRow("down") << 10 << 2 << Arrow::Down << 7;
    QTest::newRow("up") << 10 << 8 << Arrow::Up << 3;
    QTest::newRow("up in the first row") << 10 << 3 << Arrow::Up << 3;
    QTest::newRow("down in the second row") << 10 << 6 << Arrow::Down << 6;
    // Slot 4 plus 5 is slot 9, which is empty, but the second row holds slots 5 and 6, so the
    // focus goes to 6. In the next row nothing is filled from slot 5 on, and the focus stays.
    QTest::newRow("down onto an empty cell takes the last filled") << 7 << 4 << Arrow::Down << 6;
    QTest::newRow("down with no second row") << 5 << 1 << Arrow::Down << 1;
}

void TestThumbnailLayout::movedFocus()
{
    QFETCH(int, filled);
    QFETCH(int, slot);
    QFETCH(thumbs::Arrow, arrow);
    QFETCH(int, expected);
    // The filled slots are the first ones without a gap, so the last filled cell is filled - 1.
    paging::PagePaths paths;
    for (int i = 0; i < filled; ++i)
        paths.at(i) = QStringLiteral("/p/%1.bmp").arg(i);
    QCOMPARE(thumbs::movedFocus(paths, slot, arrow), expected);
}

QTEST_APPLESS_MAIN(TestThumbnailLayout)
#include "tst_thumbnaillayout.moc"
