/*
 * Drives a real main window over folders of small bitmaps and checks what it shows, keeps and
 * copies. One temporary directory serves the whole run: it is filled once before the tests, and
 * tests that need other names add subfolders of their own. Key and wheel steps go through press(),
 * and the window may still be working when that returns, so the stepping tests wait with settled()
 * before they compare. The list of names is both the expected order and the source of each
 * picture's colour, so a wrong picture shows as a wrong colour as well as a wrong path.
 */
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// What keys and the wheel do in the main window: the next and previous picture of its folder, Enter
// or Space on the picture, and copying the picture.
class TestKeys : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stepsThroughTheFolder_data();
    void stepsThroughTheFolder();
    void stepsGoInTheThumbnailWindowsOrder();
    void listingWaitsOffTheWindow();
    void stepsTakeTheirTurn();
    void enterOrSpaceOnThePictureOpensTheScrollView_data();
    void enterOrSpaceOnThePictureOpensTheScrollView();
    void copiesThePicture_data();
    void copiesThePicture();
    void copiesNothingWithoutAPicture();

private:
    // Holds the files of all tests and is removed with the test object.
    QTemporaryDir dir_;
    // Ends in a separator, so a file name can be appended as it is. Set in initTestCase().
    QString folder_;
};

namespace {

// The bitmaps of the test folder in the order the thumbnail window lists them, numbers by value.
QStringList listed()
{
    // The position in this list matters twice: it is the order the steps are checked against, and
    // colourOf() derives the colour from it. A name added here also shifts the colours of those
    // after it.
    return { "1.bmp", "2.bmp", "10.bmp", "a.BMP", "b.bmp", "c-damaged.bmp", "d.bmp", "e-undecodable.bmp",
        "f.bmp" };
}

// A colour of its own for each listed name. "10.bmp" has index 2, so hue 80 and value 144; the
// last, "f.bmp", has index 8, so hue 320 and value 216. The name must be in listed(): an index of
// -1 would give a negative hue and no valid colour.
QColor colourOf(const QString& name)
{
    const auto n = int(listed().indexOf(name));
    // Taken through rgb() because QColor's equality also compares the colour model: an HSV colour
    // would differ from the same colour read out of a pixel.
    return QColor(QColor::fromHsv((n * 40) % 360, 220, 120 + n * 12).rgb());
}

// The top-left pixel stands for the whole picture, as the test bitmaps are of one colour. A null
// picture gives an invalid colour, so the comparison fails instead of reading a pixel that is not
// there.
QColor shownColour(const QImage& picture)
{
    return picture.isNull() ? QColor() : QColor(picture.pixel(0, 0));
}

// A key as the table names it ("Right", "Ctrl+Right"), or the wheel: "WheelDown", "WheelUp", and
// "HalfWheelDown" for half a notch, as a touchpad turns.
void press(MainWindow& window, const QString& what)
{
    // The wheel turns over the surface of the mode in force: Picture1 at actual size, else Image1.
    // isVisibleTo() asks about the control within the window, whatever the state of the window
    // itself.
    QWidget* surface = child<PictureBox>(window, "Picture1")->isVisibleTo(&window)
        ? static_cast<QWidget*>(child<PictureBox>(window, "Picture1"))
        : static_cast<QWidget*>(child<ImageControl>(window, "Image1"));
    // Qt counts a wheel notch as 120, negative towards the user, so two turns of -60 add up to one
    // step down.
    static const QHash<QString, int> wheel { { "WheelDown", -120 }, { "WheelUp", 120 },
        { "HalfWheelDown", -60 } };
    if (wheel.contains(what)) {
        turnWheel(*surface, QPoint(0, wheel.value(what)));
        return;
    }
    const QKeySequence sequence(what);
    // A failed check leaves only this function; the calling test runs on with the key not pressed.
    QVERIFY2(sequence.count() == 1, qPrintable(what));
    // Splits "Ctrl+Right" into the key and its modifiers, which keyClick() takes apart.
    const QKeyCombination combination = sequence[0];
    // To the main window's focused control, or the window when none has the focus: the thumbnail
    // window may be the active one, and it takes arrow keys of its own.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
}

} // namespace

// Fills the folder once for the whole class. Besides the nine listed names it holds entries that
// must not count as steps, so that the tables in the tests below also prove what is left out.
void TestKeys::initTestCase()
{
    QVERIFY(dir_.isValid());
    folder_ = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/pics/"));
    // All nine names get a good bitmap here; two of them are overwritten below with content that
    // fails to load, which keeps their places in the order.
    for (const QString& name : listed())
        fixtures::writeBitmap(folder_ + name, QSize(6, 4), colourOf(name));
    // One whose header is not a bitmap's, and one that fails only once its pixels are read.
    fixtures::writeFile(folder_ + "c-damaged.bmp", "BM not a bitmap");
    fixtures::writeFile(folder_ + "e-undecodable.bmp", fixtures::bmpUnreadablePng(QSize(6, 4)));
    // What the thumbnail window does not list either.
    fixtures::writeFile(folder_ + "0.png", fixtures::bmp24(fixtures::picture(QSize(2, 2), Qt::red)));
    fixtures::writeFile(folder_ + "notes.txt", "text");
    // The name contains .bmp but ends in another extension, so matching anywhere in the name would
    // wrongly list it.
    fixtures::writeFile(folder_ + "b.bmp.txt", "text");
#ifndef Q_OS_WIN
    // Hidden by its name, except on Windows, which hides by an attribute.
    fixtures::writeFile(folder_ + ".hidden.bmp", fixtures::bmp24(fixtures::picture(QSize(2, 2), Qt::red)));
#endif
    // A folder with a bitmap's name, sorting between c-damaged.bmp and d.bmp. If it counted, the
    // rows that step past the damaged file would stop on it.
    QVERIFY(QDir().mkpath(folder_ + "c-folder.bmp"));
}

// A row opens start, presses the keys in turn and names the picture shown at the end. The column
// messages counts the error messages of the steps alone, and actualSize picks the surface in use.
// An empty start means that no file is opened.
void TestKeys::stepsThroughTheFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("messages");
    QTest::addColumn<bool>("actualSize");

    QTest::newRow("right") << "2.bmp" << QStringList { "Right" } << "10.bmp" << 0 << false;
    QTest::newRow("down") << "2.bmp" << QStringList { "Down" } << "10.bmp" << 0 << false;
    QTest::newRow("page down") << "2.bmp" << QStringList { "PgDown" } << "10.bmp" << 0 << false;
    QTest::newRow("left") << "10.bmp" << QStringList { "Left" } << "2.bmp" << 0 << false;
    QTest::newRow("up") << "10.bmp" << QStringList { "Up" } << "2.bmp" << 0 << false;
    QTest::newRow("page up") << "10.bmp" << QStringList { "PgUp" } << "2.bmp" << 0 << false;
    // By plain text "10.bmp" would come before "2.bmp"; by value it is the last number, so the
    // next step reaches the letters, and the upper-case extension still counts.
    QTest::newRow("numbers, then letters") << "10.bmp" << QStringList { "Right" } << "a.BMP" << 0 << false;
    QTest::newRow("wheel down") << "a.BMP" << QStringList { "WheelDown" } << "b.bmp" << 0 << false;
    QTest::newRow("wheel up") << "b.bmp" << QStringList { "WheelUp" } << "a.BMP" << 0 << false;
    QTest::newRow("two half notches")
        << "a.BMP" << QStringList { "HalfWheelDown", "HalfWheelDown" } << "b.bmp" << 0 << false;
    QTest::newRow("actual size, keys on the picture")
        << "2.bmp" << QStringList { "Right", "Right" } << "a.BMP" << 0 << true;
    QTest::newRow("actual size, wheel") << "2.bmp" << QStringList { "WheelUp" } << "1.bmp" << 0 << true;
    // Goes 2, 10, a, back to 10, then a again. A step lost or taken out of turn would end on
    // another picture.
    QTest::newRow("one after another, in order")
        << "1.bmp" << QStringList { "Right", "Right", "Right", "Left", "WheelDown" } << "a.BMP" << 0 << false;
    QTest::newRow("last, right") << "f.bmp" << QStringList { "Right" } << "f.bmp" << 0 << false;
    QTest::newRow("last, wheel down") << "f.bmp" << QStringList { "WheelDown" } << "f.bmp" << 0 << false;
    QTest::newRow("first, left") << "1.bmp" << QStringList { "Left" } << "1.bmp" << 0 << false;
    QTest::newRow("first, page up") << "1.bmp" << QStringList { "PgUp" } << "1.bmp" << 0 << false;
    // Goes 2, 1, stays at 1, then 2. The surplus press at the start is dropped, not saved up:
    // otherwise the last key would only make up for it and 1.bmp would remain.
    QTest::newRow("past the end and back")
        << "10.bmp" << QStringList { "Left", "Left", "Left", "Right" } << "2.bmp" << 0 << false;
    // A file that fails to load gives one message and leaves the former picture in place.
    QTest::newRow("damaged file") << "b.bmp" << QStringList { "Right" } << "b.bmp" << 1 << false;
    QTest::newRow("undecodable file") << "d.bmp" << QStringList { "Right" } << "d.bmp" << 1 << false;
    QTest::newRow("undecodable file, actual size")
        << "f.bmp" << QStringList { "Left" } << "f.bmp" << 1 << true;
    // The place in the folder moves even when the load fails: the first press stops at
    // c-damaged.bmp with b.bmp still shown, and the second goes on to d.bmp. Counting from the
    // shown picture would run into the damaged file again and give two messages.
    QTest::newRow("past a damaged file")
        << "b.bmp" << QStringList { "Right", "Right" } << "d.bmp" << 1 << false;
    QTest::newRow("past a damaged file, back")
        << "d.bmp" << QStringList { "Left", "Left" } << "b.bmp" << 1 << false;
    // With a modifier held, the same keys do not step.
    QTest::newRow("with Ctrl") << "2.bmp" << QStringList { "Ctrl+Right" } << "2.bmp" << 0 << false;
    QTest::newRow("with Shift") << "2.bmp" << QStringList { "Shift+PgDown" } << "2.bmp" << 0 << false;
    // Without an open file there is no folder to step through, so keys and wheel do nothing and
    // give no message.
    QTest::newRow("no picture yet") << "" << QStringList { "Right", "WheelUp" } << "" << 0 << false;
}

// Runs one row and then checks two things: that the steps reached the expected picture on both
// surfaces, and that they changed nothing else, neither the chosen file, the settings, the title
// nor the thumbnail window.
void TestKeys::stepsThroughTheFolder()
{
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    QFETCH(int, messages);
    QFETCH(bool, actualSize);

    TestPlatform platform;
    // Stored before the window is built, since it takes its display mode from the settings at that
    // point.
    platform.setStored(settings::Target, actualSize ? settings::TargetPicture : settings::TargetImage);
    platform.setStored(settings::Preview, settings::PreviewOn);
    MainWindow window(platform);
    window.show();
    window.activateWindow();
    // Key presses follow the focus, which is settled only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (!start.isEmpty()) {
        window.openFile(folder_ + start);
        QVERIFY(settled(window));
        QCOMPARE(window.shownPicture().path, folder_ + start);
    }
    // A guarded pointer turns null if the steps destroy the thumbnail window, so a replacement
    // fails the comparison at the end instead of leaving a dangling pointer.
    QPointer<ThumbnailWindow> thumbnails = window.thumbnailWindow();
    QCOMPARE(bool(thumbnails), !start.isEmpty());
    // From here on only the messages of the steps count.
    platform.messages.clear();
    const QString storedFolder = platform.stored(settings::Folder);

    // Pressed one after another, as fast as a user can: each step counts from the one before.
    for (const QString& key : keys)
        press(window, key);
    QVERIFY(settled(window));

    QCOMPARE(window.shownPicture().path, shown.isEmpty() ? QString() : folder_ + shown);
    QCOMPARE(platform.messages.size(), messages);
    for (const TestPlatform::Message& message : std::as_const(platform.messages))
        QCOMPARE(message.text, QStringLiteral("BMPファイルではありません"));
    if (!shown.isEmpty()) {
        // Both surfaces.
        QCOMPARE(shownColour(child<PictureBox>(window, "Picture1")->picture()), colourOf(shown));
        // The surface that is hidden in this mode must hold the new picture too, or a change of
        // mode would bring back the old one.
        QCOMPARE(shownColour(child<ImageControl>(window, "Image1")->picture()), colourOf(shown));
    }
    // As a thumbnail click: the choice, its folder, the caption and the thumbnail window stay.
    QCOMPARE(window.chosenFile(), start.isEmpty() ? QString() : folder_ + start);
    QCOMPARE(window.currentFolder(), start.isEmpty() ? QString() : folder_);
    QCOMPARE(platform.stored(settings::Folder), storedFolder);
    QCOMPARE(platform.stored(settings::Target), actualSize ? settings::TargetPicture : settings::TargetImage);
    QCOMPARE(platform.stored(settings::Preview), settings::PreviewOn);
    QCOMPARE(window.windowTitle(), QStringLiteral("ピコミル"));
    QCOMPARE(window.thumbnailWindow(), thumbnails.data());
    if (thumbnails)
        QVERIFY(thumbnails->isVisible());
}

// The expected order is not written down but read from the thumbnail window, by clicking its
// cells; the main window must then walk the same order in both directions. A change of sorting in
// just one of the two windows fails here.
void TestKeys::stepsGoInTheThumbnailWindowsOrder()
{
    // Two pages of names whose order takes more than their code points: case, numbers, kana and
    // full-width letters.
    const QStringList names { "img10.bmp", "IMG3.BMP", "img2.bmp", "img1.bmp", "b.bmp", "B c.bmp", "あ.bmp",
        "ア.bmp", "Ａ.bmp", "a.bmp", "x_2.bmp", "x-1.bmp", "img11.bmp" };
    const QString folder = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/order/"));
    // Red runs from 10 to 190 over the 13 names, which keeps it below 255; a longer list needs a
    // smaller step.
    for (qsizetype i = 0; i < names.size(); ++i)
        fixtures::writeBitmap(folder + names.at(i), QSize(3, 3), QColor(10 + int(i) * 15, 90, 160));
    fixtures::writeFile(folder + "readme.txt", "text");

    TestPlatform platform;
    platform.setStored(settings::Preview, settings::PreviewOn);
    MainWindow window(platform);
    window.show();
    window.openFile(folder + names.first());
    QVERIFY(settled(window));
    ThumbnailWindow* thumbnails = window.thumbnailWindow();
    QVERIFY(thumbnails);

    // The order the thumbnail window shows, page by page, by clicking each thumbnail.
    QStringList shownByThumbnails;
    QSignalSpy chosen(thumbnails, &ThumbnailWindow::thumbnailChosen);
    for (int page = 0; page < 2; ++page) {
        // The cells of a page are clicked only once the cursor is an arrow again, as the page may
        // still be loading until then.
        QTRY_COMPARE(thumbnails->cursor().shape(), Qt::ArrowCursor);
        for (int slot = 0; slot < 10; ++slot) {
            auto* cell = child<ThumbnailImage>(*thumbnails, QStringLiteral("Image1_%1").arg(slot));
            // The second page holds only 3 of the 13 names, so its other cells are skipped.
            if (cell->isVisibleTo(thumbnails))
                QTest::mouseClick(cell, Qt::LeftButton);
        }
        // Turns to the second page. The press after that page has no further use, as the loop
        // ends.
        child<QPushButton>(*thumbnails, "Command1_0")->click();
    }
    for (const QList<QVariant>& arguments : std::as_const(chosen))
        shownByThumbnails << arguments.first().toString();
    // Also guards the calls to first(), last() and at() below, which need as many entries as there
    // are names.
    QCOMPARE(shownByThumbnails.size(), names.size());

    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, shownByThumbnails.last());
    // The last click left the last picture shown, so the walk begins at the end. Twelve steps
    // back, each put in front, give the list in forward order.
    QStringList stepped { window.shownPicture().path };
    for (qsizetype i = 1; i < names.size(); ++i) {
        press(window, "Left");
        QVERIFY(settled(window));
        stepped.prepend(window.shownPicture().path);
    }
    QCOMPARE(stepped, shownByThumbnails);
    // One step more at the first picture must stay there.
    press(window, "Left");
    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, shownByThumbnails.first());
    for (qsizetype i = 1; i < names.size(); ++i) {
        press(window, "Right");
        QVERIFY(settled(window));
        QCOMPARE(window.shownPicture().path, shownByThumbnails.at(i));
    }
}

// Measures how long the window's event loop stands still while steps read a slow folder. The
// reading must happen off the window's thread, whether the step finds a neighbour or not.
void TestKeys::listingWaitsOffTheWindow()
{
    if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("the slow-storage shim is not preloaded");
    // Every call on this folder, listing it included, takes 300 ms.
    const QString folder = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/slowfs-300ms/"));
    fixtures::writeBitmap(folder + "a.bmp", QSize(2, 2), Qt::red);
    fixtures::writeBitmap(folder + "b.bmp", QSize(2, 2), Qt::blue);
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    window.openFile(folder + "b.bmp");
    // The long limit allows for several slow calls in a row while the file opens.
    QTRY_COMPARE_WITH_TIMEOUT(window.shownPicture().path, folder + "b.bmp", 20000);

    // At the last file the step reads the folder and has nothing to show; then one back loads a.bmp.
    StallMeter meter;
    // Started only after opening is done, so that just the two steps are measured.
    meter.start();
    press(window, "Right");
    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, folder + "b.bmp");
    press(window, "Left");
    QVERIFY(settled(window));
    meter.stop();
    QCOMPARE(window.shownPicture().path, folder + "a.bmp");
    // The limit lies below the 300 ms of a single call, so even one call made on the window's
    // thread would exceed it.
    QVERIFY2(meter.longestStallMs() < 250, qPrintable(QString::number(meter.longestStallMs())));
}

// Opening, stepping and dropping must take effect in the order they were made, even though each
// takes a while. The three pictures look alike, so only the paths tell which one is shown.
void TestKeys::stepsTakeTheirTurn()
{
    if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("the slow-storage shim is not preloaded");
    const QString folder = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/slowfs-100ms/"));
    for (const char* name : { "a.bmp", "b.bmp", "c.bmp" })
        fixtures::writeBitmap(folder + QLatin1String(name), QSize(2, 2), Qt::green);
    TestPlatform platform;
    MainWindow window(platform);
    window.show();

    // A key pressed while a file opens counts from that file, once it is in.
    window.openFile(folder + "a.bmp");
    // Pressed without waiting for the open to finish. If the key were handled at once there would
    // be no file to count from, and a.bmp would stay.
    press(window, "Right");
    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, folder + "b.bmp");

    // A drop while the step still reads the folder comes after the step.
    press(window, "Right");
    // Makes sure that the drop below really meets a step under way; otherwise the test would prove
    // nothing about the order.
    QVERIFY(window.busy());
    dropFiles(*child<ImageControl>(window, "Image1"), { folder + "a.bmp" });
    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, folder + "a.bmp");
    // And the next step counts from the dropped file.
    press(window, "Right");
    // From a.bmp this leads to b.bmp. Counted from c.bmp, where the step before the drop went, it
    // would stay at the last file.
    QVERIFY(settled(window));
    QCOMPARE(window.shownPicture().path, folder + "b.bmp");
    QVERIFY(platform.messages.isEmpty());
}

// Only the plain keys open the view, and only at actual size. The column opens says whether the
// dialog is expected.
void TestKeys::enterOrSpaceOnThePictureOpensTheScrollView_data()
{
    QTest::addColumn<bool>("actualSize");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    const Qt::KeyboardModifiers none;
    QTest::newRow("Enter") << true << int(Qt::Key_Return) << none << true;
    // The keypad's Enter is a key of its own and brings a modifier flag with it, which must not
    // count as a held modifier the way Shift and Ctrl do.
    QTest::newRow("Enter of the keypad")
        << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << true << int(Qt::Key_Space) << none << true;
    QTest::newRow("Shift+Enter") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << false;
    QTest::newRow("Ctrl+Space") << true << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << false;
    QTest::newRow("another key") << true << int(Qt::Key_A) << none << false;
    // The stretched picture opens nothing when clicked, and takes no keys either.
    QTest::newRow("fit to window, Enter") << false << int(Qt::Key_Return) << none << false;
    QTest::newRow("fit to window, Space") << false << int(Qt::Key_Space) << none << false;
}

// Goes the way of a keyboard user: focus on the picture, then the key. The test platform notes
// each modal dialog by name in modalShown, so the test can tell opening from not opening.
void TestKeys::enterOrSpaceOnThePictureOpensTheScrollView()
{
    QFETCH(bool, actualSize);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);

    TestPlatform platform;
    platform.setStored(settings::Target, actualSize ? settings::TargetPicture : settings::TargetImage);
    MainWindow window(platform);
    QString viewed;
    // Keeps the title while the dialog exists; it is compared with the file's path at the end.
    platform.onModal = [&](QDialog& dialog) { viewed = dialog.windowTitle(); };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.openFile(folder_ + "2.bmp");
    QVERIFY(settled(window));

    // A keyboard user reaches the picture by Tab, or finds it focused already.
    auto* picture = child<PictureBox>(window, "Picture1");
    // Tab is pressed only when needed, since it would move the focus away from a picture that
    // already has it.
    if (QApplication::focusWidget() != picture)
        QTest::keyClick(&window, Qt::Key_Tab);
    // Holds in both modes: at actual size the picture must have the focus, and in fit mode
    // Picture1 must not get it, even after Tab.
    QCOMPARE(QApplication::focusWidget() == picture, actualSize);

    // In fit mode nothing may have the focus; the key then goes to the window itself, which must
    // ignore it too.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QVERIFY(settled(window));
    QCOMPARE(platform.modalShown, opens ? QStringList { "Form4" } : QStringList());
    if (opens)
        QCOMPARE(viewed, folder_ + "2.bmp");
    QVERIFY(platform.messages.isEmpty());
}

// Sizes where a copy could go wrong at the edges. At three bytes a pixel a row 33 wide takes 99
// bytes and is padded to 100, and a single pixel takes 3 and is padded to 4.
void TestKeys::copiesThePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("actualSize");
    QTest::newRow("small") << QSize(7, 5) << false;
    QTest::newRow("one pixel") << QSize(1, 1) << true;
    // Rows of a BMP are padded to four bytes.
    QTest::newRow("odd width") << QSize(33, 3) << true;
    // The stretched surface holds a copy reduced to the screen: the whole picture is copied.
    QTest::newRow("wider than the screen") << QSize(1500, 4) << false;
}

// Copies with Ctrl+C and reads the clipboard back in three forms, PNG bytes, BMP bytes and Qt's
// own image, each of which must hold the same pixels as the source picture.
void TestKeys::copiesThePicture()
{
    QFETCH(QSize, size);
    QFETCH(bool, actualSize);
    // Named by its size, such as 33x3.bmp, so that the rows do not overwrite each other's file.
    const QString file = QDir::toNativeSeparators(
        dir_.path() + QStringLiteral("/copy/%1x%2.bmp").arg(size.width()).arg(size.height()));
    const QImage picture = fixtures::picture(size, QColor(200, 40, 90), true);
    fixtures::writeFile(file, fixtures::bmp24(picture));

    TestPlatform platform;
    platform.setStored(settings::Target, actualSize ? settings::TargetPicture : settings::TargetImage);
    MainWindow window(platform);
    window.show();
    window.openFile(file);
    QVERIFY(settled(window));
    // Replaces what an earlier row copied, so that a copy which does nothing cannot pass on old
    // content.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);

    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QVERIFY2(copied->hasFormat("image/png"), qPrintable(copied->formats().join(' ')));
    QVERIFY2(copied->hasFormat("image/bmp"), qPrintable(copied->formats().join(' ')));
    // QImage's equality also compares the pixel format, so both sides are brought to the same one
    // before each comparison.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    const QByteArray png = copied->data("image/png");
    QVERIFY(png.startsWith("\x89PNG"));
    QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32), expected);
    const QByteArray bmp = copied->data("image/bmp");
    // A whole file, header and all, as programs that paste image/bmp read it.
    QVERIFY(bmp.startsWith("BM"));
    QCOMPARE(QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32), expected);
    QCOMPARE(copied->imageData().value<QImage>().convertToFormat(QImage::Format_RGB32), expected);
}

// Ctrl+C with no file open must leave the clipboard alone rather than empty it, and must not
// complain.
void TestKeys::copiesNothingWithoutAPicture()
{
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(platform.messages.isEmpty());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
