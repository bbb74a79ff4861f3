/*
 * Sends key presses to a real thumbnail window and checks three things: which widget has the
 * focus, what the cells paint, and which picture the main window shows. A test writes a folder of
 * small bitmaps, opens its first file through Opened, and must see ready() succeed before it
 * touches a cell. The bitmaps differ in colour by their number, so a single pixel tells which file
 * is on show. The tests share one temporary directory, in which a folder is named after its number
 * of files.
 */
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The thumbnail window by keyboard: Tab and the arrow keys move a visible focus between the filled
// thumbnails, and Space or Enter on one is a click.
class TestThumbnailKeys : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the _data slot of the same name and runs it once for each row.
    void focusMoves_data();
    void focusMoves();
    void focusFrameIsSeen();
    void focusFrameLeavesThePictureWhole();
    void spaceOrEnterShowsTheThumbnail_data();
    void spaceOrEnterShowsTheThumbnail();
    void enterOrSpacePressesPageButtons_data();
    void enterOrSpacePressesPageButtons();

private:
    // Lives as long as the test object. Rows with equal counts write the same files again, with
    // the same contents.
    QTemporaryDir dir_;
};

namespace {

// Number 1 has hue 37 and value 113; number 10 has hue 370 % 360 = 10 and value 230. The trip
// through rgb() matters: QColor's == also compares the colour model, so an HSV colour would never
// equal one read from a pixel.
QColor colourOf(int n)
{
    return QColor(QColor::fromHsv((n * 37) % 360, 200, 100 + (n * 13) % 150).rgb());
}

// A folder of count bitmaps, pic01.bmp ..., as the main window keeps a folder.
QString makeFolder(const QString& root, int count)
{
    QString folder = QDir::toNativeSeparators(root + QStringLiteral("/%1/").arg(count));
    // The zero padding makes the order of names the order of numbers, pic10 after pic09, so slot n
    // of the first page holds file n + 1.
    for (int n = 0; n < count; ++n)
        fixtures::writeBitmap(folder + QStringLiteral("pic%1.bmp").arg(n + 1, 2, 10, QLatin1Char('0')),
            QSize(8, 6), colourOf(n));
    return folder;
}

// Slots count from 0 on the page being shown. A hidden cell is found as well, which the paging
// test relies on.
ThumbnailImage* cell(const ThumbnailWindow& window, int slot)
{
    return child<ThumbnailImage>(window, QStringLiteral("Image1_%1").arg(slot));
}

// The main window, with File, Open of the first file of folder and the preview flag set: its thumbnail
// window, active, its page loaded.
struct Opened
{
    // Declared before main, which is built on it, and so destroyed after it.
    TestPlatform platform;
    std::unique_ptr<MainWindow> main;
    // Becomes null if something else deletes the window, which keeps the delete in the destructor
    // from running twice on it.
    QPointer<ThumbnailWindow> thumbnails;

    explicit Opened(const QString& folder)
    {
        // Stored before the main window is built, so the flag is in place whenever the window
        // reads it.
        platform.setStored(settings::Preview, settings::PreviewOn);
        main = std::make_unique<MainWindow>(platform);
        main->show();
        main->openFile(folder + QStringLiteral("pic01.bmp"));
        thumbnails = main->thumbnailWindow();
    }
    ~Opened() { delete thumbnails.data(); }

    // Returns a bool instead of using QVERIFY, which would leave only this function and let the
    // test run on.
    bool ready()
    {
        if (!thumbnails || !settled(*main))
            return false;
        // Without an active window QApplication::focusWidget() is null, and the tests could not
        // follow the focus.
        thumbnails->activateWindow();
        return QTest::qWaitForWindowActive(thumbnails)
            && QTest::qWaitFor([&] { return thumbnails->cursor().shape() == Qt::ArrowCursor; });
    }
};

} // namespace

// from is the slot focused before the keys are sent, and focused the name of the widget expected
// after them. The rows rest on a page of ten cells in two rows of five.
void TestThumbnailKeys::focusMoves_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("focused");

    QTest::newRow("right") << 10 << 0 << QStringList { "Right" } << "Image1_1";
    QTest::newRow("right at the end of a row") << 10 << 4 << QStringList { "Right" } << "Image1_5";
    QTest::newRow("left") << 10 << 5 << QStringList { "Left" } << "Image1_4";
    // From 1, Down goes to 6, Right to 7 and Up to 2.
    QTest::newRow("down and up") << 10 << 1 << QStringList { "Down", "Right", "Up" } << "Image1_2";
    QTest::newRow("left of the first") << 10 << 0 << QStringList { "Left" } << "Image1_0";
    QTest::newRow("right of the last") << 10 << 9 << QStringList { "Right" } << "Image1_9";
    QTest::newRow("right of the last filled") << 3 << 2 << QStringList { "Right" } << "Image1_2";
    // Below 3 lies 8, which is empty with seven files, so the focus goes to 6. In the next row
    // there is no second line at all, and the focus stays.
    QTest::newRow("down to the last filled") << 7 << 3 << QStringList { "Down" } << "Image1_6";
    QTest::newRow("down with one row") << 4 << 1 << QStringList { "Down" } << "Image1_1";
    QTest::newRow("tab") << 10 << 0 << QStringList { "Tab", "Tab" } << "Image1_2";
    QTest::newRow("back tab") << 10 << 6 << QStringList { "Shift+Tab" } << "Image1_5";
    // After the thumbnails Tab reaches 次, or, while both buttons are off, the first thumbnail again:
    // never an empty cell.
    QTest::newRow("tab after the last, 次 on") << 13 << 9 << QStringList { "Tab" } << "Command1_0";
    QTest::newRow("tab after the last filled") << 3 << 2 << QStringList { "Tab" } << "Image1_0";
}

void TestThumbnailKeys::focusMoves()
{
    QFETCH(int, count);
    QFETCH(int, from);
    QFETCH(QStringList, keys);
    QFETCH(QString, focused);

    Opened opened(makeFolder(dir_.path(), count));
    QVERIFY(opened.ready());
    ThumbnailWindow& window = *opened.thumbnails;
    // The first thumbnail has the focus when the window opens.
    QCOMPARE(QApplication::focusWidget(), cell(window, 0));
    cell(window, from)->setFocus(Qt::OtherFocusReason);
    for (const QString& key : std::as_const(keys)) {
        // "Shift+Tab" becomes the key Tab with the Shift modifier. The key goes to whichever
        // widget has the focus at that moment, since the key before may have moved it.
        const QKeyCombination combination = QKeySequence(key)[0];
        QTest::keyClick(QApplication::focusWidget(), combination.key(), combination.keyboardModifiers());
    }
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    // Moving the focus chooses nothing.
    QCOMPARE(opened.main->shownPicture().path, opened.main->chosenFile());
}

void TestThumbnailKeys::focusFrameIsSeen()
{
    Opened opened(makeFolder(dir_.path(), 4));
    QVERIFY(opened.ready());
    ThumbnailWindow& window = *opened.thumbnails;
    const QColor frame = window.palette().color(QPalette::Highlight);
    // Paints the cell and reads two pixels at half height: the leftmost, where a frame would be,
    // and the centre, which belongs to the picture. Without a frame the picture reaches the edge
    // and both are equal.
    const auto edgeAndMiddle = [&](int slot) {
        const QImage shot = cell(window, slot)->grab().toImage();
        const QPoint inside(0, shot.height() / 2);
        return std::make_pair(shot.pixelColor(inside), shot.pixelColor(shot.rect().center()));
    };
    QCOMPARE(QApplication::focusWidget(), cell(window, 0));
    QCOMPARE(edgeAndMiddle(0), std::make_pair(frame, colourOf(0)));
    QCOMPARE(edgeAndMiddle(1), std::make_pair(colourOf(1), colourOf(1)));

    QTest::keyClick(cell(window, 0), Qt::Key_Right);
    QCOMPARE(edgeAndMiddle(0), std::make_pair(colourOf(0), colourOf(0)));
    QCOMPARE(edgeAndMiddle(1), std::make_pair(frame, colourOf(1)));
}

void TestThumbnailKeys::focusFrameLeavesThePictureWhole()
{
    // A picture as wide as its cell whose first columns, as wide as the frame, are blue.
    const QString folder = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/striped/"));
    QDir().mkpath(folder);
    // 1203 / 15.0 is 80.2, which rounds to 80 pixels.
    const QSize size(qRound(1203 / 15.0), 20);
    QImage striped = fixtures::picture(size, Qt::red);
    for (int y = 0; y < size.height(); ++y) {
        // A frame painted over the picture would cover exactly these columns, and the first pixel
        // inside it would be red.
        for (int x = 0; x < ThumbnailImage::FocusFrameWidth; ++x)
            striped.setPixelColor(x, y, Qt::blue);
    }
    fixtures::writeFile(folder + QStringLiteral("pic01.bmp"), fixtures::bmp24(striped));
    Opened opened(folder);
    QVERIFY(opened.ready());
    ThumbnailImage* focused = cell(*opened.thumbnails, 0);
    QCOMPARE(QApplication::focusWidget(), focused);
    const QImage shot = focused->grab().toImage();
    const int middle = shot.height() / 2;
    // The frame lies around the picture, not over its edge: the blue columns are seen inside it.
    QCOMPARE(shot.pixelColor(0, middle), opened.thumbnails->palette().color(QPalette::Highlight));
    // The frame takes columns 0 to FocusFrameWidth - 1, so this is the first column inside it.
    const QColor inside = shot.pixelColor(ThumbnailImage::FocusFrameWidth, middle);
    // Limits rather than an exact colour, as fitting the picture inside the frame can blend blue
    // with the red beside it.
    QVERIFY2(inside.blue() > 200 && inside.red() < 60, qPrintable(inside.name()));
}

void TestThumbnailKeys::spaceOrEnterShowsTheThumbnail_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("shows");
    const Qt::KeyboardModifiers none;
    QTest::newRow("Space") << 3 << int(Qt::Key_Space) << none << true;
    QTest::newRow("Enter") << 9 << int(Qt::Key_Return) << none << true;
    // The keypad's Enter has its own key code and carries KeypadModifier, so that modifier must
    // not block the key as Shift does in the next row.
    QTest::newRow("Enter of the keypad")
        << 5 << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::newRow("Shift+Space") << 3 << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << false;
    QTest::newRow("another key") << 3 << int(Qt::Key_X) << none << false;
}

void TestThumbnailKeys::spaceOrEnterShowsTheThumbnail()
{
    QFETCH(int, slot);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, shows);

    const QString folder = makeFolder(dir_.path(), 12);
    Opened opened(folder);
    QVERIFY(opened.ready());
    ThumbnailWindow& window = *opened.thumbnails;
    QSignalSpy chosen(&window, &ThumbnailWindow::thumbnailChosen);
    cell(window, slot)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(cell(window, slot), Qt::Key(key), modifiers);

    // A key that does nothing leaves the file that Opened opened, slot 0. Slot 9 stands for
    // pic10.bmp.
    const int shown = shows ? slot : 0;
    QCOMPARE(chosen.size(), shows ? 1 : 0);
    // The signal is counted straight after the key, but the picture may still be loading, so this
    // comparison is retried.
    QTRY_COMPARE(opened.main->shownPicture().path,
        folder + QStringLiteral("pic%1.bmp").arg(shown + 1, 2, 10, QLatin1Char('0')));
    QCOMPARE(QColor(child<PictureBox>(*opened.main, "Picture1")->picture().pixel(0, 0)), colourOf(shown));
    QCOMPARE(QColor(child<ImageControl>(*opened.main, "Image1")->picture().pixel(0, 0)), colourOf(shown));
    // As a click: the page and the window stay, and so does the file chosen.
    QCOMPARE(opened.main->thumbnailWindow(), &window);
    QVERIFY(cell(window, 0)->isVisible());
    QCOMPARE(opened.main->chosenFile(), folder + QStringLiteral("pic01.bmp"));
}

void TestThumbnailKeys::enterOrSpacePressesPageButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const Qt::KeyboardModifiers none;
    QTest::newRow("Enter") << int(Qt::Key_Return) << none;
    QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << none;
}

void TestThumbnailKeys::enterOrSpacePressesPageButtons()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    // Twelve files make a page of ten and one of two.
    const QString folder = makeFolder(dir_.path(), 12);
    Opened opened(folder);
    QVERIFY(opened.ready());
    ThumbnailWindow& window = *opened.thumbnails;
    auto* next = child<QPushButton>(window, "Command1_0");
    auto* previous = child<QPushButton>(window, "Command1_1");

    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key(key), modifiers);
    // The second page: two files, 前 on.
    QTRY_VERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());
    QVERIFY(cell(window, 1)->isVisible());
    QVERIFY(!cell(window, 2)->isVisible());

    // The focus is set by hand: 次 has just been disabled, and a disabled button cannot keep it.
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key(key), modifiers);
    QTRY_VERIFY(next->isEnabled());
    QVERIFY(!previous->isEnabled());
    QVERIFY(cell(window, 9)->isVisible());
    // Paging chooses nothing.
    QCOMPARE(opened.main->shownPicture().path, folder + QStringLiteral("pic01.bmp"));
}

QTEST_MAIN(TestThumbnailKeys)
#include "tst_thumbnail_keys.moc"
