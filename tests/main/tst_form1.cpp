/*
 * Checks how the main form starts from its stored settings, and how its menu items and resizing
 * act on the two picture surfaces. A test prepares the store through TestPlatform, builds a
 * Module1 and then a Form1 on both, and compares checked items, visibility and geometry with what
 * the store holds afterwards. Settings that a start is meant to see must be stored before the form
 * is built. Forms are shown only where real sizes or drawn pixels matter; elsewhere visibility is
 * asked relative to the form.
 */
#include "core/Module1.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/Form1.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

// Start-up, display modes, the preview flag and the Resize rule of the main window.
class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void startupPlaceAndSize();
    void menuTree();
    void emptyStoreGivesDefaultsAndStoresNothing();
    void storedTarget_data();
    void storedTarget();
    void storedPreview_data();
    void storedPreview();
    void viewItemsStoreEveryClick_data();
    void viewItemsStoreEveryClick();
    void previewTogglesAndStoresNewState();
    void resizeFollowsOnlyInFitMode();
    void fitAfterResizeInActualSizeStretchesOverCurrentArea();
    void picturesAtOwnSizeAndStretched();
    void failedSaveIsReported();
    void damagedStoreOpensWithDefaults_data();
    void damagedStoreOpensWithDefaults();
};

void TestForm1::startupPlaceAndSize()
{
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    // The rectangle below belongs to a screen of this width: 1536 is a tenth of 15360 and 5120 a
    // third. Another screen fails here, with a clear cause, and not in the geometry.
    QCOMPARE(platform::screenWidthTwips(), 15360.0);
    const QRectF outer = platform::outerGeometry(form);
    QCOMPARE(outer, QRectF(1536, 1152, 5120, 3840));
    QCOMPARE(form.windowTitle(), QStringLiteral("ピコミル"));
    // Both surfaces cover the inner area, which lies below the menu bar.
    const QSizeF inner = form.innerSize();
    // The outer height is 3840, so title bar, borders and menu bar together must take something,
    // but less than 840 twips.
    QVERIFY(inner.height() < 3840 && inner.height() > 3000);
    QCOMPARE(platform::geometry(*form.Picture1), QRectF(QPointF(0, 0), inner));
    QCOMPARE(platform::geometry(*form.Image1), QRectF(QPointF(0, 0), inner));
    // Files are dropped on the surfaces, not on the form itself.
    QVERIFY(form.Picture1->acceptDrops());
    QVERIFY(form.Image1->acceptDrops());
    QVERIFY(!form.acceptDrops());
    QVERIFY(form.Picture1->autoSize());
    QVERIFY(form.Image1->stretch());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Compared again after exposure, because a window's frame and final place can change when it
    // is put on the screen.
    QCOMPARE(platform::outerGeometry(form), QRectF(1536, 1152, 5120, 3840));
}

void TestForm1::menuTree()
{
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    QStringList seen;
    // Flattens the menus into one list, a menu followed by its items, so a single comparison
    // covers order, object names and texts. For a menu the name is that of the QMenu, not of the
    // action that opens it.
    for (QAction* top : form.menuBar()->actions()) {
        seen << top->menu()->objectName() + QLatin1Char('=') + top->text();
        for (QAction* item : top->menu()->actions()) {
            // A separator is written as "-", so it shows in the list whatever its own text is.
            seen << item->objectName() + QLatin1Char('=')
                    + (item->isSeparator() ? QStringLiteral("-") : item->text());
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

void TestForm1::emptyStoreGivesDefaultsAndStoresNothing()
{
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    QVERIFY(form.mnuImage->isChecked());
    QVERIFY(!form.mnuPicture->isChecked());
    QVERIFY(!form.mnuPreview->isChecked());
    // The form is not shown here, so isVisible() would be false for both surfaces. isVisibleTo()
    // tells whether a surface would appear if the form were shown.
    QVERIFY(form.Image1->isVisibleTo(&form));
    QVERIFY(!form.Picture1->isVisibleTo(&form));
    // A null value means that nothing was stored; a stored empty text would be a different case,
    // with a different result in storedTarget().
    QVERIFY(platform.stored(settings::Target).isNull());
    QVERIFY(platform.stored(settings::Preview).isNull());
    QVERIFY(platform.stored(settings::Folder).isNull());
}

void TestForm1::storedTarget_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("fitMode");
    QTest::newRow("Image") << "Image" << true;
    QTest::newRow("Picture") << "Picture" << false;
    // The value is compared exactly, so another case or a trailing space does not count as
    // "Image".
    QTest::newRow("image, other case") << "image" << false;
    QTest::newRow("IMAGE") << "IMAGE" << false;
    // A stored empty value selects actual size, while a missing one selects fit mode, as the empty
    // store shows.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("Image with a space") << "Image " << false;
}

void TestForm1::storedTarget()
{
    QFETCH(QString, stored);
    QFETCH(bool, fitMode);
    TestPlatform platform;
    platform.setStored(settings::Target, stored);
    Module1 module;
    Form1 form(module, platform);
    QCOMPARE(form.mnuImage->isChecked(), fitMode);
    QCOMPARE(form.mnuPicture->isChecked(), !fitMode);
    QCOMPARE(form.Image1->isVisibleTo(&form), fitMode);
    QCOMPARE(form.Picture1->isVisibleTo(&form), !fitMode);
    QCOMPARE(platform.stored(settings::Target), stored); // nothing written back
}

void TestForm1::storedPreview_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("checked");
    QTest::newRow("On") << "On" << true;
    // Just the exact text "On" sets the flag; other spellings leave it clear and, as the test
    // checks, remain in the store unchanged.
    QTest::newRow("on") << "on" << false;
    QTest::newRow("ON") << "ON" << false;
    QTest::newRow("Off") << "Off" << false;
    QTest::newRow("empty") << "" << false;
}

void TestForm1::storedPreview()
{
    QFETCH(QString, stored);
    QFETCH(bool, checked);
    TestPlatform platform;
    platform.setStored(settings::Preview, stored);
    Module1 module;
    Form1 form(module, platform);
    QCOMPARE(form.mnuPreview->isChecked(), checked);
    QCOMPARE(platform.stored(settings::Preview), stored);
}

void TestForm1::viewItemsStoreEveryClick_data()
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

void TestForm1::viewItemsStoreEveryClick()
{
    QFETCH(QString, startMode);
    QFETCH(QString, item);
    QFETCH(QString, expected);
    TestPlatform platform;
    platform.setStored(settings::Target, startMode);
    Module1 module;
    Form1 form(module, platform);
    // A different value first, so that the click is seen to store even when the mode is in force.
    platform.setStored(settings::Target, QStringLiteral("x"));
    // The item is found by its object name, which therefore has to match the name given in the
    // row.
    form.findChild<QAction*>(item)->trigger();
    QCOMPARE(platform.stored(settings::Target), expected);
    // The expected stored value also decides which item is checked and which surface is visible,
    // so the store and the display are held to the same mode.
    const bool fit = expected == settings::TargetImage;
    QCOMPARE(form.mnuImage->isChecked(), fit);
    QCOMPARE(form.mnuPicture->isChecked(), !fit);
    QCOMPARE(form.Image1->isVisibleTo(&form), fit);
    QCOMPARE(form.Picture1->isVisibleTo(&form), !fit);
    QVERIFY(platform.messages.isEmpty());
}

void TestForm1::previewTogglesAndStoresNewState()
{
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    // The first click starts from the default, which is off, and so stores "On"; the second must
    // bring back "Off" and not remove the value.
    form.mnuPreview->trigger();
    QVERIFY(form.mnuPreview->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("On"));
    form.mnuPreview->trigger();
    QVERIFY(!form.mnuPreview->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("Off"));
}

void TestForm1::resizeFollowsOnlyInFitMode()
{
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.resize(500, 400);
    // The resize reaches the surfaces through events, so the sizes are polled until they agree.
    QTRY_COMPARE(form.Image1->size(), form.centralWidget()->size());

    form.mnuPicture->trigger();
    // Taken after the mode was switched, because switching may itself change the geometry.
    const QRect pictureBefore = form.Picture1->geometry();
    const QRect imageBefore = form.Image1->geometry();
    form.resize(300, 200);
    // The new width must have arrived before the comparisons below; unchanged surfaces would prove
    // nothing while the resize is still pending.
    QTRY_COMPARE(form.centralWidget()->width(), 300);
    QCOMPARE(form.Picture1->geometry(), pictureBefore);
    QCOMPARE(form.Image1->geometry(), imageBefore); // hidden: it does not follow
}

void TestForm1::fitAfterResizeInActualSizeStretchesOverCurrentArea()
{
    TestPlatform platform;
    platform.setStored(settings::Target, settings::TargetPicture);
    Module1 module;
    Form1 form(module, platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(600, 450);
    QTRY_COMPARE(form.centralWidget()->width(), 600);
    // Shows that Image1 still has an outdated size, so the match after the click is the work of
    // mnuImage and not of the earlier resize.
    QVERIFY(form.Image1->size() != form.centralWidget()->size());
    form.mnuImage->trigger();
    QCOMPARE(form.Image1->size(), form.centralWidget()->size());
    QCOMPARE(form.Image1->pos(), QPoint(0, 0));
}

void TestForm1::picturesAtOwnSizeAndStretched()
{
    QTemporaryDir dir;
    const QString path = fixtures::writeBitmap(dir.filePath("a.bmp"), QSize(40, 30), Qt::red);
    TestPlatform platform;
    Module1 module;
    Form1 form(module, platform);
    QVERIFY(form.LoadIntoSurfaces(path));
    // The frame lies on both sides: with a frame width of 1 the 40 x 30 picture needs a surface of
    // 42 x 32.
    const int border = 2 * form.Picture1->frameWidth();
    QCOMPARE(form.Picture1->size(), QSize(40 + border, 30 + border));
    QCOMPARE(form.Picture1->picture().size(), QSize(40, 30));
    QCOMPARE(form.Image1->picture().size(), QSize(40, 30));
    // Image1 keeps the size of the inner area and stretches the picture when it draws; the picture
    // it holds stays 40 x 30, as compared above.
    QCOMPARE(form.Image1->size(), form.centralWidget()->size());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage shown = form.Image1->grab().toImage();
    QCOMPARE(shown.size(), form.Image1->size());
    // A point just inside the bottom right corner, which a 40 x 30 picture drawn at its own size
    // would not reach. It is red only if the picture is stretched over the whole surface.
    QCOMPARE(QColor(shown.pixel(shown.width() - 2, shown.height() - 2)), QColor(Qt::red));
}

void TestForm1::failedSaveIsReported()
{
    QTemporaryDir dir;
    // A folder where the settings file should be makes every save fail.
    QDir(dir.path()).mkpath(QStringLiteral("Pikomiru/Pikomiru.conf"));
    // Uses the prepared folder for its settings, so it has to be built after the obstacle is in
    // place.
    TestPlatform platform(dir.path());
    Module1 module;
    Form1 form(module, platform);
    form.mnuPicture->trigger();
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY(platform.messages.first().text.startsWith(QStringLiteral("設定を保存できませんでした")));
    // The mode changes although it could not be saved; the failure costs the stored value, not the
    // click.
    QVERIFY(form.mnuPicture->isChecked());
}

void TestForm1::damagedStoreOpensWithDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // Both rows hold a readable [Setting] section with values that differ from the defaults. The
    // defaults in force afterwards therefore show that nothing was taken from a damaged file.
    QTest::newRow("later section unclosed") << QByteArray("[Setting]\nTarget=Picture\nPreview=On\n[Other");
    QTest::newRow("garbage before a whole section")
        << QByteArray("\x01\xfe\xffPK\x03\x04 junk\n[Setting]\nTarget=Picture\nPreview=On\n");
}

void TestForm1::damagedStoreOpensWithDefaults()
{
    QFETCH(QByteArray, content);
    TestPlatform platform;
    const QString file = platform.settingsFolder() + QStringLiteral("/Pikomiru/Pikomiru.conf");
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    {
        // The inner block closes the file, so its content is fully written before the form reads
        // the settings.
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
    Module1 module;
    Form1 form(module, platform);
    QVERIFY(form.mnuImage->isChecked());
    QVERIFY(form.Image1->isVisibleTo(&form));
    QVERIFY(!form.mnuPreview->isChecked());

    // The first save after the damage: the old file must be kept under the name with .damaged
    // added, and a new store begun, without a message to the user.
    form.mnuPicture->trigger();
    QVERIFY(platform.messages.isEmpty());
    QCOMPARE(platform.settings().lastKeptDamagedCopy(), file + QStringLiteral(".damaged"));
    QFile kept(file + QStringLiteral(".damaged"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy must match byte for byte, so the user's old settings can still be recovered by
    // hand.
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(platform.stored(settings::Target), settings::TargetPicture);
    // The damaged file said Preview=On. A null value here shows that the new store holds the saved
    // Target and took over no old preview value.
    QVERIFY(platform.stored(settings::Preview).isNull());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
