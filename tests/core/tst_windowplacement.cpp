/*
 * Checks the function that picks the first position of a window next to its owner on a given
 * screen. The table follows the order of preference: right of the owner, then left, below and
 * above, moved along that side if needed to stay on the screen. When no side has room, the place
 * that covers the least of the owner is expected, clear of its top strip as far as possible.
 */
#include "core/WindowPlacement.h"

#include <QtTest>

// Where the thumbnail window first opens next to the main window.
class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void besideOwner_data();
    void besideOwner();
};

void TestWindowPlacement::besideOwner_data()
{
    QTest::addColumn<QRectF>("screen");
    QTest::addColumn<QRectF>("owner");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("place");

    const QRectF screen(0, 0, 1000, 800);
    const QSizeF size(200, 150);
    QTest::newRow("room on the right") << screen << QRectF(100, 100, 300, 200) << size << QPointF(400, 100);
    // 800 + 200 = 1000 is exactly the screen's right edge, and that still counts as room.
    QTest::newRow("just room on the right")
        << screen << QRectF(500, 100, 300, 200) << size << QPointF(800, 100);
    QTest::newRow("no room on the right: left")
        << screen << QRectF(600, 100, 300, 200) << size << QPointF(400, 100);
    QTest::newRow("beside, moved up to stay on the screen")
        << screen << QRectF(100, 600, 300, 200) << QSizeF(200, 300) << QPointF(400, 500);
    QTest::newRow("as wide as the screen: below")
        << screen << QRectF(0, 100, 1000, 300) << size << QPointF(0, 400);
    // To the left 900 - 950 is off the screen, so the window goes below; x is then held back to
    // 1000 - 950 = 50.
    QTest::newRow("below, moved left to stay on the screen")
        << screen << QRectF(900, 0, 100, 300) << QSizeF(950, 150) << QPointF(50, 300);
    QTest::newRow("nothing below either: above")
        << screen << QRectF(0, 400, 1000, 400) << size << QPointF(0, 250);
    // A maximised owner: the window goes where it covers the least, clear of the menu bar.
    QTest::newRow("owner fills the screen") << screen << QRectF(0, 0, 1000, 800) << size << QPointF(0, 650);
    QTest::newRow("owner fills the screen, window tall: least of the menu bar covered")
        << screen << QRectF(0, 0, 1000, 800) << QSizeF(200, 780) << QPointF(0, 20);
    // At (0, 600) the window covers 250 x 100 of the owner; lined up with the owner's left edge at
    // x = 50 it would cover 300 x 100.
    QTest::newRow("least overlap, clear of the menu bar")
        << screen << QRectF(50, 0, 900, 700) << QSizeF(300, 200) << QPointF(0, 600);
    QTest::newRow("larger than the screen: top-left corner on it")
        << screen << QRectF(100, 100, 300, 200) << QSizeF(1200, 900) << QPointF(0, 0);
    // A second screen, or one with a panel on top.
    QTest::newRow("screen not at the origin")
        << QRectF(1000, 30, 1000, 770) << QRectF(1100, 130, 300, 200) << size << QPointF(1400, 130);
    QTest::newRow("owner partly off the screen: beside it on the screen")
        << screen << QRectF(-100, 100, 300, 200) << size << QPointF(200, 100);
}

void TestWindowPlacement::besideOwner()
{
    QFETCH(QRectF, screen);
    QFETCH(QRectF, owner);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, place);

    // The caption and the menu bar: the owner's top 60 units.
    const QRectF kept(owner.left(), owner.top(), owner.width(), 60);
    // The size has to come back unchanged, even for a window larger than the screen.
    const QRectF placed = placement::besideOwner(screen, owner, kept, size);
    QCOMPARE(placed.topLeft(), place);
    QCOMPARE(placed.size(), size);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
