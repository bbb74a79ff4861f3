/*
 * Sends wheel turns to the picture inside a shown ScrollView and checks the values of both scroll
 * bars, then the picture's place against scroll::pictureOffset. Each row gives a picture size, a
 * list of turns and a modifier, with the expected travel counted in notches. Counting in notches
 * keeps the table independent of the desktop's setting for lines per notch. The view has to be
 * exposed before the turns are sent, since showing it settles the frame and with it the viewport's
 * size.
 */
#include "core/PictureLoader.h"
#include "core/ScrollRules.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/ScrollView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

// The mouse wheel over the scroll view's picture moves its bars, and the bars place the picture.
class TestScrollWheel : public QObject
{
    Q_OBJECT
private slots:
    void wheelMovesTheBars_data();
    void wheelMovesTheBars();

private:
    QTemporaryDir dir_;
};

void TestScrollWheel::wheelMovesTheBars_data()
{
    // The size decides which bars are shown: 800 x 600 overflows both ways, the smaller ones in
    // one direction or in neither.
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QList<QPoint>>("turns");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // In notches: how far the bar moves for one notch over the bar itself.
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");

    const QSize large(800, 600);
    // Qt counts 120 to a notch, and a negative y turns the wheel towards the user, which moves the
    // vertical bar on.
    const QPoint down(0, -120);
    const QPoint up(0, 120);
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift(Qt::ShiftModifier);
    QTest::newRow("down") << large << QList<QPoint> { down } << none << 0 << 1;
    QTest::newRow("down three times") << large << QList<QPoint> { down, down, down } << none << 0 << 3;
    QTest::newRow("down and up again") << large << QList<QPoint> { down, down, up } << none << 0 << 1;
    QTest::newRow("up at the top") << large << QList<QPoint> { up } << none << 0 << 0;
    // Each turn is half a notch, so the fractions must add up: -60 and -60 make one full notch.
    QTest::newRow("half notches") << large << QList<QPoint> { QPoint(0, -60), QPoint(0, -60) } << none << 0
                                  << 1;
    QTest::newRow("two notches in one turn") << large << QList<QPoint> { QPoint(0, -240) } << none << 0 << 2;
    QTest::newRow("Shift: across") << large << QList<QPoint> { down, down } << shift << 2 << 0;
    QTest::newRow("Shift, back to the left") << large << QList<QPoint> { down, down, up } << shift << 1 << 0;
    QTest::newRow("a wheel tilted right") << large << QList<QPoint> { QPoint(-120, 0) } << none << 1 << 0;
    // The bar stops at its maximum, where the picture's bottom edge meets the viewport's.
    QTest::newRow("past the end") << large << QList<QPoint>(60, down) << none << 0 << -1;
    QTest::newRow("past the end, Shift") << large << QList<QPoint>(60, down) << shift << -1 << 0;
    // A direction whose bar is hidden fits the picture: the wheel leaves it.
    QTest::newRow("wider only, plain wheel") << QSize(800, 80) << QList<QPoint> { down } << none << 0 << 0;
    QTest::newRow("wider only, Shift") << QSize(800, 80) << QList<QPoint> { down } << shift << 1 << 0;
    QTest::newRow("taller only, Shift") << QSize(100, 600) << QList<QPoint> { down } << shift << 0 << 0;
    QTest::newRow("fits both ways") << QSize(100, 80) << QList<QPoint> { down, QPoint(-120, 0) } << none << 0
                                    << 0;
}

void TestScrollWheel::wheelMovesTheBars()
{
    QFETCH(QSize, pixels);
    QFETCH(QList<QPoint>, turns);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);

    TestPlatform platform;
    const QString file = fixtures::writeBitmap(dir_.filePath("wheel.bmp"), pixels, Qt::darkCyan);
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* picture = child<PictureBox>(view, "Picture2");
    auto* viewport = child<PictureBox>(view, "Picture1");
    auto* hbar = child<QScrollBar>(view, "HScroll1");
    auto* vbar = child<QScrollBar>(view, "VScroll1");

    for (const QPoint& turn : std::as_const(turns))
        turnWheel(*picture, turn, modifiers);

    // The desktop sets the lines per notch. With 3 lines and a small change of 2, a notch would be
    // 6 and "down three times" would expect 18.
    const int notch = QApplication::wheelScrollLines() * scroll::SmallChange;
    const auto expected = [&](int notches) { return notches < 0 ? scroll::BarMaximum : notches * notch; };
    QCOMPARE(hbar->value(), expected(horizontal));
    QCOMPARE(vbar->value(), expected(vertical));
    // Placed by the bars' arithmetic, as if the user had moved them.
    const QRectF place = platform::geometry(*picture);
    const QRectF shown = platform::geometry(*viewport);
    // Uses the bar's actual value, so the picture's place is tested apart from how far the wheel
    // moved the bar.
    QCOMPARE(place.left(), scroll::pictureOffset(place.width(), shown.width(), hbar->value()));
    QCOMPARE(place.top(), scroll::pictureOffset(place.height(), shown.height(), vbar->value()));
    // At the maximum the edges must meet exactly: no strip of background shows and no part of the
    // picture stays out of reach.
    if (vertical < 0)
        QCOMPARE(place.bottom(), shown.bottom());
    if (horizontal < 0)
        QCOMPARE(place.right(), shown.right());
}

QTEST_MAIN(TestScrollWheel)
#include "tst_scroll_wheel.moc"
