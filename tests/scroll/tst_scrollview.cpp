/*
 * Exercises ScrollView in two settings. The first tests construct it directly from a path and the
 * result of loadPicture, then check layout, caption, messages, scrolling and the dialog's frame.
 * The later ones go through OpenedFromMainWindow, which opens a file by way of the chooser; a
 * click on the main window's picture then opens the view as a modal dialog. TestPlatform takes the
 * place of the real surroundings: it records messages and modal dialogs and calls onModal for a
 * dialog, where the tests answer the chooser or take a snapshot of the view. Most positions are in
 * twips, at 15 to the pixel.
 */
#include "core/SettingsKeys.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/scroll/ScrollView.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

// The scroll view on its own, and as the main window opens it.
class TestScrollView : public QObject
{
    Q_OBJECT
private slots:
    void loadLaysOutForThePicture_data();
    void loadLaysOutForThePicture();
    void emptySelectedFileOpensEmpty();
    void captionShowsThePathExactly_data();
    void captionShowsThePathExactly();
    void unreadableFileOpensEmptyWithOneMessage_data();
    void unreadableFileOpensEmptyWithOneMessage();
    void barsMovePicture();
    void draggedThumbMovesPictureOnRelease();
    void viewportShowsTheScrolledPart_data();
    void viewportShowsTheScrolledPart();
    void frameIsFixedAndOnlyCloseBoxCloses();
    void firstShowKeepsHalfScreenAndFitsInnerArea();

    void opensLastChosenFile_data();
    void opensLastChosenFile();
    void opensEmptyAfterCancelledChooser();
    void reopeningStartsAtZero();
    void fileRemovedSinceChosen();
    void sharesThePictureShown_data();
    void sharesThePictureShown();

private:
    // Shared by all tests of the class, so each writes under file names of its own.
    QTemporaryDir dir_;
};

namespace {

// Inner area of the view on the 1024 x 768 test screen before any frame: half the screen.
const QSizeF inner(7680, 5760);

// Plain values copied out of a view while it is open, so that they can be compared after the
// dialog has gone.
struct Seen
{
    QString caption;
    QSize picture;
    QRectF picture2;
    // Lies outside the bars' range of 0 to 100, so a value that was not filled in cannot pass for
    // a bar at its start.
    int hvalue = -1;
    int vvalue = -1;
};

// The values fill Seen by position and must stay in the order of its fields.
Seen seenIn(ScrollView& view)
{
    return { view.windowTitle(), child<PictureBox>(view, "Picture2")->picture().size(),
        platform::geometry(*child<PictureBox>(view, "Picture2")),
        child<QScrollBar>(view, "HScroll1")->value(), child<QScrollBar>(view, "VScroll1")->value() };
}

// Answers the chooser with path (empty: its cancel button) and records each opened view.
void answerModals(TestPlatform& platform, const QString* chosen, QList<Seen>& views,
    const std::function<void(ScrollView&)>& inView = {})
{
    // The handler outlives this call and keeps the chosen pointer and references to platform and
    // views, so all three must live as long as it can run. It reads *chosen anew at each chooser,
    // which lets a test change the answer between two openings.
    platform.onModal = [&platform, chosen, &views, inView](QDialog& dialog) {
        if (dialog.objectName() == QLatin1String("Form3")) {
            chooseInChooser(dialog, *chosen);
            return;
        }
        // Any dialog other than the chooser must be a ScrollView; for another type the cast gives
        // null and the check leaves the handler.
        auto* view = qobject_cast<ScrollView*>(&dialog);
        QVERIFY(view);
        // The snapshot comes before inView, so it shows the view as it opened even when inView
        // goes on to move the bars.
        views.append(seenIn(*view));
        if (inView)
            inView(*view);
        Q_UNUSED(platform);
    };
}

// The main window showing pictures, with the chooser answered with *chosen and each view it opens
// recorded, after File, Open once.
struct OpenedFromMainWindow
{
    // The setting has to be stored before MainWindow is constructed, which is why showingPictures
    // is called inside the initializer. The handler holds references to the members, so the object
    // must stay where it was built.
    explicit OpenedFromMainWindow(const QString* chosen, const std::function<void(ScrollView&)>& inView = {})
        : window(showingPictures(platform))
    {
        answerModals(platform, chosen, views, inView);
        child<QAction>(window, "mnuOpen")->trigger();
        // The picture is loaded after the trigger returns; without this wait the tests could click
        // on a main window that has nothing to show yet.
        QVERIFY(settled(window));
    }

    // Returns the platform it was given so that storing the setting fits into the expression that
    // constructs window.
    static TestPlatform& showingPictures(TestPlatform& fresh)
    {
        fresh.setStored(settings::Target, settings::TargetPicture);
        return fresh;
    }

    // Declared before window because members are built in this order and window takes it. The
    // tests unpack the struct by position as platform, window, views, so a new or moved member
    // breaks them.
    TestPlatform platform;
    MainWindow window;
    QList<Seen> views;
};

} // namespace

void TestScrollView::loadLaysOutForThePicture_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QSizeF>("viewport");
    QTest::addColumn<bool>("hscroll");
    QTest::addColumn<bool>("vscroll");
    // 15 twips per pixel: the inner area is 512 x 384 pixels.
    QTest::newRow("smaller both ways") << QSize(100, 80) << inner << false << false;
    // 512 pixels are exactly 7680 twips: a picture that just fits gets no bar.
    QTest::newRow("exactly as wide") << QSize(512, 80) << inner << false << false;
    // The side that overflows is the one that gives up 200 twips. 600 pixels are 9000 twips
    // against 7680, so the width becomes 7480 while the height stays 5760.
    QTest::newRow("wider only") << QSize(600, 80) << QSizeF(7480, 5760) << true << false;
    QTest::newRow("taller only") << QSize(100, 500) << QSizeF(7680, 5560) << false << true;
    QTest::newRow("larger both ways") << QSize(800, 600) << QSizeF(7480, 5560) << true << true;
}

void TestScrollView::loadLaysOutForThePicture()
{
    QFETCH(QSize, pixels);
    QFETCH(QSizeF, viewport);
    QFETCH(bool, hscroll);
    QFETCH(bool, vscroll);
    TestPlatform platform;
    const QString file = fixtures::writeBitmap(dir_.filePath("layout.bmp"), pixels, Qt::darkCyan);
    ScrollView view(platform, file, pictures::loadPicture({ file }));

    QCOMPARE(view.windowTitle(), file);
    // Load sizes the window and leaves it where the layout put it.
    QCOMPARE(platform::outerGeometry(view), QRectF(QPointF(1470, 1515), inner));
    // The view has not been shown, so there is no frame yet and the outer and inner sizes agree;
    // firstShowKeepsHalfScreenAndFitsInnerArea covers what the frame changes.
    QCOMPARE(platform::innerSize(view), inner);

    QCOMPARE(child<PictureBox>(view, "Picture2")->parentWidget(), child<PictureBox>(view, "Picture1"));
    QCOMPARE(child<PictureBox>(view, "Picture2")->picture().size(), pixels);
    QVERIFY(child<PictureBox>(view, "Picture2")->autoSize());
    QCOMPARE(child<PictureBox>(view, "Picture2")->frameWidth(), 0);
    // The box takes its size from the picture: 800 x 600 pixels give 12000 x 9000 twips.
    QCOMPARE(
        platform::geometry(*child<PictureBox>(view, "Picture2")), QRectF(QPointF(0, 0), QSizeF(pixels) * 15));
    QCOMPARE(child<PictureBox>(view, "Picture1")->frameWidth(), 0);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture1")), QRectF(QPointF(0, 0), viewport));

    // isVisibleTo asks whether the bar would be visible if the view were; isVisible would be false
    // for both bars before the view is shown.
    QCOMPARE(child<QScrollBar>(view, "HScroll1")->isVisibleTo(&view), hscroll);
    QCOMPARE(child<QScrollBar>(view, "VScroll1")->isVisibleTo(&view), vscroll);
    // The bars are placed the same in each row, hidden or not, and leave a corner of 200 x 200
    // twips free between them.
    QCOMPARE(platform::geometry(*child<QScrollBar>(view, "HScroll1")), QRectF(0, 5560, 7480, 200));
    QCOMPARE(platform::geometry(*child<QScrollBar>(view, "VScroll1")), QRectF(7480, 0, 200, 5560));
    for (QScrollBar* bar : { child<QScrollBar>(view, "HScroll1"), child<QScrollBar>(view, "VScroll1") }) {
        QCOMPARE(bar->minimum(), 0);
        // The value is a percentage of the overhang, not a distance, so the range does not depend
        // on the picture's size.
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->singleStep(), 2);
        QCOMPARE(bar->pageStep(), 20);
    }
    QVERIFY(platform.messages.isEmpty());
}

// No selection is not an error: there is no message and no caption, and the picture box keeps the
// size of 1815 x 1095 that it has without a picture.
void TestScrollView::emptySelectedFileOpensEmpty()
{
    TestPlatform platform;
    ScrollView view(platform, QString(), {});
    QCOMPARE(view.windowTitle(), QString());
    QVERIFY(child<PictureBox>(view, "Picture2")->picture().isNull());
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")), QRectF(0, 0, 1815, 1095));
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture1")), QRectF(QPointF(0, 0), inner));
    QVERIFY(!child<QScrollBar>(view, "HScroll1")->isVisibleTo(&view));
    QVERIFY(!child<QScrollBar>(view, "VScroll1")->isVisibleTo(&view));
    QVERIFY(platform.messages.isEmpty());
}

void TestScrollView::captionShowsThePathExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plain.bmp";
    // Qt reads "[*]" in a window title as the place for its modified marker and drops it from what
    // is displayed, so a path containing it must be escaped first.
    QTest::newRow("placeholder") << "a[*]b.bmp";
    // Two placeholders side by side are Qt's own notation for one literal "[*]", so this name
    // would lose half of itself if passed on as it is.
    QTest::newRow("two placeholders") << "[*][*].bmp";
}

void TestScrollView::captionShowsThePathExactly()
{
    QFETCH(QString, name);
    TestPlatform platform;
    const QString file = fixtures::writeBitmap(dir_.filePath(name), QSize(4, 4), Qt::red);
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    // Creates the native window; until then windowHandle() is null and there is no title to ask
    // for.
    view.winId();
    // What the window system is given, not only what the window holds.
    QCOMPARE(view.windowHandle()->title(), file);
}

void TestScrollView::unreadableFileOpensEmptyWithOneMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << dir_.filePath("gone.bmp");
    QTest::newRow("not a bitmap") << fixtures::writeFile(dir_.filePath("text.bmp"), "not a picture");
    // 40 x 30 pixels at three bytes each need 3600 bytes, and just 40 bytes of the file are kept.
    QTest::newRow("cut short") << fixtures::writeFile(
        dir_.filePath("short.bmp"), fixtures::bmp24(fixtures::picture(QSize(40, 30), Qt::red)).left(40));
    QTest::newRow("a folder") << dir_.path();
#ifndef Q_OS_WIN // no FIFOs among Windows files
    // A plain open for reading waits until somebody writes to the pipe, so a loader that does not
    // look at the file's type first would hang here.
    QTest::newRow("a FIFO") << fixtures::makeFifo(dir_.filePath("pipe.bmp"));
#endif
}

// Each kind of failure must end the same way: one critical message and a view laid out as if
// nothing had been selected, apart from the caption.
void TestScrollView::unreadableFileOpensEmptyWithOneMessage()
{
    QFETCH(QString, path);
    TestPlatform platform;
    const QString& file = path;
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages.first().text, QStringLiteral("BMPファイルではありません"));
    QCOMPARE(platform.messages.first().icon, platform::MessageIcon::Critical);
    // The caption still names the file that could not be shown.
    QCOMPARE(view.windowTitle(), path);
    QVERIFY(child<PictureBox>(view, "Picture2")->picture().isNull());
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")), QRectF(0, 0, 1815, 1095));
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture1")), QRectF(QPointF(0, 0), inner));
}

void TestScrollView::barsMovePicture()
{
    TestPlatform platform;
    // 12000 x 9000 twips in a 7480 x 5560 viewport: overhangs of 4520 and 3440.
    const QString file = fixtures::writeBitmap(dir_.filePath("big.bmp"), QSize(800, 600), Qt::blue);
    ScrollView view(platform, file, pictures::loadPicture({ file }));

    // Half of the 4520 overhang is 2260, and the sign is negative because the picture moves left
    // as the bar moves right.
    child<QScrollBar>(view, "HScroll1")->setValue(50);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).topLeft(), QPointF(-2260, 0));
    // One step takes the bar to 52, and 45.2 twips for each unit make 2350.4. The fraction is
    // kept, not rounded to pixels.
    child<QScrollBar>(view, "HScroll1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).left(), -2350.4);
    // A page is 20 units of 34.4 twips, so 688 down; the horizontal place must stay as it was.
    child<QScrollBar>(view, "VScroll1")->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).topLeft(), QPointF(-2350.4, -688));
    child<QScrollBar>(view, "HScroll1")->setValue(100);
    child<QScrollBar>(view, "VScroll1")->setValue(100);
    // The picture's bottom-right corner meets the viewport's.
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")), QRectF(-4520, -3440, 12000, 9000));
    child<QScrollBar>(view, "HScroll1")->setValue(0);
    child<QScrollBar>(view, "VScroll1")->setValue(0);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).topLeft(), QPointF(0, 0));

    // Keys reach the bar that has the focus. Shown, the window has its frame and a smaller viewport.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    child<QScrollBar>(view, "VScroll1")->setFocus();
    QTest::keyClick(child<QScrollBar>(view, "VScroll1"), Qt::Key_Down);
    QCOMPARE(child<QScrollBar>(view, "VScroll1")->value(), 2);
    // Worked out again from the viewport as it is now, since the 3440 used above held before the
    // frame took its share.
    const double overhang = 9000 - platform::geometry(*child<PictureBox>(view, "Picture1")).height();
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).top(), -overhang / 100 * 2);
}

void TestScrollView::draggedThumbMovesPictureOnRelease()
{
    TestPlatform platform;
    const QString file = fixtures::writeBitmap(dir_.filePath("drag.bmp"), QSize(800, 600), Qt::blue);
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QRect bar = child<QScrollBar>(view, "HScroll1")->rect();
    // Halfway up the bar, so the pointer stays on the thumb's track for the whole drag.
    const int y = bar.center().y();
    // The thumb starts beside the left arrow; drag it most of the way along the track.
    const QStyleOptionSlider option = [&] {
        // Filled in by hand because QScrollBar's own initStyleOption is protected. The range,
        // position and steps must match the real bar, or the style would report the thumb in
        // another place and the press would miss it.
        QStyleOptionSlider o;
        o.initFrom(child<QScrollBar>(view, "HScroll1"));
        o.orientation = Qt::Horizontal;
        o.minimum = 0;
        o.maximum = 100;
        o.sliderPosition = 0;
        o.sliderValue = 0;
        o.singleStep = 2;
        o.pageStep = 20;
        return o;
    }();
    const QRect thumb = child<QScrollBar>(view, "HScroll1")
                            ->style()
                            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                child<QScrollBar>(view, "HScroll1"));
    // Pressing the thumb itself starts a drag; a press beside it would page the bar instead, which
    // the next check would reveal.
    QTest::mousePress(child<QScrollBar>(view, "HScroll1"), Qt::LeftButton, {}, QPoint(thumb.center().x(), y));
    QVERIFY(child<QScrollBar>(view, "HScroll1")->isSliderDown());
    // Built by hand so that it reports the left button as held, without which the bar does not
    // treat the movement as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(bar.width() * 0.7, y),
        child<QScrollBar>(view, "HScroll1")->mapToGlobal(QPointF(bar.width() * 0.7, y)), Qt::NoButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(child<QScrollBar>(view, "HScroll1"), &move);
    // During the drag the position runs ahead of the value, which is what a bar without tracking
    // does; the picture follows the value.
    QVERIFY(child<QScrollBar>(view, "HScroll1")->sliderPosition() > 30);
    // While the thumb is held the picture stays put.
    QCOMPARE(child<QScrollBar>(view, "HScroll1")->value(), 0);
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).left(), 0.0);

    QTest::mouseRelease(
        child<QScrollBar>(view, "HScroll1"), Qt::LeftButton, {}, QPoint(int(bar.width() * 0.7), y));
    const int released = child<QScrollBar>(view, "HScroll1")->value();
    // A loose bound, because the size of the arrows and the thumb, and so the exact value, depends
    // on the style. The next check uses the value actually reached.
    QVERIFY(released > 30);
    const double overhang = 12000 - platform::geometry(*child<PictureBox>(view, "Picture1")).width();
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture2")).left(), -(overhang / 100) * released);
}

void TestScrollView::viewportShowsTheScrolledPart_data()
{
    QTest::addColumn<int>("hvalue");
    QTest::addColumn<int>("vvalue");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("bottomRight");
    // The picture's quadrants, each larger than the viewport: cyan, red (top right), green (bottom
    // left), blue (bottom right).
    const QColor cyan(Qt::darkCyan);
    // The picture is 1600 x 1200, so a quadrant is 800 x 600 pixels while the viewport is at most
    // 512 x 384. At either end of a bar the viewport therefore lies within one quadrant, and both
    // corners show one colour.
    QTest::newRow("start") << 0 << 0 << cyan << cyan;
    QTest::newRow("right end") << 100 << 0 << QColor(Qt::red) << QColor(Qt::red);
    QTest::newRow("bottom end") << 0 << 100 << QColor(Qt::green) << QColor(Qt::green);
    QTest::newRow("both ends") << 100 << 100 << QColor(Qt::blue) << QColor(Qt::blue);
}

void TestScrollView::viewportShowsTheScrolledPart()
{
    QFETCH(int, hvalue);
    QFETCH(int, vvalue);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    TestPlatform platform;
    const QString file = fixtures::writeFile(dir_.filePath("quadrants.bmp"),
        fixtures::bmp24(fixtures::picture(QSize(1600, 1200), Qt::darkCyan, true)));
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Set after the view is exposed, so the offsets are worked out for the viewport that is then
    // grabbed.
    child<QScrollBar>(view, "HScroll1")->setValue(hvalue);
    child<QScrollBar>(view, "VScroll1")->setValue(vvalue);

    // Grabbing the viewport draws the picture inside it, clipped to its edges, so this tests what
    // can be seen and not just the numbers.
    const QImage shown = child<PictureBox>(view, "Picture1")->grab().toImage();
    // Both samples lie two pixels in from their corner, away from the outermost edge.
    const QPoint last(shown.width() - 3, shown.height() - 3);
    QCOMPARE(QColor(shown.pixel(2, 2)), topLeft);
    QCOMPARE(QColor(shown.pixel(last)), bottomRight);
}

void TestScrollView::frameIsFixedAndOnlyCloseBoxCloses()
{
    TestPlatform platform;
    QWidget owner;
    ScrollView view(platform, QString(), {}, &owner);
    // Connected before the view is shown, so that an early close would be counted too.
    QSignalSpy finished(&view, &QDialog::finished);
    const Qt::WindowFlags flags = view.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    // Equal limits are what stops the user from resizing the window.
    QCOMPARE(view.minimumSize(), view.maximumSize());
    QVERIFY(view.isWindow());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(finished.count(), 0);
    // QDialog closes on Escape by default, so the view has to hold that key back. The second try
    // sends it to a bar, because a key that a child does not use travels up to the dialog.
    QTest::keyClick(&view, Qt::Key_Escape);
    child<QScrollBar>(view, "HScroll1")->setFocus();
    QTest::keyClick(child<QScrollBar>(view, "HScroll1"), Qt::Key_Escape);
    QVERIFY(view.isVisible());

    view.close();
    QVERIFY(!view.isVisible());
    // Closing by the box counts as a rejection, and finished must be emitted once, not once for
    // the close and again for the reject.
    QCOMPARE(view.result(), int(QDialog::Rejected));
    QCOMPARE(finished.count(), 1);
}

void TestScrollView::firstShowKeepsHalfScreenAndFitsInnerArea()
{
    TestPlatform platform;
    // Exactly as wide and as tall as the inner area before the frame is known.
    const QString file = fixtures::writeBitmap(dir_.filePath("fit.bmp"), QSize(512, 384), Qt::green);
    ScrollView view(platform, file, pictures::loadPicture({ file }));
    // 512 x 384 pixels are 7680 x 5760 twips, just the inner area, so there are no bars yet.
    QVERIFY(!child<QScrollBar>(view, "HScroll1")->isVisibleTo(&view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The window system may report the frame some time after the window is exposed, so the check
    // is repeated until it arrives.
    QTRY_VERIFY(view.frameGeometry() != view.geometry());

    // The outer size is what stays fixed; the frame is taken out of the inner area, not added
    // around it.
    QCOMPARE(platform::outerGeometry(view).size(), inner);
    const QSizeF shown = platform::innerSize(view);
    QVERIFY(shown.width() < inner.width() && shown.height() < inner.height());
    // With the frame the picture no longer fits: the layout follows the smaller inner area.
    QCOMPARE(platform::geometry(*child<PictureBox>(view, "Picture1")),
        QRectF(0, 0, shown.width() - 200, shown.height() - 200));
    // Losing a few pixels each way is enough to bring up both bars, which were hidden before the
    // show.
    QVERIFY(child<QScrollBar>(view, "HScroll1")->isVisible());
    QVERIFY(child<QScrollBar>(view, "VScroll1")->isVisible());
    QCOMPARE(platform::geometry(*child<QScrollBar>(view, "HScroll1")),
        QRectF(0, shown.height() - 200, shown.width() - 200, 200));
    // QRect::bottom() is the last row inside the rectangle, so this leaves no gap below the bar
    // and cuts nothing off it when twips are rounded to pixels.
    QCOMPARE(child<QScrollBar>(view, "HScroll1")->geometry().bottom(), view.height() - 1);
    // The fixed size has to follow the new inner area; limits from before the show would force the
    // old size back.
    QCOMPARE(view.minimumSize(), view.size());
    QCOMPARE(view.maximumSize(), view.size());
}

void TestScrollView::opensLastChosenFile_data()
{
    QTest::addColumn<bool>("byDrop");
    QTest::newRow("after a drop") << true;
    QTest::newRow("after a thumbnail") << false;
}

// Separates the file last picked in the chooser from the one now in the main window. The second
// file arrives by a drop or a thumbnail, without the chooser, and the click must still open the
// first.
void TestScrollView::opensLastChosenFile()
{
    QFETCH(bool, byDrop);
    // Written with the platform's separators because the caption is compared with this text
    // character by character.
    const QString chosen = QDir::toNativeSeparators(
        fixtures::writeBitmap(dir_.filePath("chosen.bmp"), QSize(64, 48), Qt::red));
    const QString other = fixtures::writeBitmap(dir_.filePath("other.bmp"), QSize(32, 24), Qt::yellow);
    OpenedFromMainWindow opened(&chosen);
    // Bound by reference, so views shows the entries that the handler adds later.
    auto& [platform, window, views] = opened;
    if (byDrop) {
        dropFiles(*child<PictureBox>(window, "Picture1"), { other });
        QVERIFY(settled(window));
    } else
        QVERIFY(loadAndWait(window, other));
    // Confirms that the other file did replace the first in the main window; otherwise the test
    // would pass without showing anything.
    QCOMPARE(child<PictureBox>(window, "Picture1")->picture().size(), QSize(32, 24));

    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    // The chooser from the initial opening, then the view from the click; a second chooser would
    // show up in this list.
    QCOMPARE(platform.modalShown, QStringList({ "Form3", "Form4" }));
    QCOMPARE(views.size(), 1);
    QCOMPARE(views[0].caption, chosen);
    QCOMPARE(views[0].picture, QSize(64, 48));
    QCOMPARE(views[0].picture2, QRectF(0, 0, 64 * 15, 48 * 15));
    QVERIFY(platform.messages.isEmpty());
}

void TestScrollView::opensEmptyAfterCancelledChooser()
{
    // Not const, unlike in the neighbouring tests: it is emptied later, and the handler, which
    // holds a pointer to it, then cancels the chooser.
    QString chosen
        = QDir::toNativeSeparators(fixtures::writeBitmap(dir_.filePath("first.bmp"), QSize(64, 48), Qt::red));
    OpenedFromMainWindow opened(&chosen);
    auto& [platform, window, views] = opened;
    chosen.clear();
    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));
    // The main window still shows the first file, but the view follows the choice, cancelled.
    QCOMPARE(child<PictureBox>(window, "Picture1")->picture().size(), QSize(64, 48));

    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    // The view opens even without a file, with an empty caption and the picture box at its size
    // without a picture, and no error is reported.
    QCOMPARE(views.size(), 1);
    QCOMPARE(views[0].caption, QString());
    QVERIFY(views[0].picture.isEmpty());
    QCOMPARE(views[0].picture2, QRectF(0, 0, 1815, 1095));
    QVERIFY(platform.messages.isEmpty());
}

void TestScrollView::reopeningStartsAtZero()
{
    const QString chosen = QDir::toNativeSeparators(
        fixtures::writeBitmap(dir_.filePath("wide.bmp"), QSize(900, 700), Qt::blue));
    QList<QRectF> scrolled;
    OpenedFromMainWindow opened(&chosen, [&scrolled](ScrollView& view) {
        // Runs inside the modal dialog, after its snapshot was taken, so the first view is left
        // scrolled when it closes.
        child<QScrollBar>(view, "HScroll1")->setValue(60);
        child<QScrollBar>(view, "VScroll1")->setValue(30);
        scrolled.append(platform::geometry(*child<PictureBox>(view, "Picture2")));
    });
    auto& [platform, window, views] = opened;
    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));

    QCOMPARE(views.size(), 2);
    QVERIFY(scrolled[0].left() < 0 && scrolled[0].top() < 0);
    // From the second view's snapshot, taken before its own bars are moved: nothing carries over
    // from the 60 and 30 set in the first.
    QCOMPARE(views[1].hvalue, 0);
    QCOMPARE(views[1].vvalue, 0);
    QCOMPARE(views[1].picture2.topLeft(), QPointF(0, 0));
    // The same bar values must lead to the same place, so the second view was laid out like the
    // first.
    QCOMPARE(scrolled[1], scrolled[0]);
}

void TestScrollView::fileRemovedSinceChosen()
{
    const QString chosen = QDir::toNativeSeparators(
        fixtures::writeBitmap(dir_.filePath("removed.bmp"), QSize(64, 48), Qt::red));
    OpenedFromMainWindow opened(&chosen);
    auto& [platform, window, views] = opened;
    // Removed after the main window has loaded it, so the main window can keep its picture while
    // the view finds no file.
    QVERIFY(QFile::remove(chosen));

    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages.first().text, QStringLiteral("BMPファイルではありません"));
    QCOMPARE(views.size(), 1);
    QCOMPARE(views[0].caption, chosen);
    QVERIFY(views[0].picture.isEmpty());
    QCOMPARE(views[0].picture2, QRectF(0, 0, 1815, 1095));

    // The program goes on: the main window keeps its picture and the view opens again.
    QCOMPARE(child<PictureBox>(window, "Picture1")->picture().size(), QSize(64, 48));
    // The closed view must be gone from the window's children, or each click would leave another
    // one behind.
    QVERIFY(window.findChildren<ScrollView*>().isEmpty());
    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    QCOMPARE(views.size(), 2);
    // One more message for the second opening: the failure is reported each time and not
    // remembered from the first.
    QCOMPARE(platform.messages.size(), 2);
}

void TestScrollView::sharesThePictureShown_data()
{
    QTest::addColumn<QString>("then"); // what happens between the opening and the click
    QTest::addColumn<bool>("shared");
    QTest::addColumn<QColor>("shows");
    // The main window still shows the chosen file and the file is unchanged, so its pixels can be
    // used again without a second load.
    QTest::newRow("nothing") << "" << true << QColor(Qt::red);
    // The main window now holds the yellow file, so the view needs pixels of its own, and they
    // must be the chosen file's red.
    QTest::newRow("another file dropped") << "drop" << false << QColor(Qt::red);
    // The main window's picture is out of date here; sharing it would show red where the file is
    // now green.
    QTest::newRow("chosen file rewritten") << "rewrite" << false << QColor(Qt::green);
}

void TestScrollView::sharesThePictureShown()
{
    QFETCH(QString, then);
    QFETCH(bool, shared);
    QFETCH(QColor, shows);
    const QString chosen = fixtures::writeBitmap(dir_.filePath("shared.bmp"), QSize(640, 480), Qt::red);
    const QString other = fixtures::writeBitmap(dir_.filePath("dropped.bmp"), QSize(32, 24), Qt::yellow);
    // Holds a reference to the view's pixel data after the dialog has closed, so its memory cannot
    // be handed to another image and make the address comparison below match by chance.
    QImage inView;
    OpenedFromMainWindow opened(
        &chosen, [&inView](ScrollView& view) { inView = child<PictureBox>(view, "Picture2")->picture(); });
    auto& [platform, window, views] = opened;
    if (then == QLatin1String("drop"))
        dropFiles(*child<PictureBox>(window, "Picture1"), { other });
    else if (then == QLatin1String("rewrite"))
        fixtures::writeBitmap(chosen, QSize(600, 400), Qt::green);
    // Lets the dropped file finish loading, so that the click meets the main window with its new
    // picture.
    QVERIFY(settled(window));

    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    QCOMPARE(views.size(), 1);
    QCOMPARE(QColor(inView.pixel(0, 0)), shows);
    // Copies of one QImage have the same cache key as long as none is modified, so equal keys mean
    // the same image and not merely the same colours.
    QCOMPARE(inView.cacheKey() == child<PictureBox>(window, "Picture1")->picture().cacheKey(), shared);
    // constBits() leaves the data shared, where bits() would detach it and make the addresses
    // differ.
    QCOMPARE(inView.constBits() == child<PictureBox>(window, "Picture1")->picture().constBits(), shared);
    QVERIFY(platform.messages.isEmpty());
}

QTEST_MAIN(TestScrollView)
#include "tst_scrollview.moc"
