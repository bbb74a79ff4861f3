/*
 * Checks the main window from the outside: its start-up place, menus, display modes, preview flag,
 * resizing and handling of settings that cannot be read or saved. Each test makes its own
 * TestPlatform, which holds the stored settings and records messages, so no state passes between
 * tests. Stored values go in before MainWindow is built, because the checks look at the modes
 * straight after construction. From then on the tests act through menu actions and resizes, and
 * read the result from the check marks, the two surfaces Picture1 and Image1, and the platform's
 * store.
 */
#include "core/SettingsKeys.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/Messages.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"

#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QtTest>

// Start-up, display modes, the preview flag and the Resize rule of the main window.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared. A slot ending in _data is not a test:
    // it fills the table for the slot it is named after, which then runs once for each row.
    void notBmpMessage();
    void startupPlaceAndSize();
    void menuTree();
    void emptyStoreGivesDefaultsAndStoresNothing();
    void storedTarget_data();
    void storedTarget();
    void storedPreview_data();
    void storedPreview();
    void viewItemsStoreEveryClick_data();
    void viewItemsStoreEveryClick();
    void displayModesShowCheckMarks_data();
    void displayModesShowCheckMarks();
    void previewTogglesAndStoresNewState();
    void resizeFollowsOnlyInFitMode();
    void fitAfterResizeInActualSizeStretchesOverCurrentArea();
    void picturesAtOwnSizeAndStretched();
    void failedSaveIsReported();
    void damagedStoreOpensWithDefaults_data();
    void damagedStoreOpensWithDefaults();
};

// Calls the message function without a window, passing a null parent, and reads back what the
// platform recorded. Text and title are compared exactly, so any change of wording fails here.
void TestMainWindow::notBmpMessage()
{
    TestPlatform platform;
    messages::showNotBitmap(platform, nullptr);
    QCOMPARE(platform.messages.size(), 1);
    const TestPlatform::Message& message = platform.messages.first();
    QCOMPARE(message.text, QStringLiteral("BMPファイルではありません"));
    QCOMPARE(message.title, QStringLiteral("ピコミル"));
    QCOMPARE(message.icon, platform::MessageIcon::Critical);
    QCOMPARE(message.buttons, platform::MessageButtons::Ok);
}

// Works in twips on a screen 1024 pixels wide: 15360 / 1024 gives 15 twips a pixel. The expected
// place is a tenth of the screen (15360 / 10 = 1536) and the size a third of it (15360 / 3 =
// 5120).
void TestMainWindow::startupPlaceAndSize()
{
    TestPlatform platform;
    MainWindow window(platform);
    QCOMPARE(platform::screenWidthTwips(), 15360.0);
    const QRectF outer = platform::outerGeometry(window);
    // The width is no whole number of pixels: 5120 / 15 is 341.33. A width converted back from 341
    // pixels would be 5115 and would not compare equal.
    QCOMPARE(outer, QRectF(1536, 1152, 5120, 3840));
    QCOMPARE(window.windowTitle(), QStringLiteral("ピコミル"));
    // Both surfaces cover the inner area, which lies below the menu bar.
    const QSizeF inner = window.innerSize();
    // The exact height depends on the style's frame and menu bar, so only a range is checked: 3000
    // to 3840 twips is 200 to 256 pixels, leaving the frame and menu bar less than 56.
    QVERIFY(inner.height() < 3840 && inner.height() > 3000);
    QCOMPARE(platform::geometry(*child<PictureBox>(window, "Picture1")), QRectF(QPointF(0, 0), inner));
    QCOMPARE(platform::geometry(*child<ImageControl>(window, "Image1")), QRectF(QPointF(0, 0), inner));
    QVERIFY(child<PictureBox>(window, "Picture1")->acceptDrops());
    QVERIFY(child<ImageControl>(window, "Image1")->acceptDrops());
    // The surfaces take the drops, not the window around them.
    QVERIFY(!window.acceptDrops());
    QVERIFY(child<PictureBox>(window, "Picture1")->autoSize());
    QVERIFY(child<ImageControl>(window, "Image1")->stretch());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Compared again because showing a window is where the window system could move or resize it.
    QCOMPARE(platform::outerGeometry(window), QRectF(1536, 1152, 5120, 3840));
}

// Flattens the menus into one list, each menu followed by its items as "name=text", with "-"
// standing for a separator. Comparing whole lists checks order, names, texts and that nothing was
// added, all at once.
void TestMainWindow::menuTree()
{
    TestPlatform platform;
    MainWindow window(platform);
    QStringList seen;
    for (QAction* top : window.menuBar()->actions()) {
        seen << top->menu()->objectName() + QLatin1Char('=') + top->text();
        for (QAction* item : top->menu()->actions()) {
            seen << item->objectName() + QLatin1Char('=')
                    + (item->isSeparator() ? QStringLiteral("-") : item->text());
            // The object name is the failure message, so a failing run tells which item has a
            // shortcut.
            QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->objectName()));
            QVERIFY(item->isEnabled());
        }
    }
    const QStringList expected = {
        "mnuFile=ファイル(&F)",
        "mnuOpen=開く(&O)",
        "mnuSep1=-",
        "mnuPrint=印刷(&P)",
        "mnuSep2=-",
        "mnuEnd=終了(&X)",
        "mnuView=表示(&V)",
        "mnuImage=フォームサイズに合わせる",
        "mnuPicture=画像サイズに合わせる",
        "mnuSep3=-",
        "mnuPreview=プレビュー表示",
        "mnuHelp=ヘルプ(&H)",
        "mnuVersion=バージョン(&V)",
    };
    QCOMPARE(seen, expected);
}

// With nothing stored the window opens in fit mode with the preview off.
void TestMainWindow::emptyStoreGivesDefaultsAndStoresNothing()
{
    TestPlatform platform;
    MainWindow window(platform);
    QVERIFY(child<QAction>(window, "mnuImage")->isChecked());
    QVERIFY(!child<QAction>(window, "mnuPicture")->isChecked());
    QVERIFY(!child<QAction>(window, "mnuPreview")->isChecked());
    // The window has not been shown, so isVisible() would be false for both surfaces.
    // isVisibleTo() tells whether each would appear once the window does.
    QVERIFY(child<ImageControl>(window, "Image1")->isVisibleTo(&window));
    QVERIFY(!child<PictureBox>(window, "Picture1")->isVisibleTo(&window));
    // Null, not merely empty: an empty string could be a stored value, as the "empty" rows of the
    // stored-value tests show, while null means the key was never written.
    QVERIFY(platform.stored(settings::Target).isNull());
    QVERIFY(platform.stored(settings::Preview).isNull());
    QVERIFY(platform.stored(settings::Folder).isNull());
}

// Only the exact text "Image" selects fit mode. Any other stored text, even in another case, with
// a trailing space or empty, gives actual size, unlike a missing value, which gives fit mode.
void TestMainWindow::storedTarget_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("fitMode");
    QTest::newRow("Image") << "Image" << true;
    QTest::newRow("Picture") << "Picture" << false;
    QTest::newRow("image, other case") << "image" << false;
    QTest::newRow("IMAGE") << "IMAGE" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Image with a space") << "Image " << false;
}

void TestMainWindow::storedTarget()
{
    QFETCH(QString, stored);
    QFETCH(bool, fitMode);
    TestPlatform platform;
    platform.setStored(settings::Target, stored);
    MainWindow window(platform);
    QCOMPARE(child<QAction>(window, "mnuImage")->isChecked(), fitMode);
    QCOMPARE(child<QAction>(window, "mnuPicture")->isChecked(), !fitMode);
    QCOMPARE(child<ImageControl>(window, "Image1")->isVisibleTo(&window), fitMode);
    QCOMPARE(child<PictureBox>(window, "Picture1")->isVisibleTo(&window), !fitMode);
    QCOMPARE(platform.stored(settings::Target), stored); // nothing written back
}

// As with the display mode, the match is exact and case counts: "on" and "ON" leave the preview
// off.
void TestMainWindow::storedPreview_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("On") << "On" << true;
    QTest::newRow("on") << "on" << false;
    QTest::newRow("ON") << "ON" << false;
    QTest::newRow("Off") << "Off" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMainWindow::storedPreview()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    TestPlatform platform;
    platform.setStored(settings::Preview, stored);
    MainWindow window(platform);
    QCOMPARE(child<QAction>(window, "mnuPreview")->isChecked(), checked);
    QCOMPARE(platform.stored(settings::Preview), stored);
}

// Covers both starting modes with both items, so that choosing the mode already in force is tested
// too.
void TestMainWindow::viewItemsStoreEveryClick_data()
{
    QTest::addColumn<QString>("startMode");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fit, choose actual size") << "Image"
                                             << "mnuPicture"
                                             << "Picture";
    QTest::newRow("fit, choose fit again") << "Image"
                                           << "mnuImage"
                                           << "Image";
    QTest::newRow("actual size, choose fit") << "Picture"
                                             << "mnuImage"
                                             << "Image";
    QTest::newRow("actual size, choose it again") << "Picture"
                                                  << "mnuPicture"
                                                  << "Picture";
}

void TestMainWindow::viewItemsStoreEveryClick()
{
    QFETCH(QString, startMode);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    TestPlatform platform;
    platform.setStored(settings::Target, startMode);
    MainWindow window(platform);
    // A different value first, so that the click is seen to store even when the mode is in force.
    platform.setStored(settings::Target, QStringLiteral("x"));
    // trigger() runs the action as a menu click would, synchronously, so the store can be read on
    // the next line.
    window.findChild<QAction*>(item)->trigger();
    QCOMPARE(platform.stored(settings::Target), expected);
    const bool fit = expected == settings::TargetImage;
    QCOMPARE(child<QAction>(window, "mnuImage")->isChecked(), fit);
    QCOMPARE(child<QAction>(window, "mnuPicture")->isChecked(), !fit);
    QCOMPARE(child<ImageControl>(window, "Image1")->isVisibleTo(&window), fit);
    QCOMPARE(child<PictureBox>(window, "Picture1")->isVisibleTo(&window), !fit);
    QVERIFY(platform.messages.isEmpty());
}

namespace {

// The style a menu draws with, keeping what it was asked to draw for each item, by its text.
class DrawnItems : public QProxyStyle
{
public:
    // Forwards to the base style after recording, so the menu is still painted as usual. The
    // option is copied because the pointer is only good during this call.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            // The cast gives null if the option is of another type, and then nothing is recorded.
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
                items[item->text] = *item;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because drawControl() is const. Items with the same text share one entry, and the
    // last drawn wins.
    mutable QHash<QString, QStyleOptionMenuItem> items;
};

} // namespace

// The chosen items are triggered in order after start-up. An empty list checks the marks as the
// stored mode alone sets them.
void TestMainWindow::displayModesShowCheckMarks_data()
{
    QTest::addColumn<QString>("startMode");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("checked");
    QTest::newRow("fit at start") << "Image" << QStringList() << "mnuImage";
    QTest::newRow("actual size at start") << "Picture" << QStringList() << "mnuPicture";
    QTest::newRow("actual size chosen") << "Image" << QStringList { "mnuPicture" } << "mnuPicture";
    QTest::newRow("the checked one chosen again") << "Image" << QStringList { "mnuImage" } << "mnuImage";
    QTest::newRow("back and forth") << "Picture" << QStringList { "mnuImage", "mnuPicture", "mnuPicture" }
                                    << "mnuPicture";
}

void TestMainWindow::displayModesShowCheckMarks()
{
    QFETCH(QString, startMode);
    QFETCH(QStringList, chosen);
    QFETCH(QString, checked);
    // Outlives the window that draws with it.
    DrawnItems style;
    TestPlatform platform;
    platform.setStored(settings::Target, startMode);
    MainWindow window(platform);
    for (const QString& item : std::as_const(chosen))
        child<QAction>(window, item)->trigger();
    // The menu drawn as it opens.
    auto* view = child<QMenu>(window, "mnuView");
    view->setStyle(&style);
    // The menu is never opened, so nothing has given it its size. Without this, items could fall
    // outside the painted area and never reach the style.
    view->resize(view->sizeHint());
    // Only the painting matters here: it fills style.items before grab() returns, and the image is
    // dropped.
    view->grab();
    for (const char* item : { "mnuImage", "mnuPicture" }) {
        QAction* action = child<QAction>(window, item);
        QVERIFY(action->isCheckable());
        QCOMPARE(action->isChecked(), action->objectName() == checked);
        // A check mark, not a radio dot.
        QVERIFY2(style.items.contains(action->text()), qPrintable(action->text()));
        const QStyleOptionMenuItem drawn = style.items.value(action->text());
        // QMenu asks for the Exclusive type when an action belongs to an exclusive QActionGroup,
        // so putting the two modes into such a group would fail here.
        QCOMPARE(drawn.checkType, QStyleOptionMenuItem::NonExclusive);
        QCOMPARE(drawn.checked, action->objectName() == checked);
    }
}

// Starts from an empty store, hence unchecked. Switching off stores "Off" rather than removing the
// key.
void TestMainWindow::previewTogglesAndStoresNewState()
{
    TestPlatform platform;
    MainWindow window(platform);
    child<QAction>(window, "mnuPreview")->trigger();
    QVERIFY(child<QAction>(window, "mnuPreview")->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("On"));
    child<QAction>(window, "mnuPreview")->trigger();
    QVERIFY(!child<QAction>(window, "mnuPreview")->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("Off"));
}

void TestMainWindow::resizeFollowsOnlyInFitMode()
{
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.resize(500, 400);
    // Retries because resize events may arrive only once the event loop runs.
    QTRY_COMPARE(child<ImageControl>(window, "Image1")->size(), window.centralWidget()->size());

    child<QAction>(window, "mnuPicture")->trigger();
    const QRect pictureBefore = child<PictureBox>(window, "Picture1")->geometry();
    const QRect imageBefore = child<ImageControl>(window, "Image1")->geometry();
    window.resize(300, 200);
    // Waits until the window has really taken the new size. Otherwise the unchanged geometries
    // below would prove nothing. Only the width is compared, since the menu bar takes part of the
    // height.
    QTRY_COMPARE(window.centralWidget()->width(), 300);
    QCOMPARE(child<PictureBox>(window, "Picture1")->geometry(), pictureBefore);
    QCOMPARE(child<ImageControl>(window, "Image1")->geometry(), imageBefore); // hidden: it does not follow
}

void TestMainWindow::fitAfterResizeInActualSizeStretchesOverCurrentArea()
{
    TestPlatform platform;
    platform.setStored(settings::Target, settings::TargetPicture);
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(600, 450);
    QTRY_COMPARE(window.centralWidget()->width(), 600);
    // Makes sure the hidden surface is out of date first, or the check after the switch would pass
    // without any work being done.
    QVERIFY(child<ImageControl>(window, "Image1")->size() != window.centralWidget()->size());
    child<QAction>(window, "mnuImage")->trigger();
    // Compared without retrying: the surface must have its new size by the time the click returns.
    QCOMPARE(child<ImageControl>(window, "Image1")->size(), window.centralWidget()->size());
    QCOMPARE(child<ImageControl>(window, "Image1")->pos(), QPoint(0, 0));
}

// One load fills both surfaces, including the hidden one. Picture1 takes the picture's size plus
// its frame, while Image1 keeps the full central area.
void TestMainWindow::picturesAtOwnSizeAndStretched()
{
    QTemporaryDir dir;
    const QString path = fixtures::writeBitmap(dir.filePath("a.bmp"), QSize(40, 30), Qt::red);
    TestPlatform platform;
    MainWindow window(platform);
    QVERIFY(loadAndWait(window, path));
    // The frame lies on both sides, so it counts twice: with a frame of 1 the box would be 42 x
    // 32.
    const int border = 2 * child<PictureBox>(window, "Picture1")->frameWidth();
    QCOMPARE(child<PictureBox>(window, "Picture1")->size(), QSize(40 + border, 30 + border));
    QCOMPARE(child<PictureBox>(window, "Picture1")->picture().size(), QSize(40, 30));
    QCOMPARE(child<ImageControl>(window, "Image1")->picture().size(), QSize(40, 30));
    QCOMPARE(child<ImageControl>(window, "Image1")->size(), window.centralWidget()->size());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = child<ImageControl>(window, "Image1")->grab().toImage();
    QCOMPARE(shown.size(), child<ImageControl>(window, "Image1")->size());
    // A pixel close to the far corner is red only if the 40 x 30 picture is stretched over the
    // whole surface. At its own size it would end well before that.
    QCOMPARE(QColor(shown.pixel(shown.width() - 2, shown.height() - 2)), QColor(Qt::red));
}

// A save that fails gives one message but does not undo the click: the new mode stays in force.
void TestMainWindow::failedSaveIsReported()
{
    QTemporaryDir dir;
    // A folder where the settings file should be makes every save fail.
    QDir(dir.path()).mkpath(QStringLiteral("Pikomiru/Pikomiru.conf"));
    TestPlatform platform(dir.path());
    MainWindow window(platform);
    child<QAction>(window, "mnuPicture")->trigger();
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY(platform.messages.first().text.startsWith(QStringLiteral("設定を保存できませんでした")));
    QVERIFY(child<QAction>(window, "mnuPicture")->isChecked());
}

// In both rows the [Setting] section itself could be read, yet its values must not be used: the
// file counts as damaged as a whole.
void TestMainWindow::damagedStoreOpensWithDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("later section unclosed") << QByteArray("[Setting]\nTarget=Picture\nPreview=On\n[Other");
    QTest::newRow("garbage before a whole section")
        << QByteArray("\x01\xfe\xffPK\x03\x04 junk\n[Setting]\nTarget=Picture\nPreview=On\n");
}

void TestMainWindow::damagedStoreOpensWithDefaults()
{
    QFETCH(QByteArray, content);
    TestPlatform platform;
    const QString file = platform.settingsFolder() + QStringLiteral("/Pikomiru/Pikomiru.conf");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    {
        // The inner block closes the file, so that its bytes are written out before the window
        // reads the settings.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
    MainWindow window(platform);
    // The file asks for Picture and On. Fit mode with the preview off shows that neither value was
    // taken.
    QVERIFY(child<QAction>(window, "mnuImage")->isChecked());
    QVERIFY(child<ImageControl>(window, "Image1")->isVisibleTo(&window));
    QVERIFY(!child<QAction>(window, "mnuPreview")->isChecked());

    child<QAction>(window, "mnuPicture")->trigger();
    // Told once where the old bytes are; the next click writes a sound file and says nothing.
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].icon, platform::MessageIcon::Information);
    QVERIFY(platform.messages[0].text.endsWith(file + QStringLiteral(".damaged")));
    QCOMPARE(platform.settings().lastKeptDamagedCopy(), file + QStringLiteral(".damaged"));
    child<QAction>(window, "mnuImage")->trigger();
    QCOMPARE(platform.messages.size(), 1);
    child<QAction>(window, "mnuPicture")->trigger();
    QFile kept(file + QStringLiteral(".damaged"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Three clicks have saved by now, and the copy still holds the original bytes: later saves
    // must not replace it.
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(platform.stored(settings::Target), settings::TargetPicture);
    // The new file holds only what was clicked. The preview value from the damaged file is not
    // carried over.
    QVERIFY(platform.stored(settings::Preview).isNull());
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
