#include "core/ThumbnailLoader.h"
#include "decoder/BmpDecoder.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using thumbs::ThumbnailLoader;

namespace {

const QSize Bound(64, 48);

QColor colourOf(int n)
{
    return QColor(QColor::fromHsv(n * 100 % 360, 255, 255).rgb());
}

// count bitmaps named first, first + 1, ... in dir.
QStringList writePictures(const QTemporaryDir& dir, int first, int count)
{
    QStringList paths;
    for (int n = first; n < first + count; ++n)
        paths << fixtures::writeBitmap(dir.filePath(QStringLiteral("p%1.bmp").arg(n)), QSize(640, 480),
            QColor::fromHsv(n * 30 % 360, 255, 255));
    return paths;
}

paging::PagePaths pageOf(const QStringList& paths)
{
    paging::PagePaths page;
    for (int i = 0; i < paths.size() && i < paging::PageSize; ++i)
        page.at(i) = paths.at(i);
    return page;
}

QStringList reportedPaths(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& arguments : spy)
        paths << arguments.at(0).toString();
    return paths;
}

// A folder of dir written through its own name and read through a slow one: a link named for the
// slow-storage shim, which delays every call made through it by the milliseconds in its name.
struct SlowFolder
{
    QString fast;
    QString slow;
    SlowFolder(const QTemporaryDir& dir, int delayMs)
        : fast(dir.filePath(QStringLiteral("plain")))
        , slow(dir.filePath(QStringLiteral("slowfs-%1ms").arg(delayMs)))
    {
        QDir().mkpath(fast);
        QFile::link(fast, slow);
    }
    QString slowPath(const QString& fastPath) const { return slow + fastPath.mid(fast.size()); }
};

// Bytes the process has read from files so far: how far its decodes got.
qint64 bytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

#define SKIP_WITHOUT_SLOW_STORAGE()                                                                          \
    do {                                                                                                     \
        if (qEnvironmentVariableIsEmpty("PIKOMIRU_SLOWFS"))                                                  \
            QSKIP("needs the slow-storage shim preloaded (Linux only)");                                     \
    } while (false)

} // namespace

// The loader on Qt's pool: what it reports, and what it keeps for later.
class TestThumbnailLoader : public QObject
{
    Q_OBJECT
private slots:
    void reportsEachWantedFileOnce_data();
    void reportsEachWantedFileOnce();
    void dropsWhatIsNoLongerWanted();
    void readAheadIsKeptNotReported();
    void keptPageComesBackWithoutBlocking();
    void pageTurnedAwayFromStopsItsDecodes();
    void quittingDoesNotWaitForAHungRead();
};

void TestThumbnailLoader::reportsEachWantedFileOnce_data()
{
    QTest::addColumn<QList<int>>("page"); // indices into ten files
    QTest::addColumn<int>("requests"); // how often the same page is asked for in a row
    QTest::newRow("a page of ten") << QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } << 1;
    QTest::newRow("a file twice in the page") << QList<int> { 0, 1, 0, 2 } << 1;
    QTest::newRow("the page asked for twice") << QList<int> { 0, 1, 2, 3 } << 2;
    QTest::newRow("the page asked for thrice, a file twice in it") << QList<int> { 4, 4, 5 } << 3;
}

void TestThumbnailLoader::reportsEachWantedFileOnce()
{
    QFETCH(QList<int>, page);
    QFETCH(int, requests);
    QTemporaryDir dir;
    const QStringList files = writePictures(dir, 0, 10);
    QStringList paths;
    for (int i : page)
        paths << files.at(i);

    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
    QSignalSpy idle(&loader, &ThumbnailLoader::becameIdle);
    for (int r = 0; r < requests; ++r) {
        const ThumbnailLoader::PageLoads now = loader.request(pageOf(paths), Bound);
        for (const auto& load : now)
            QVERIFY(!load); // nothing decoded yet
    }
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 30000);
    QVERIFY(!idle.isEmpty());

    QStringList reported = reportedPaths(loaded);
    reported.sort();
    QStringList expected = QStringList(paths);
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(reported, expected);
    for (const QList<QVariant>& arguments : std::as_const(loaded)) {
        const auto load = arguments.at(1).value<pictures::PictureLoad>();
        QVERIFY(load.ok());
        QCOMPARE(load.path, arguments.at(0).toString());
        QVERIFY(load.picture.width() <= Bound.width() && load.picture.height() <= Bound.height());
    }
}

void TestThumbnailLoader::dropsWhatIsNoLongerWanted()
{
    QTemporaryDir dir;
    const QStringList before = writePictures(dir, 0, 10);
    const QStringList after = writePictures(dir, 10, 10);

    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
    loader.request(pageOf(before), Bound);
    // Asked for before the event loop could deliver anything of the first page.
    loader.request(pageOf(after), Bound);
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 30000);

    QStringList reported = reportedPaths(loaded);
    reported.sort();
    QStringList expected = after;
    expected.sort();
    QCOMPARE(reported, expected);
}

void TestThumbnailLoader::readAheadIsKeptNotReported()
{
    QTemporaryDir dir;
    const QStringList page = writePictures(dir, 0, 10);
    const QStringList next = writePictures(dir, 10, 10);

    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
    QSignalSpy idle(&loader, &ThumbnailLoader::becameIdle);
    // As the window does: the page shown, then the next one read ahead at once.
    loader.request(pageOf(page), Bound);
    loader.readAhead(next, Bound);
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 30000);
    QCOMPARE(idle.size(), 1);
    QStringList reported = reportedPaths(loaded);
    reported.sort();
    QStringList expected = page;
    expected.sort();
    QCOMPARE(reported, expected);

    // Read ahead again: nothing to do, and said so at once.
    loader.readAhead(next, Bound);
    QVERIFY(loader.idle());
    QCOMPARE(idle.size(), 2);

    // The next page comes back from what was kept, with nothing left to report.
    loaded.clear();
    const ThumbnailLoader::PageLoads now = loader.request(pageOf(next), Bound);
    for (int i = 0; i < paging::PageSize; ++i) {
        QVERIFY2(now.at(i) && now.at(i)->ok(), qPrintable(next.at(i)));
        QCOMPARE(now.at(i)->path, next.at(i));
    }
    QVERIFY(loader.idle());
    QCoreApplication::processEvents();
    QVERIFY(loaded.isEmpty());
}

void TestThumbnailLoader::keptPageComesBackWithoutBlocking()
{
    SKIP_WITHOUT_SLOW_STORAGE();
    QTemporaryDir dir;
    const SlowFolder folder(dir, 2000);
    QStringList page;
    for (int n = 0; n < 3; ++n)
        page << folder.slowPath(fixtures::writeBitmap(
            folder.fast + QStringLiteral("/p%1.bmp").arg(n), QSize(64, 48), colourOf(n)));

    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
    loader.request(pageOf(page), Bound);
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 120000);
    QCOMPARE(loaded.size(), 3);
    loader.request({}, Bound);

    // One of them changes while another page shows.
    QThread::msleep(5);
    fixtures::writeBitmap(folder.fast + QStringLiteral("/p1.bmp"), QSize(60, 40), Qt::white);
    loaded.clear();
    StallMeter meter;
    meter.start();
    const ThumbnailLoader::PageLoads now = loader.request(pageOf(page), Bound);
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 120000);
    meter.stop();
    QVERIFY2(meter.longestStallMs() < 1000, qPrintable(QStringLiteral("%1 ms").arg(meter.longestStallMs())));

    // Nothing could be looked at in the moment the request waits: each came when its look, or the
    // decode of the changed file, did.
    for (const auto& load : now)
        QVERIFY(!load);
    QStringList reported = reportedPaths(loaded);
    reported.sort();
    QCOMPARE(reported, page);
    for (const QList<QVariant>& arguments : std::as_const(loaded)) {
        const auto load = arguments.at(1).value<pictures::PictureLoad>();
        QVERIFY(load.ok());
        const bool changed = load.path == page.at(1);
        QCOMPARE(load.picture.size(), changed ? QSize(60, 40) : QSize(64, 48));
        QCOMPARE(load.picture.pixelColor(0, 0),
            changed ? QColor(Qt::white) : colourOf(int(page.indexOf(load.path))));
    }
}

void TestThumbnailLoader::pageTurnedAwayFromStopsItsDecodes()
{
    SKIP_WITHOUT_SLOW_STORAGE();
    QTemporaryDir dir;
    // Read a buffer at a time, each read 100 ms: more than fifty reads for the whole file.
    const SlowFolder folder(dir, 100);
    const QSize size(3000, 3000);
    const QString big = folder.slowPath(
        fixtures::writeBitmap(folder.fast + QStringLiteral("/big.bmp"), size, Qt::darkCyan));
    const qint64 fileSize = QFileInfo(folder.fast + QStringLiteral("/big.bmp")).size();

    ThumbnailLoader loader;
    QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
    const qint64 before = bytesReadByProcess();
    QVERIFY(before >= 0);
    loader.request(pageOf({ big }), Bound);
    // Under way: a few of its reads are done.
    QTRY_VERIFY_WITH_TIMEOUT(bytesReadByProcess() - before > 2 * bmp::readBufferBytes, 60000);
    loader.request({}, Bound);
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 120000);
    const qint64 read = bytesReadByProcess() - before;
    QVERIFY2(read < fileSize / 2, qPrintable(QStringLiteral("%1 of %2 bytes").arg(read).arg(fileSize)));
    QVERIFY(loaded.isEmpty());

    // The stopped decode left nothing behind: asked for again, the file is decoded whole.
    const ThumbnailLoader::PageLoads now = loader.request(pageOf({ big }), Bound);
    QVERIFY(!now.at(0));
    QTRY_VERIFY_WITH_TIMEOUT(loader.idle(), 120000);
    QCOMPARE(loaded.size(), 1);
    const auto load = loaded.first().at(1).value<pictures::PictureLoad>();
    QVERIFY2(load.ok(), qPrintable(load.error));
    QCOMPARE(load.picture.pixelColor(0, 0), QColor(Qt::darkCyan));
}

void TestThumbnailLoader::quittingDoesNotWaitForAHungRead()
{
    SKIP_WITHOUT_SLOW_STORAGE();
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    fixtures::writeBitmap(plain + QStringLiteral("/a.bmp"), QSize(64, 48), Qt::red);
    // Every call through the link's name blocks for good, as on a dead network mount.
    const QString hung = dir.filePath(QStringLiteral("slowfs-hang"));
    QVERIFY(QFile::link(plain, hung));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--ask-and-quit"), hung + "/a.bmp" });
    const bool ended = child.waitForFinished(30000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    // Removed by its own name: a look at it, as the folder's removal makes, would never return.
    ::unlink(QFile::encodeName(hung).constData());
    QVERIFY2(ended, "the program waited for its worker");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
#endif
}

// With --ask-and-quit PATH, the child of quittingDoesNotWaitForAHungRead: asks for PATH, then quits
// while its decode waits.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--ask-and-quit") == 0) {
        ThumbnailLoader loader;
        paging::PagePaths page;
        page.at(0) = QString::fromLocal8Bit(argv[2]);
        loader.request(page, Bound);
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
        return app.exec();
    }
    TestThumbnailLoader test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_thumbnailloader.moc"
