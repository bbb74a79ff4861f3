#include "base/StoragePool.h"
#include "core/SettingsKeys.h"
#include "core/ThumbnailLayout.h"
#include "core/ThumbnailLoader.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {

// The colour of the n-th file (0-based) of a test folder, different for every file.
QColor colourOf(int n)
{
    return QColor(QColor::fromHsv((n * 37) % 360, 200, 100 + (n * 13) % 150).rgb());
}

QString nameOf(int n)
{
    return QStringLiteral("pic%1.bmp").arg(n + 1);
}

// A folder of count bitmaps pic1.bmp ... in the order the window lists them, as currentFolder
// would hold it: with its closing separator.
QString makeFolder(const QString& root, const QString& name, int count)
{
    // Native, with the separator at the end, as the program keeps a folder.
    QString folder = QDir::toNativeSeparators(root + QLatin1Char('/') + name + QLatin1Char('/'));
    QDir().mkpath(folder);
    for (int n = 0; n < count; ++n)
        fixtures::writeBitmap(folder + nameOf(n), QSize(8, 6), colourOf(n));
    return folder;
}

QColor shown(const QImage& picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(0, 0);
}

// Runs the event loop until the page shown is complete, which the hourglass going tells the user.
void waitForPage(const ThumbnailWindow& form)
{
    QTRY_COMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

ThumbnailImage* cell(const ThumbnailWindow& window, int slot)
{
    return child<ThumbnailImage>(window, QStringLiteral("Image1_%1").arg(slot));
}

QPushButton* nextPage(const ThumbnailWindow& window)
{
    return child<QPushButton>(window, "Command1_0");
}

QPushButton* previousPage(const ThumbnailWindow& window)
{
    return child<QPushButton>(window, "Command1_1");
}

// The file a click on the cell reports, empty when it reports none.
QString chosenBy(ThumbnailWindow& window, int slot)
{
    QSignalSpy chosen(&window, &ThumbnailWindow::thumbnailChosen);
    QTest::mouseClick(cell(window, slot), Qt::LeftButton);
    return chosen.isEmpty() ? QString() : chosen.first().first().toString();
}

// Everything about the page that the user can see. Each file has a colour of its own, so the colours
// tell which file each cell holds.
void checkPage(
    const ThumbnailWindow& window, int count, int pageStart, bool nextEnabled, bool previousEnabled)
{
    // The hourglass is gone once the page has loaded.
    waitForPage(window);
    QCOMPARE(nextPage(window)->isEnabled(), nextEnabled);
    QCOMPARE(previousPage(window)->isEnabled(), previousEnabled);
    for (int i = 0; i < 10; ++i) {
        const int n = pageStart + i;
        const bool filled = n < count;
        QVERIFY2(
            cell(window, i)->isVisibleTo(&window) == filled, qPrintable(QStringLiteral("slot %1").arg(i)));
        if (filled)
            QCOMPARE(shown(cell(window, i)->picture()), colourOf(n));
    }
}

struct Windows
{
    TestPlatform platform;
    std::unique_ptr<MainWindow> main;
    QList<QPointer<ThumbnailWindow>> opened;
    Windows() { main = std::make_unique<MainWindow>(platform); }
    // What Qt has not deleted yet after a close goes before the main window it refers to.
    ~Windows() { qDeleteAll(opened); }

    // A thumbnail window on folder above the main window, shown as the main window shows its own.
    ThumbnailWindow* openThumbnails(const QString& folder)
    {
        auto* window = new ThumbnailWindow(platform, folder, main.get());
        platform.showModeless(*window);
        opened.append(window);
        return window;
    }

    // The main window's own, which a click on a thumbnail reaches: File, Open of file with the
    // preview flag set. file need not be there; the message about it is cleared.
    ThumbnailWindow* openFromMain(const QString& file)
    {
        auto* preview = child<QAction>(*main, "mnuPreview");
        if (!preview->isChecked())
            preview->trigger();
        main->openFile(file);
        settled(*main);
        platform.messages.clear();
        opened.append(main->thumbnailWindow());
        return main->thumbnailWindow();
    }
};

// Holds the pool where the window decodes to one thread kept busy until opened: no decode
// starts before then, and afterwards they finish one at a time.
class PoolGate
{
public:
    PoolGate()
        : threads_(pool().threads())
        , mostThreads_(pool().mostThreads())
    {
        pool().waitForDone(std::chrono::minutes(1));
        // No thread beside the one held, however long it is held.
        pool().setThreads(1, 1);
        pool().start([this] { opened_.acquire(); });
    }
    ~PoolGate()
    {
        open();
        pool().waitForDone(std::chrono::minutes(1));
        pool().setThreads(threads_, mostThreads_);
    }
    void open()
    {
        if (!isOpen_)
            opened_.release();
        isOpen_ = true;
    }

private:
    static workers::StoragePool& pool() { return workers::StoragePool::decodes(); }
    int threads_;
    int mostThreads_;
    QSemaphore opened_;
    bool isOpen_ = false;
};

} // namespace

// The pointer shapes the thumbnail window takes, each with what its first cell showed then.
class PointerRecorder : public QObject
{
public:
    struct Change
    {
        Qt::CursorShape shape;
        QColor firstCell;
        QRect firstCellPlace;
        int cellsWithoutPicture; // shown, with neither a picture nor the failure mark
    };
    QList<Change> changes;

    PointerRecorder() { qApp->installEventFilter(this); }
    ~PointerRecorder() override { qApp->removeEventFilter(this); }

    // Whether some hourglass spanned the change from before to after in the first cell.
    bool busyWhile(const std::function<bool(const Change&, const Change&)>& changed) const
    {
        for (qsizetype i = 0; i + 1 < changes.size(); ++i) {
            if (changes[i].shape == Qt::WaitCursor && changes[i + 1].shape == Qt::ArrowCursor
                && changed(changes[i], changes[i + 1]))
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = qobject_cast<ThumbnailWindow*>(watched);
        if (form && event->type() == QEvent::CursorChange) {
            int withoutPicture = 0;
            for (const ThumbnailImage* cell : form->findChildren<ThumbnailImage*>()) {
                if (cell->isVisibleTo(form) && cell->picture().isNull() && !cell->failed())
                    ++withoutPicture;
            }
            const ThumbnailImage* first = child<ThumbnailImage>(*form, "Image1_0");
            const Change change { form->cursor().shape(), shown(first->picture()), first->geometry(),
                withoutPicture };
            // Qt reports one change more than once.
            if (changes.isEmpty() || changes.last().shape != change.shape)
                changes.append(change);
        }
        return false;
    }
};

class TestThumbnailWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void paging_data();
    void paging();
    void listIsReadOnceAtLoad();
    void listsBitmapsOnlyInUserOrder();
    void captionAndDesignedLayout();
    void captionShowsTheFolderExactly_data();
    void captionShowsTheFolderExactly();
    void visibilityAfterResize_data();
    void visibilityAfterResize();
    void thumbnailClickShowsFileInBothSurfaces();
    void damagedFileLeavesMarkedCell();
    void folderThatIsNotThere_data();
    void folderThatIsNotThere();
    void openRestartsThumbnailsOnNewFolder();
    void thumbnailsAreReduced();
    void samplesFolder();
    void namesNotUtf8AndFilesNotRegular();
    void busyPointerWhileWorking_data();
    void busyPointerWhileWorking();
    void pagesReadAheadShowAtOnce();
    void userActsWhilePageLoads_data();
    void userActsWhilePageLoads();
    void windowGoesWhilePageLoads_data();
    void windowGoesWhilePageLoads();
    void changedFileIsReadAgain_data();
    void changedFileIsReadAgain();
    void slowStorageNeverFreezesTheWindow();

private:
    QTemporaryDir root_;
};

void TestThumbnailWindow::init()
{
    QVERIFY(root_.isValid());
}

void TestThumbnailWindow::paging_data()
{
    // Steps: N clicks "次", P clicks "前"; after Load and after each step the page start and whether
    // "次" and "前" are enabled (1/0).
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");

    QTest::newRow("0 files") << 0 << "NP" << QList<int> { 0, 0, 0 } << "000"
                             << "000";
    QTest::newRow("10 files: one page") << 10 << "NP" << QList<int> { 0, 0, 0 } << "000"
                                        << "000";
    QTest::newRow("11 files") << 11 << "NPP" << QList<int> { 0, 10, 0, 0 } << "1011"
                              << "0100";
    // A last full page leaves "次" on; it leads to an empty page.
    QTest::newRow("20 files") << 20 << "NNNPP" << QList<int> { 0, 10, 20, 20, 10, 0 } << "110011"
                              << "011110";
}

void TestThumbnailWindow::paging()
{
    QFETCH(int, count);
    QFETCH(QString, steps);
    QFETCH(QList<int>, starts);
    QFETCH(QString, next);
    QFETCH(QString, previous);

    Windows w;
    const QString folder = makeFolder(root_.path(), QString::fromLatin1(QTest::currentDataTag()), count);
    ThumbnailWindow* form = w.openThumbnails(folder);
    for (int step = 0; step <= steps.size(); ++step) {
        if (step > 0) {
            // A real click: a disabled button does nothing.
            QTest::mouseClick(
                steps[step - 1] == QLatin1Char('N') ? nextPage(*form) : previousPage(*form), Qt::LeftButton);
        }
        checkPage(*form, count, starts.at(step), next[step] == QLatin1Char('1'),
            previous[step] == QLatin1Char('1'));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step %1").arg(step)));
    }
    QVERIFY(w.platform.messages.isEmpty());
}

void TestThumbnailWindow::listIsReadOnceAtLoad()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("grows"), 11);
    ThumbnailWindow* form = w.openThumbnails(folder);
    fixtures::writeBitmap(folder + nameOf(11), QSize(8, 6), colourOf(11));
    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    checkPage(*form, 11, 10, false, true);
    form->close();

    form = w.openThumbnails(folder);
    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    checkPage(*form, 12, 10, false, true);
}

void TestThumbnailWindow::listsBitmapsOnlyInUserOrder()
{
    Windows w;
    const QString folder = QDir::toNativeSeparators(root_.path() + QStringLiteral("/mixed/"));
    const QStringList listed = { QStringLiteral("a2.bmp"), QStringLiteral("A10.BMP"),
        QStringLiteral("b1.Bmp"), QStringLiteral("b9.bmp"), QStringLiteral("b10.bmp") };
    for (const QString& name : listed)
        fixtures::writeBitmap(folder + name, QSize(4, 4), Qt::red);
    fixtures::writeFile(folder + QStringLiteral("notes.txt"), "x");
    fixtures::writeFile(folder + QStringLiteral("a.bmp.txt"), "x");
    QDir().mkpath(folder + QStringLiteral("sub.bmp"));

    ThumbnailWindow* form = w.openThumbnails(folder);
    waitForPage(*form);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(cell(*form, i)->isVisibleTo(form), i < listed.size());
        QCOMPARE(chosenBy(*form, i), i < listed.size() ? folder + listed.at(i) : QString());
    }
}

void TestThumbnailWindow::captionAndDesignedLayout()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("design"), 10);
    ThumbnailWindow* form = w.openThumbnails(folder);
    QCOMPARE(form->windowTitle(), folder);
    QCOMPARE(nextPage(*form)->text(), QStringLiteral("次"));
    QCOMPARE(previousPage(*form)->text(), QStringLiteral("前"));
    QCOMPARE(platform::innerSize(*form), QSizeF(6135, 2370));

    const thumbs::Layout layout = thumbs::thumbnailLayout(6135, 2370, 255);
    QCOMPARE(platform::geometry(*nextPage(*form)), QRectF(3689, 2096, 1095, 255));
    QCOMPARE(platform::geometry(*previousPage(*form)), QRectF(4912, 2096, 1095, 255));
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(platform::geometry(*cell(*form, i)), layout.thumbnails[i]);
        QVERIFY(cell(*form, i)->stretch());
    }
}

void TestThumbnailWindow::captionShowsTheFolderExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plain";
    QTest::newRow("placeholder") << "a[*]b";
    QTest::newRow("two placeholders") << "[*][*]";
}

void TestThumbnailWindow::captionShowsTheFolderExactly()
{
    QFETCH(QString, name);
    Windows w;
    const QString folder = makeFolder(root_.path(), name, 1);
    ThumbnailWindow* form = w.openThumbnails(folder);
    // What the window system shows, not only what the window holds.
    QCOMPARE(form->windowHandle()->title(), folder);
}

void TestThumbnailWindow::visibilityAfterResize_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("nextClicks");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("page filled by Load, larger") << 13 << 0 << QSize(700, 400);
    QTest::newRow("second page, larger") << 13 << 1 << QSize(700, 400);
    QTest::newRow("second page, narrow") << 13 << 1 << QSize(90, 300);
    QTest::newRow("second page, minimised") << 13 << 1 << QSize(1, 1);
    QTest::newRow("second page, beyond 16 bits") << 13 << 1 << QSize(3000, 2300);
    QTest::newRow("empty page") << 20 << 2 << QSize(700, 400);
}

void TestThumbnailWindow::visibilityAfterResize()
{
    QFETCH(int, count);
    QFETCH(int, nextClicks);
    QFETCH(QSize, pixels);

    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("resize%1").arg(count), count);
    ThumbnailWindow* form = w.openThumbnails(folder);
    for (int i = 0; i < nextClicks; ++i)
        QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    form->resize(pixels);
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), pixels);

    const QSizeF inner = platform::innerSize(*form);
    const thumbs::Layout layout = thumbs::thumbnailLayout(float(inner.width()), float(inner.height()), 255);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(cell(*form, i)->isVisibleTo(form), 10 * nextClicks + i < count);
        QCOMPARE(platform::geometry(*cell(*form, i)), layout.thumbnails[i]);
    }
    for (int k = 0; k < 2; ++k)
        QCOMPARE(
            platform::geometry(*(k == 0 ? nextPage(*form) : previousPage(*form))).size(), QSizeF(1095, 255));
}

void TestThumbnailWindow::thumbnailClickShowsFileInBothSurfaces()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("click"), 14);
    ThumbnailWindow* form = w.openFromMain(folder + QStringLiteral("chosen.bmp"));
    w.platform.setStored(settings::Folder, QStringLiteral("remembered/"));
    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    waitForPage(*form);

    QTest::mouseClick(cell(*form, 2), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), colourOf(12));
    QCOMPARE(shown(child<ImageControl>(*w.main, "Image1")->picture()), colourOf(12));
    QCOMPARE(child<PictureBox>(*w.main, "Picture1")->picture().size(), QSize(8, 6));
    QCOMPARE(w.main->chosenFile(), folder + QStringLiteral("chosen.bmp"));
    QCOMPARE(w.main->currentFolder(), folder);
    QCOMPARE(w.platform.stored(settings::Folder), QStringLiteral("remembered/"));
    // The page stays as it was.
    checkPage(*form, 14, 10, false, true);
    QCOMPARE(w.main->windowTitle(), QStringLiteral("ピコミル"));
    QVERIFY(w.platform.messages.isEmpty());
}

void TestThumbnailWindow::damagedFileLeavesMarkedCell()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("damaged"), 4);
    fixtures::writeFile(folder + nameOf(1), "BM this is not a bitmap");
    ThumbnailWindow* form = w.openFromMain(folder + QStringLiteral("none.bmp"));
    waitForPage(*form);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(cell(*form, i)->isVisibleTo(form));
        QCOMPARE(cell(*form, i)->failed(), i == 1);
    }
    QVERIFY(cell(*form, 1)->picture().isNull());
    QCOMPARE(shown(cell(*form, 3)->picture()), colourOf(3));
    // The marked cell paints without trouble.
    QVERIFY(!cell(*form, 1)->grab().isNull());
    QVERIFY(w.platform.messages.isEmpty());

    QTest::mouseClick(cell(*form, 0), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QTest::mouseClick(cell(*form, 1), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(w.platform.messages.size(), 1);
    QCOMPARE(w.platform.messages[0].text, QStringLiteral("BMPファイルではありません"));
    QCOMPARE(w.platform.messages[0].icon, platform::MessageIcon::Critical);
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), colourOf(0));
    QCOMPARE(shown(child<ImageControl>(*w.main, "Image1")->picture()), colourOf(0));

    // A file gone since the page was loaded is not a bitmap either.
    QFile::remove(folder + nameOf(2));
    QTest::mouseClick(cell(*form, 2), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(w.platform.messages.size(), 2);
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), colourOf(0));
}

void TestThumbnailWindow::folderThatIsNotThere_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("removed") << QDir::toNativeSeparators(root_.path() + QStringLiteral("/gone/"));
    QTest::newRow("folder rule's error") << QStringLiteral("ERROR");
    QTest::newRow("never opened") << QString();
    QTest::newRow("a file, not a folder")
        << QDir::toNativeSeparators(root_.path() + QStringLiteral("/file.bmp/"));
}

void TestThumbnailWindow::folderThatIsNotThere()
{
    QFETCH(QString, folder);
    fixtures::writeBitmap(root_.path() + QStringLiteral("/file.bmp"), QSize(4, 4), Qt::red);
    // A folder called ERROR where the program runs must not be listed for it.
    QDir::setCurrent(root_.path());
    makeFolder(root_.path(), QStringLiteral("ERROR"), 3);

    Windows w;
    ThumbnailWindow* form = w.openThumbnails(folder);
    QCOMPARE(form->windowTitle(), folder);
    checkPage(*form, 0, 0, false, false);
    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    checkPage(*form, 0, 0, false, false);
    QVERIFY(w.platform.messages.isEmpty());
}

void TestThumbnailWindow::openRestartsThumbnailsOnNewFolder()
{
    Windows w;
    const QString first = makeFolder(root_.path(), QStringLiteral("first"), 15);
    const QString second = makeFolder(root_.path(), QStringLiteral("second"), 25);
    QString chosen;
    w.platform.onModal = [&](QDialog& chooser) { chooseInChooser(chooser, chosen); };
    child<QAction>(*w.main, "mnuPreview")->trigger();
    QVERIFY(child<QAction>(*w.main, "mnuPreview")->isChecked());

    chosen = first + nameOf(4);
    child<QAction>(*w.main, "mnuOpen")->trigger();
    QVERIFY(settled(*w.main));
    QPointer<ThumbnailWindow> before = w.main->thumbnailWindow();
    QVERIFY(before);
    QVERIFY(before->isVisible());
    QTest::mouseClick(nextPage(*before), Qt::LeftButton);
    checkPage(*before, 15, 10, false, true);

    chosen = second + nameOf(7);
    child<QAction>(*w.main, "mnuOpen")->trigger();
    QVERIFY(settled(*w.main));
    QPointer<ThumbnailWindow> after = w.main->thumbnailWindow();
    QVERIFY(after && after != before);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!before);
    QCOMPARE(w.main->findChildren<ThumbnailWindow*>().size(), 1);
    QCOMPARE(after->windowTitle(), second);
    checkPage(*after, 25, 0, true, false);
    QTest::mouseClick(nextPage(*after), Qt::LeftButton);
    checkPage(*after, 25, 10, true, true);
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), colourOf(7));

    // With the flag off the open window stays on its folder and page.
    child<QAction>(*w.main, "mnuPreview")->trigger();
    chosen = first + nameOf(0);
    child<QAction>(*w.main, "mnuOpen")->trigger();
    QVERIFY(settled(*w.main));
    QCOMPARE(w.main->thumbnailWindow(), after.data());
    checkPage(*after, 25, 10, true, true);
}

void TestThumbnailWindow::thumbnailsAreReduced()
{
    Windows w;
    const QString folder = QDir::toNativeSeparators(root_.path() + QStringLiteral("/large/"));
    fixtures::writeBitmap(folder + QStringLiteral("big.bmp"), QSize(1500, 1200), Qt::darkGreen);
    fixtures::writeBitmap(folder + QStringLiteral("small.bmp"), QSize(30, 20), Qt::darkBlue);
    ThumbnailWindow* form = w.openFromMain(folder + QStringLiteral("none.bmp"));
    waitForPage(*form);

    // The largest cell on the 1024 x 768 test screen, rounded up, plus a pixel.
    const QSize bound = thumbs::thumbnailBound(255);
    QCOMPARE(bound, QSize(205, 374));
    QCOMPARE(cell(*form, 0)->picture().size(), bound);
    QCOMPARE(cell(*form, 1)->picture().size(), QSize(30, 20));

    // The main window still gets the whole picture.
    QTest::mouseClick(cell(*form, 0), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(child<PictureBox>(*w.main, "Picture1")->picture().size(), QSize(1500, 1200));
}

void TestThumbnailWindow::samplesFolder()
{
    Windows w;
    const QString folder = QDir::toNativeSeparators(QStringLiteral(PIKOMIRU_SAMPLES_DIR "/"));
    ThumbnailWindow* form = w.openThumbnails(folder);
    QStringList listed;
    for (int page = 0; page < 3; ++page) {
        waitForPage(*form);
        for (int i = 0; i < 10; ++i) {
            if (!cell(*form, i)->isVisibleTo(form))
                continue;
            listed.append(chosenBy(*form, i));
            QVERIFY2(!cell(*form, i)->failed(), qPrintable(listed.last()));
            QVERIFY(!cell(*form, i)->picture().isNull());
        }
        QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    }
    QCOMPARE(listed.size(), 23);
    QCOMPARE(listed.at(1), folder + QStringLiteral("sample2-mono-circle.bmp"));
    QCOMPARE(listed.at(22), folder + QStringLiteral("SAMPLE23-UPPER-CASE.BMP"));
}

void TestThumbnailWindow::namesNotUtf8AndFilesNotRegular()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("odd"), 3);
    // The listing and the order see the name by its bytes; it sorts after the Latin names.
    fixtures::writeBitmap(folder + fixtures::rawName(fixtures::shiftJisBmpName), QSize(5, 5), Qt::cyan);
    QFile::remove(folder + nameOf(1));
#ifdef Q_OS_WIN
    // No FIFOs among Windows files: a file that is not a bitmap fails its cell the same way.
    fixtures::writeFile(folder + nameOf(1), "not a bitmap");
#else
    fixtures::makeFifo(folder + nameOf(1));
#endif
    ThumbnailWindow* form = w.openFromMain(folder + QStringLiteral("none.bmp"));
    // The FIFO does not hold the page up.
    waitForPage(*form);
    QCOMPARE(chosenBy(*form, 3), folder + fixtures::rawName(fixtures::shiftJisBmpName));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(cell(*form, i)->failed(), i == 1);
    QCOMPARE(shown(cell(*form, 3)->picture()), QColor(Qt::cyan));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(cell(*form, 3), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), QColor(Qt::cyan));
    QTest::mouseClick(cell(*form, 1), Qt::LeftButton);
    QVERIFY(settled(*w.main));
    QCOMPARE(w.platform.messages.size(), 1);
    QCOMPARE(shown(child<PictureBox>(*w.main, "Picture1")->picture()), QColor(Qt::cyan));
    fixtures::removeTree(folder);
}

void TestThumbnailWindow::busyPointerWhileWorking_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("load") << "load";
    QTest::newRow("next page") << "next";
    QTest::newRow("previous page") << "previous";
    QTest::newRow("resize") << "resize";
}

void TestThumbnailWindow::busyPointerWhileWorking()
{
    QFETCH(QString, action);
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("busy"), 25);
    PointerRecorder recorder;
    ThumbnailWindow* form = w.openThumbnails(folder);
    std::function<bool(const PointerRecorder::Change&, const PointerRecorder::Change&)> changed;
    if (action == QLatin1String("load")) {
        changed = [](const auto& before, const auto& after) {
            return !before.firstCell.isValid() && after.firstCell == colourOf(0);
        };
    } else {
        waitForPage(*form);
        QTest::mouseClick(nextPage(*form), Qt::LeftButton);
        waitForPage(*form);
        recorder.changes.clear();
        if (action == QLatin1String("next")) {
            QTest::mouseClick(nextPage(*form), Qt::LeftButton);
            changed = [](const auto& before, const auto& after) {
                return before.firstCell == colourOf(10) && after.firstCell == colourOf(20);
            };
        } else if (action == QLatin1String("previous")) {
            QTest::mouseClick(previousPage(*form), Qt::LeftButton);
            changed = [](const auto& before, const auto& after) {
                return before.firstCell == colourOf(10) && after.firstCell == colourOf(0);
            };
        } else {
            form->resize(form->size() + QSize(80, 60));
            changed = [](const auto& before, const auto& after) {
                return before.firstCellPlace != after.firstCellPlace;
            };
        }
    }
    waitForPage(*form);
    QVERIFY(recorder.busyWhile(changed));
    QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
}

void TestThumbnailWindow::pagesReadAheadShowAtOnce()
{
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("ahead"), 25);
    ThumbnailWindow* form = w.openThumbnails(folder);
    QSignalSpy readingDone(form, &ThumbnailWindow::readingDone);
    // Forward to the last page and back: each page was read ahead while its neighbour was shown.
    const QString steps = QStringLiteral("NNPP");
    const QList<int> starts { 10, 20, 10, 0 };
    for (int step = 0; step < steps.size(); ++step) {
        waitForPage(*form);
        QTRY_VERIFY(!readingDone.isEmpty());
        readingDone.clear();
        {
            // No decode can finish now: the page must come whole from what was read ahead.
            PoolGate gate;
            QTest::mouseClick(
                steps[step] == QLatin1Char('N') ? nextPage(*form) : previousPage(*form), Qt::LeftButton);
            const bool nextEnabled = starts[step] < 20;
            checkPage(*form, 25, starts[step], nextEnabled, starts[step] != 0);
        }
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step %1").arg(step)));
    }
}

void TestThumbnailWindow::userActsWhilePageLoads_data()
{
    // Steps while no decode can finish: N clicks "次", P clicks "前", R resizes the window.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("start");
    QTest::newRow("next") << "N" << 10;
    // The last page has five files: a stale picture would land in one of its empty cells.
    QTest::newRow("next twice") << "NN" << 20;
    QTest::newRow("next, then previous") << "NP" << 0;
    QTest::newRow("resize") << "R" << 0;
    QTest::newRow("next, resize, next") << "NRN" << 20;
}

void TestThumbnailWindow::userActsWhilePageLoads()
{
    QFETCH(QString, steps);
    QFETCH(int, start);
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("acts"), 25);
    PointerRecorder recorder;
    ThumbnailWindow* form = nullptr;
    {
        PoolGate gate;
        form = w.openThumbnails(folder);
        for (const QChar step : steps) {
            if (step == QLatin1Char('R'))
                form->resize(form->size() + QSize(80, 60));
            else
                QTest::mouseClick(
                    (step == QLatin1Char('N') ? nextPage(*form) : previousPage(*form)), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(form->cursor().shape(), Qt::WaitCursor);
        }
    }
    const bool nextEnabled = start < 20;
    checkPage(*form, 25, start, nextEnabled, start != 0);
    for (int i = 0; i < 10; ++i) {
        if (!cell(*form, i)->isVisibleTo(form))
            QVERIFY2(cell(*form, i)->picture().isNull(), qPrintable(QStringLiteral("slot %1").arg(i)));
    }
    // The pointer went back only once the page was whole.
    for (const PointerRecorder::Change& change : recorder.changes) {
        if (change.shape == Qt::ArrowCursor)
            QCOMPARE(change.cellsWithoutPicture, 0);
    }
    QCOMPARE(recorder.changes.last().shape, Qt::ArrowCursor);
}

void TestThumbnailWindow::windowGoesWhilePageLoads_data()
{
    QTest::addColumn<bool>("mainWindowToo");
    QTest::newRow("thumbnail window closed") << false;
    QTest::newRow("main window closed") << true;
}

void TestThumbnailWindow::windowGoesWhilePageLoads()
{
    QFETCH(bool, mainWindowToo);
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("gone"), 25);
    {
        PoolGate gate;
        QPointer<ThumbnailWindow> form = w.openThumbnails(folder);
        QTest::mouseClick(nextPage(*form), Qt::LeftButton);
        if (mainWindowToo) {
            w.main->close();
            w.main.reset();
        } else {
            form->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!form);
    }
    // The decodes have finished; what they report finds no window.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!mainWindowToo) {
        ThumbnailWindow* form = w.openThumbnails(folder);
        checkPage(*form, 25, 0, true, false);
    }
}

void TestThumbnailWindow::changedFileIsReadAgain_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("rewritten larger") << QSize(9, 6);
    // The modification time is set back: only the change time tells the versions apart.
    QTest::newRow("rewritten, same size, time put back") << QSize(8, 6);
}

void TestThumbnailWindow::changedFileIsReadAgain()
{
    QFETCH(QSize, size);
    Windows w;
    const QString folder = makeFolder(root_.path(), QStringLiteral("changed"), 25);
    ThumbnailWindow* form = w.openThumbnails(folder);
    QSignalSpy readingDone(form, &ThumbnailWindow::readingDone);
    waitForPage(*form);
    QTRY_VERIFY(!readingDone.isEmpty());

    // The file of slot 2 on the second page, after it was read ahead. Times are read to the millisecond.
    QThread::msleep(5);
    const QString path = folder + nameOf(12);
    const QDateTime modified = QFileInfo(path).lastModified();
    const QColor repainted(Qt::magenta);
    fixtures::writeBitmap(path, size, repainted);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    // Until it is read again the cell shows nothing: neither the file's old picture nor the last page's.
    QCOMPARE(form->cursor().shape(), Qt::WaitCursor);
    QVERIFY(cell(*form, 2)->picture().isNull());
    QCOMPARE(shown(cell(*form, 3)->picture()), colourOf(13));
    waitForPage(*form);
    QCOMPARE(shown(cell(*form, 2)->picture()), repainted);
    QCOMPARE(cell(*form, 2)->picture().size(), size);
    for (int i = 0; i < 10; ++i) {
        if (i != 2)
            QCOMPARE(shown(cell(*form, i)->picture()), colourOf(10 + i));
    }
}

void TestThumbnailWindow::slowStorageNeverFreezesTheWindow()
{
    if (qEnvironmentVariableIsEmpty("PIKOMIRU_SLOWFS"))
        QSKIP("needs the slow-storage shim preloaded (Linux only)");
    // Written through its own name, shown through a link named for the shim: every call on the
    // folder and its files through the link takes half a second.
    const QString plain = makeFolder(root_.path(), QStringLiteral("plain"), 12);
    // The first file large: many reads, still decoding when the page is turned away from.
    fixtures::writeBitmap(plain + nameOf(0), QSize(2000, 2000), colourOf(0));
    QVERIFY(QFile::link(plain, root_.path() + QStringLiteral("/slowfs-500ms")));
    const QString folder = QDir::toNativeSeparators(root_.path() + QStringLiteral("/slowfs-500ms/"));
    const int slow = 120000;

    Windows w;
    StallMeter meter;
    meter.start();
    ThumbnailWindow* form = w.openThumbnails(folder);
    QSignalSpy readingDone(form, &ThumbnailWindow::readingDone);
    // A small file shown, the large one still decoding: the page is left for the next. (The next small
    // one, not the last: with two cores the small files are read one after another beside the large.)
    QTRY_VERIFY_WITH_TIMEOUT(!cell(*form, 1)->picture().isNull(), slow);
    QVERIFY(cell(*form, 0)->picture().isNull());
    QTest::mouseClick(nextPage(*form), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form->cursor().shape(), Qt::ArrowCursor, slow);
    checkPage(*form, 12, 10, false, true);
    // Back, once the first page is read ahead again: the kept files are looked at, not decoded.
    QTRY_VERIFY_WITH_TIMEOUT(!readingDone.isEmpty(), slow);
    QTest::mouseClick(previousPage(*form), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(form->cursor().shape(), Qt::ArrowCursor, slow);
    checkPage(*form, 12, 0, true, false);
    QVERIFY(!cell(*form, 0)->failed());
    meter.stop();
    QVERIFY2(meter.longestStallMs() < 250, qPrintable(QStringLiteral("%1 ms").arg(meter.longestStallMs())));
}

QTEST_MAIN(TestThumbnailWindow)
#include "tst_thumbnailwindow.moc"
