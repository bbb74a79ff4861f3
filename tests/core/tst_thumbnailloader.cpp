#include "core/ThumbnailLoader.h"
#include "support/Fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using thumbs::ThumbnailLoader;

namespace {

const QSize Bound(64, 48);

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

QTEST_GUILESS_MAIN(TestThumbnailLoader)
#include "tst_thumbnailloader.moc"
