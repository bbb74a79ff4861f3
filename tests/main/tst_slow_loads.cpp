// The main window on storage that takes seconds to answer (the slow-storage shim, preloaded): it goes on
// painting while a file loads, shows the busy pointer, and handles what the user does meanwhile after
// the load, in order; 終了 ends it at once.
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Each call on the slow folder's files sleeps this long; a load makes a dozen or more.
constexpr int SlowMs = 2000;
// Short enough for a load to finish within a test.
constexpr int BriefMs = 100;

QColor colourOf(const QImage& picture)
{
    return picture.isNull() ? QColor() : QColor(picture.pixel(0, 0));
}

bool busyPointerShown()
{
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

// Makes path the chosen file as the command line does with a picture decoded already, so that nothing
// of the file is read before the action measured.
void chooseWithoutReading(MainWindow& window, const QString& path)
{
    QPromise<pictures::PictureLoad> decoding;
    decoding.start();
    window.openFileWhenDecoded(path, decoding.future());
    decoding.addResult(pictures::PictureLoad { fixtures::picture(QSize(4, 3), Qt::gray), {}, path, {} });
    decoding.finish();
    QTRY_COMPARE(window.chosenFile(), path);
}

} // namespace

class TestSlowLoads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowPaintsWhileFileLoads_data();
    void windowPaintsWhileFileLoads();
    void inputWaitsForTheLoadInOrder();
    void firstLookBeforeTheWholePicture_data();
    void firstLookBeforeTheWholePicture();
    void exitEndsAtOnceDuringLoad_data();
    void exitEndsAtOnceDuringLoad();
    void viewChoicesDuringLoadAreKeptAtExit_data();
    void viewChoicesDuringLoadAreKeptAtExit();
    // Last: there is no going back from it in a process.
    void quittingStopsTheDecodes();

private:
    QString slow(const QString& name) const
    {
        return root_.filePath(QStringLiteral("slowfs-2000ms/") + name);
    }
    QString brief(const QString& name) const
    {
        return root_.filePath(QStringLiteral("slowfs-100ms/") + name);
    }
    QString plain(const QString& name) const { return root_.filePath(QStringLiteral("plain/") + name); }

    QTemporaryDir root_;
};

void TestSlowLoads::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("the slow-storage shim is not preloaded");
    QVERIFY(root_.isValid());
    fixtures::writeBitmap(plain("blue.bmp"), QSize(6, 4), Qt::blue);
    fixtures::writeBitmap(plain("green.bmp"), QSize(6, 4), Qt::green);
    fixtures::writeBitmap(brief("red.bmp"), QSize(6, 4), Qt::red);
    fixtures::writeBitmap(slow("red.bmp"), QSize(6, 4), Qt::red);
}

void TestSlowLoads::windowPaintsWhileFileLoads_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("thumbnail click") << "thumbnail";
    QTest::newRow("drop") << "drop";
    QTest::newRow("File, Open") << "open";
    QTest::newRow("scroll view") << "scroll view";
}

void TestSlowLoads::windowPaintsWhileFileLoads()
{
    QFETCH(QString, action);
    TestPlatform platform;
    platform.setStored(settings::Target,
        action == QLatin1String("scroll view") ? settings::TargetPicture : settings::TargetImage);
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (action == QLatin1String("thumbnail")) {
        child<QAction>(window, "mnuPreview")->trigger();
        window.openFile(plain("blue.bmp"));
        QVERIFY(settled(window));
        QVERIFY(window.thumbnailWindow());
    } else if (action != QLatin1String("drop")) {
        chooseWithoutReading(window, slow("red.bmp"));
        // The chooser opens elsewhere: its own listing is not measured here.
        platform.setStored(settings::Folder, plain(""));
    }

    StallMeter meter;
    meter.start();
    if (action == QLatin1String("thumbnail"))
        emit window.thumbnailWindow()->thumbnailChosen(slow("red.bmp")); // as a click on its cell reports it
    else if (action == QLatin1String("drop"))
        dropFiles(*child<ImageControl>(window, "Image1"), { slow("red.bmp") });
    else if (action == QLatin1String("open"))
        child<QAction>(window, "mnuOpen")->trigger(); // the chooser left by its close box: the same file
    else
        QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(window.busy());
    QVERIFY(busyPointerShown());
    QTest::qWait(SlowMs + SlowMs / 4);
    meter.stop();

    QVERIFY2(meter.longestStallMs() < SlowMs / 2,
        qPrintable(QStringLiteral("frozen %1 ms").arg(meter.longestStallMs())));
    // Still reading: what was measured is the window during the load.
    QVERIFY(window.busy());
    QCOMPARE(platform.modalShown.size(), action == QLatin1String("open") ? 1 : 0);
    window.close();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestSlowLoads::inputWaitsForTheLoadInOrder()
{
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList seen;
    platform.onModal = [&](QDialog& dialog) {
        seen << dialog.objectName() << colourOf(child<PictureBox>(window, "Picture1")->picture()).name()
             << platform.stored(settings::Target) << platform.stored(settings::Preview);
    };

    dropFiles(*child<ImageControl>(window, "Image1"), { brief("red.bmp") });
    QVERIFY(window.busy());
    child<QAction>(window, "mnuPicture")->trigger();
    child<QAction>(window, "mnuPreview")->trigger();
    child<QAction>(window, "mnuPreview")->trigger();
    child<QAction>(window, "mnuPreview")->trigger();
    dropFiles(*child<ImageControl>(window, "Image1"), { plain("blue.bmp") });
    child<QAction>(window, "mnuVersion")->trigger();
    // Nothing of it has run yet: the first drop still reads its file.
    QVERIFY(window.busy());
    QVERIFY(busyPointerShown());
    QVERIFY(seen.isEmpty());
    QVERIFY(child<PictureBox>(window, "Picture1")->picture().isNull());
    QVERIFY(!child<PictureBox>(window, "Picture1")->isVisible());
    // The View choices are stored as they are made, the last one's value kept.
    QCOMPARE(platform.stored(settings::Target), settings::TargetPicture);
    QCOMPARE(platform.stored(settings::Preview), settings::PreviewOn);

    QVERIFY(settled(window));
    // In the order asked, each after the one before: the red picture, then actual-size mode, the
    // preview flag on, off and on, the blue picture, and only then the About box.
    QCOMPARE(seen, QStringList({ "frmAbout", QColor(Qt::blue).name(), "Picture", "On" }));
    QCOMPARE(platform.modalShown, QStringList({ "frmAbout" }));
    QVERIFY(child<PictureBox>(window, "Picture1")->isVisible());
    QVERIFY(platform.messages.isEmpty());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// A picture larger than the screen shows first what the window shows of it while the whole picture is
// still read: stretched, reduced to the screen; at its own size, its top-left corner of a screen's size.
// A file cut short after that first look fails as any file that fails once decoded: the message, and
// both surfaces as they were.
void TestSlowLoads::firstLookBeforeTheWholePicture_data()
{
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<bool>("cutAfterFirstLook");
    QTest::newRow("stretched, the whole picture follows") << true << false;
    QTest::newRow("stretched, file cut after the first look") << true << true;
    QTest::newRow("actual size, the whole picture follows") << false << false;
    QTest::newRow("actual size, file cut after the first look") << false << true;
}

void TestSlowLoads::firstLookBeforeTheWholePicture()
{
    QFETCH(bool, stretched);
    QFETCH(bool, cutAfterFirstLook);
    // The slow folder by a name the shim does not slow, to write and cut the file at once.
    const QString direct = root_.filePath(QStringLiteral("direct"));
    QVERIFY(QDir().mkpath(root_.filePath(QStringLiteral("slowfs-200ms"))));
    QVERIFY(QFile::exists(direct) || QFile::link(root_.filePath(QStringLiteral("slowfs-200ms")), direct));
    const QByteArray file = fixtures::bmp24(fixtures::picture(QSize(1300, 900), Qt::white, true));
    const QString fast = fixtures::writeFile(direct + QStringLiteral("/first-look.bmp"), file);
    const QString slowPath = root_.filePath(QStringLiteral("slowfs-200ms/first-look.bmp"));
    const QSize screen = ImageControl::pictureBound();
    TestPlatform platform;
    platform.setStored(settings::Target, stretched ? settings::TargetImage : settings::TargetPicture);
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, plain("blue.bmp")));
    auto* image = child<ImageControl>(window, "Image1");
    auto* box = child<PictureBox>(window, "Picture1");
    const qint64 stretchedBefore = image->picture().cacheKey();
    const QImage boxBefore = box->picture();
    const QRect boxPlace = box->geometry();

    if (stretched)
        dropFiles(*image, { slowPath });
    else
        dropFiles(*box, { slowPath });
    QTRY_VERIFY_WITH_TIMEOUT((stretched ? image->picture() : box->picture()).size() == screen, 30000);
    // On screen while the whole picture is still read.
    QVERIFY(window.busy());
    if (stretched)
        QVERIFY(box->picture().isNull());
    else
        QCOMPARE(box->picture(), pictures::loadPicture({ fast }).picture.copy(QRect(QPoint(0, 0), screen)));
    if (cutAfterFirstLook)
        QVERIFY(QFile::resize(fast, file.size() / 2));
    QVERIFY(settled(window, 60000));

    if (cutAfterFirstLook) {
        QCOMPARE(platform.messages.size(), 1);
        QCOMPARE(image->picture().cacheKey(), stretchedBefore);
        QCOMPARE(box->picture(), boxBefore);
        QCOMPARE(box->geometry(), boxPlace);
        QCOMPARE(window.shownPicture().path, plain("blue.bmp"));
    } else {
        QVERIFY(platform.messages.isEmpty());
        QCOMPARE(box->picture(), pictures::loadPicture({ fast }).picture);
        QCOMPARE(image->picture(), pictures::loadPicture({ fast, screen }).picture);
        QCOMPARE(window.shownPicture().path, slowPath);
    }
}

void TestSlowLoads::exitEndsAtOnceDuringLoad_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("終了") << false;
    QTest::newRow("close box") << true;
}

void TestSlowLoads::exitEndsAtOnceDuringLoad()
{
    QFETCH(bool, closeBox);
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A picture that cannot be read: its message would come once the load is done.
    fixtures::writeFile(brief("text.bmp"), "not a picture");
    dropFiles(*child<ImageControl>(window, "Image1"), { brief("text.bmp") });
    child<QAction>(window, "mnuVersion")->trigger();
    QVERIFY(window.busy());

    if (closeBox)
        window.close();
    else
        child<QAction>(window, "mnuEnd")->trigger();
    QVERIFY(!window.isVisible());
    QVERIFY(!window.busy());
    QVERIFY(!QGuiApplication::overrideCursor());
    // What was under way and what waited come to nothing: no message, no About box.
    QTest::qWait(20 * BriefMs);
    QVERIFY(platform.modalShown.isEmpty());
    QVERIFY(platform.messages.isEmpty());
    QVERIFY(platform.stored(settings::Target).isNull());
}

void TestSlowLoads::viewChoicesDuringLoadAreKeptAtExit_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<QStringList>("choices"); // the View items chosen during the load, in order
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("preview");
    QTest::newRow("終了") << false << QStringList { "mnuPreview", "mnuImage" } << "Image"
                          << "Off";
    QTest::newRow("close box") << true << QStringList { "mnuPreview", "mnuImage" } << "Image"
                               << "Off";
    QTest::newRow("each twice") << false
                                << QStringList { "mnuImage", "mnuPreview", "mnuPicture", "mnuPreview" }
                                << "Picture"
                                << "On";
}

void TestSlowLoads::viewChoicesDuringLoadAreKeptAtExit()
{
    QFETCH(bool, closeBox);
    QFETCH(QStringList, choices);
    QFETCH(QString, target);
    QFETCH(QString, preview);
    TestPlatform platform;
    platform.setStored(settings::Preview, settings::PreviewOn);
    platform.setStored(settings::Target, settings::TargetPicture);
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dropFiles(*child<PictureBox>(window, "Picture1"), { slow("red.bmp") });
    QVERIFY(window.busy());
    for (const QString& item : std::as_const(choices))
        child<QAction>(window, item)->trigger();
    QVERIFY(window.busy());
    // The menu shows the choices, and the store holds what it shows.
    QCOMPARE(child<QAction>(window, "mnuImage")->isChecked(), target == settings::TargetImage);
    QCOMPARE(child<QAction>(window, "mnuPreview")->isChecked(), preview == settings::PreviewOn);

    if (closeBox)
        window.close();
    else
        child<QAction>(window, "mnuEnd")->trigger();
    QVERIFY(!window.isVisible());
    QCOMPARE(platform.stored(settings::Target), target);
    QCOMPARE(platform.stored(settings::Preview), preview);
    // As the next run finds them.
    MainWindow next(platform);
    QCOMPARE(child<QAction>(next, "mnuImage")->isChecked(), target == settings::TargetImage);
    QCOMPARE(child<QAction>(next, "mnuPreview")->isChecked(), preview == settings::PreviewOn);
}

void TestSlowLoads::quittingStopsTheDecodes()
{
    // Every read of it late: left alone its decode takes some six seconds, most of them reading rows.
    const QString large = root_.filePath(QStringLiteral("slowfs-200ms/large.bmp"));
    fixtures::writeBitmap(large, QSize(6000, 4000), Qt::darkGreen);
    // What the tests before left running goes first.
    QVERIFY(pictures::backgroundWorkEnded(60000));
    QFuture<pictures::PictureLoad> decoding = pictures::loadPictureInBackground({ large });
    QTest::qWait(25 * BriefMs);
    QVERIFY(!decoding.isFinished());

    QElapsedTimer clock;
    clock.start();
    pictures::stopBackgroundLoads();
    QVERIFY(pictures::backgroundWorkEnded(10 * BriefMs));
    QVERIFY2(clock.elapsed() < 10 * BriefMs, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    QVERIFY(decoding.isFinished());
    QVERIFY(decoding.result().cancelled);
}

QTEST_MAIN(TestSlowLoads)
#include "tst_slow_loads.moc"
