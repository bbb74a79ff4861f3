#include "core/SettingsKeys.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/Messages.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"

#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

// Start-up, display modes, the preview flag and the Resize rule of the main window.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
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
    void previewTogglesAndStoresNewState();
    void resizeFollowsOnlyInFitMode();
    void fitAfterResizeInActualSizeStretchesOverCurrentArea();
    void picturesAtOwnSizeAndStretched();
    void failedSaveIsReported();
    void damagedStoreOpensWithDefaults_data();
    void damagedStoreOpensWithDefaults();
};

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

void TestMainWindow::startupPlaceAndSize()
{
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    QCOMPARE(platform::screenWidthTwips(), 15360.0);
    const QRectF outer = platform::outerGeometry(form);
    QCOMPARE(outer, QRectF(1536, 1152, 5120, 3840));
    QCOMPARE(form.windowTitle(), QStringLiteral("ピコミル"));
    // Both surfaces cover the inner area, which lies below the menu bar.
    const QSizeF inner = form.innerSize();
    QVERIFY(inner.height() < 3840 && inner.height() > 3000);
    QCOMPARE(platform::geometry(*form.pictureBox), QRectF(QPointF(0, 0), inner));
    QCOMPARE(platform::geometry(*form.stretchedImage), QRectF(QPointF(0, 0), inner));
    QVERIFY(form.pictureBox->acceptDrops());
    QVERIFY(form.stretchedImage->acceptDrops());
    QVERIFY(!form.acceptDrops());
    QVERIFY(form.pictureBox->autoSize());
    QVERIFY(form.stretchedImage->stretch());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(platform::outerGeometry(form), QRectF(1536, 1152, 5120, 3840));
}

void TestMainWindow::menuTree()
{
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    QStringList seen;
    for (QAction* top : form.menuBar()->actions()) {
        seen << top->menu()->objectName() + QLatin1Char('=') + top->text();
        for (QAction* item : top->menu()->actions()) {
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

void TestMainWindow::emptyStoreGivesDefaultsAndStoresNothing()
{
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    QVERIFY(form.fitToWindowAction->isChecked());
    QVERIFY(!form.actualSizeAction->isChecked());
    QVERIFY(!form.previewAction->isChecked());
    QVERIFY(form.stretchedImage->isVisibleTo(&form));
    QVERIFY(!form.pictureBox->isVisibleTo(&form));
    QVERIFY(platform.stored(settings::Target).isNull());
    QVERIFY(platform.stored(settings::Preview).isNull());
    QVERIFY(platform.stored(settings::Folder).isNull());
}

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
    ViewerState module;
    MainWindow form(module, platform);
    QCOMPARE(form.fitToWindowAction->isChecked(), fitMode);
    QCOMPARE(form.actualSizeAction->isChecked(), !fitMode);
    QCOMPARE(form.stretchedImage->isVisibleTo(&form), fitMode);
    QCOMPARE(form.pictureBox->isVisibleTo(&form), !fitMode);
    QCOMPARE(platform.stored(settings::Target), stored); // nothing written back
}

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
    ViewerState module;
    MainWindow form(module, platform);
    QCOMPARE(form.previewAction->isChecked(), checked);
    QCOMPARE(platform.stored(settings::Preview), stored);
}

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
    ViewerState module;
    MainWindow form(module, platform);
    // A different value first, so that the click is seen to store even when the mode is in force.
    platform.setStored(settings::Target, QStringLiteral("x"));
    form.findChild<QAction*>(item)->trigger();
    QCOMPARE(platform.stored(settings::Target), expected);
    const bool fit = expected == settings::TargetImage;
    QCOMPARE(form.fitToWindowAction->isChecked(), fit);
    QCOMPARE(form.actualSizeAction->isChecked(), !fit);
    QCOMPARE(form.stretchedImage->isVisibleTo(&form), fit);
    QCOMPARE(form.pictureBox->isVisibleTo(&form), !fit);
    QVERIFY(platform.messages.isEmpty());
}

void TestMainWindow::previewTogglesAndStoresNewState()
{
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    form.previewAction->trigger();
    QVERIFY(form.previewAction->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("On"));
    form.previewAction->trigger();
    QVERIFY(!form.previewAction->isChecked());
    QCOMPARE(platform.stored(settings::Preview), QStringLiteral("Off"));
}

void TestMainWindow::resizeFollowsOnlyInFitMode()
{
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.resize(500, 400);
    QTRY_COMPARE(form.stretchedImage->size(), form.centralWidget()->size());

    form.actualSizeAction->trigger();
    const QRect pictureBefore = form.pictureBox->geometry();
    const QRect imageBefore = form.stretchedImage->geometry();
    form.resize(300, 200);
    QTRY_COMPARE(form.centralWidget()->width(), 300);
    QCOMPARE(form.pictureBox->geometry(), pictureBefore);
    QCOMPARE(form.stretchedImage->geometry(), imageBefore); // hidden: it does not follow
}

void TestMainWindow::fitAfterResizeInActualSizeStretchesOverCurrentArea()
{
    TestPlatform platform;
    platform.setStored(settings::Target, settings::TargetPicture);
    ViewerState module;
    MainWindow form(module, platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(600, 450);
    QTRY_COMPARE(form.centralWidget()->width(), 600);
    QVERIFY(form.stretchedImage->size() != form.centralWidget()->size());
    form.fitToWindowAction->trigger();
    QCOMPARE(form.stretchedImage->size(), form.centralWidget()->size());
    QCOMPARE(form.stretchedImage->pos(), QPoint(0, 0));
}

void TestMainWindow::picturesAtOwnSizeAndStretched()
{
    QTemporaryDir dir;
    const QString path = fixtures::writeBitmap(dir.filePath("a.bmp"), QSize(40, 30), Qt::red);
    TestPlatform platform;
    ViewerState module;
    MainWindow form(module, platform);
    QVERIFY(form.loadIntoSurfaces(path));
    const int border = 2 * form.pictureBox->frameWidth();
    QCOMPARE(form.pictureBox->size(), QSize(40 + border, 30 + border));
    QCOMPARE(form.pictureBox->picture().size(), QSize(40, 30));
    QCOMPARE(form.stretchedImage->picture().size(), QSize(40, 30));
    QCOMPARE(form.stretchedImage->size(), form.centralWidget()->size());

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage shown = form.stretchedImage->grab().toImage();
    QCOMPARE(shown.size(), form.stretchedImage->size());
    QCOMPARE(QColor(shown.pixel(shown.width() - 2, shown.height() - 2)), QColor(Qt::red));
}

void TestMainWindow::failedSaveIsReported()
{
    QTemporaryDir dir;
    // A folder where the settings file should be makes every save fail.
    QDir(dir.path()).mkpath(QStringLiteral("Pikomiru/Pikomiru.conf"));
    TestPlatform platform(dir.path());
    ViewerState module;
    MainWindow form(module, platform);
    form.actualSizeAction->trigger();
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY(platform.messages.first().text.startsWith(QStringLiteral("設定を保存できませんでした")));
    QVERIFY(form.actualSizeAction->isChecked());
}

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
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(content);
    }
    ViewerState module;
    MainWindow form(module, platform);
    QVERIFY(form.fitToWindowAction->isChecked());
    QVERIFY(form.stretchedImage->isVisibleTo(&form));
    QVERIFY(!form.previewAction->isChecked());

    form.actualSizeAction->trigger();
    // Told once where the old bytes are; the next click writes a sound file and says nothing.
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages[0].icon, platform::MessageIcon::Information);
    QVERIFY(platform.messages[0].text.endsWith(file + QStringLiteral(".damaged")));
    QCOMPARE(platform.settings().lastKeptDamagedCopy(), file + QStringLiteral(".damaged"));
    form.fitToWindowAction->trigger();
    QCOMPARE(platform.messages.size(), 1);
    form.actualSizeAction->trigger();
    QFile kept(file + QStringLiteral(".damaged"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);
    QCOMPARE(platform.stored(settings::Target), settings::TargetPicture);
    QVERIFY(platform.stored(settings::Preview).isNull());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
