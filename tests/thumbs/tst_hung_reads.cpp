// Files whose reads never return (a dead network share, the slow-storage shim's "slowfs-hang") tie up
// no pool the rest of the program needs: on two cores, with four such files first in a folder, every
// good thumbnail shows and a good file opens. The program keeps itself to two of the machine's cores.
#include "base/StoragePool.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr int Hung = 4;
constexpr int Good = 6;

QColor colourOf(int n)
{
    return QColor(QColor::fromHsv((n * 53) % 360, 220, 200).rgb());
}

QColor shown(const QImage& picture)
{
    return picture.isNull() ? QColor() : picture.pixelColor(0, 0);
}

} // namespace

class TestHungReads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void goodFilesShowBesideHungOnes();

private:
    QTemporaryDir dir_;
    QString folder_; // native, with its separator
    QStringList hung_;
};

void TestHungReads::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
        QSKIP("the slow-storage shim is not preloaded");
    qInfo("%d cores", QThread::idealThreadCount());
    folder_ = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/"));
    // Listed first ("s" before "t"): they take the first decodes. Written under another name, as a
    // write through the marked name would hang too, and renamed by a call the shim lets through.
    for (int n = 1; n <= Hung; ++n) {
        const QString written
            = fixtures::writeBitmap(folder_ + QStringLiteral("w%1.bmp").arg(n), QSize(8, 6), Qt::black);
        const QString path = folder_ + QStringLiteral("slowfs-hang.%1.bmp").arg(n);
        QCOMPARE(::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
        hung_.append(path);
    }
    for (int n = 0; n < Good; ++n)
        fixtures::writeBitmap(folder_ + QStringLiteral("t%1.bmp").arg(n + 1), QSize(8, 6), colourOf(n));
}

void TestHungReads::cleanupTestCase()
{
    // By their own names: the folder's removal would look at them, and never return.
    for (const QString& path : std::as_const(hung_))
        ::unlink(QFile::encodeName(path).constData());
}

void TestHungReads::goodFilesShowBesideHungOnes()
{
    TestPlatform platform;
    MainWindow main(platform);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QElapsedTimer clock;
    clock.start();
    auto* thumbnails = new ThumbnailWindow(platform, folder_, &main);
    platform.showModeless(*thumbnails);

    // Every good thumbnail shows, in the cells after the hung files'.
    for (int n = 0; n < Good; ++n) {
        const auto* cell = thumbnails->findChild<ThumbnailImage*>(QStringLiteral("Image1_%1").arg(Hung + n));
        QVERIFY(cell);
        QTRY_COMPARE_WITH_TIMEOUT(shown(cell->picture()), colourOf(n), 20000);
    }
    qInfo("the good thumbnails shown after %lld ms; decode threads alive: %d", qint64(clock.elapsed()),
        workers::StoragePool::decodes().threadsAlive());
    // And a good file opens in the main window while the hung reads still hold their threads.
    main.openFile(folder_ + QStringLiteral("t3.bmp"));
    QVERIFY(settled(main));
    QCOMPARE(shown(child<PictureBox>(main, "Picture1")->picture()), colourOf(2));
    QVERIFY(platform.messages.isEmpty());
    // Once more, with a thumbnail window opened again on the same folder: the hung files are looked
    // at again, and their new reads hang too.
    delete thumbnails;
    thumbnails = new ThumbnailWindow(platform, folder_, &main);
    platform.showModeless(*thumbnails);
    for (int n = 0; n < Good; ++n) {
        const auto* cell = thumbnails->findChild<ThumbnailImage*>(QStringLiteral("Image1_%1").arg(Hung + n));
        QTRY_COMPARE_WITH_TIMEOUT(shown(cell->picture()), colourOf(n), 20000);
    }
    delete thumbnails;
}

int main(int argc, char* argv[])
{
    // Two cores, before anything counts them: the pools are as small as on the smallest machine.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 2) {
        cpu_set_t two;
        CPU_ZERO(&two);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
            if (CPU_ISSET(cpu, &cores)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof two, &two);
    }
    QApplication app(argc, argv);
    TestHungReads test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_hung_reads.moc"
