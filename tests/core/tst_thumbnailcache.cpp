/*
 * Checks the thumbnail cache and the file identity its lookups rely on. The cache tests insert
 * small one-colour pictures under made-up paths, so they touch no disk; a lookup has to match the
 * path, the bound and the three values of the identity. Further tests watch which entries go when
 * the byte budget is used up and what is kept of loads that failed. The last test works on real
 * files: it takes an identity, rewrites the file and takes the identity again.
 */
#include "core/ThumbnailCache.h"
#include "support/Fixtures.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using thumbs::FileIdentity;
using thumbs::ThumbnailCache;

// The identity travels through the columns of the data table, and addColumn and QFETCH need a type
// that Qt's meta-type system knows.
Q_DECLARE_METATYPE(thumbs::FileIdentity)

namespace {

// The members other than the picture stay empty, the error message among them, so this stands for
// the load of a good file.
pictures::PictureLoad loadOf(const QSize& size, const QColor& colour)
{
    return { fixtures::picture(size, colour), {}, {}, {} };
}

const QSize Bound(205, 374);
// Size, modification time and change time, in that order. The data rows below alter one of them at
// a time.
const FileIdentity Version { 1000, 1700000000000, 1700000000500 };

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT
private slots:
    void keepsOnlyTheVersionRead_data();
    void keepsOnlyTheVersionRead();
    void leastRecentlyUsedGoFirst();
    void failuresKeptUnknownFilesNot();
    void identityTellsVersionsApart_data();
    void identityTellsVersionsApart();
};

void TestThumbnailCache::keepsOnlyTheVersionRead_data()
{
    QTest::addColumn<QSize>("bound");
    QTest::addColumn<FileIdentity>("identity");
    QTest::addColumn<bool>("found");
    QTest::newRow("same file, same bound") << Bound << Version << true;
    // One unit less in height is already a miss. The bound has to match exactly; it does not
    // matter that the 4 x 3 picture would fit both.
    QTest::newRow("another bound") << QSize(205, 373) << Version << false;
    QTest::newRow("another size") << Bound << FileIdentity { 1001, Version.modified, Version.changed }
                                  << false;
    QTest::newRow("modified since") << Bound
                                    << FileIdentity { Version.size, Version.modified + 1, Version.changed }
                                    << false;
    // The modification time set back after a rewrite: only the change time tells.
    QTest::newRow("changed since") << Bound
                                   << FileIdentity { Version.size, Version.modified, Version.changed + 1 }
                                   << false;
    QTest::newRow("cannot be opened now") << Bound << FileIdentity {} << false;
}

void TestThumbnailCache::keepsOnlyTheVersionRead()
{
    QFETCH(QSize, bound);
    QFETCH(FileIdentity, identity);
    QFETCH(bool, found);
    // One mebibyte is far more than a 4 x 3 picture takes, so a miss here comes from the
    // comparison and not from the budget.
    ThumbnailCache cache(1 << 20);
    cache.insert(QStringLiteral("/p/a.bmp"), Bound, Version, loadOf(QSize(4, 3), Qt::red));
    const auto kept = cache.find(QStringLiteral("/p/a.bmp"), bound, identity);
    QCOMPARE(bool(kept), found);
    if (found)
        QCOMPARE(kept->picture.pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(!cache.find(QStringLiteral("/p/b.bmp"), Bound, Version));
}

void TestThumbnailCache::leastRecentlyUsedGoFirst()
{
    const QSize size(10, 10);
    // The cost of an entry is the byte size of its picture. Three pictures of this size fill the
    // budget exactly, and a fourth has to push one out.
    const qint64 one = fixtures::picture(size, Qt::red).sizeInBytes();
    ThumbnailCache cache(3 * one);
    const QStringList paths
        = { QStringLiteral("/p/a"), QStringLiteral("/p/b"), QStringLiteral("/p/c"), QStringLiteral("/p/d") };
    for (int i = 0; i < 3; ++i)
        cache.insert(paths[i], Bound, Version, loadOf(size, Qt::red));
    // Replacing an entry counts it once.
    cache.insert(paths[2], Bound, Version, loadOf(size, Qt::blue));
    QCOMPARE(cache.costBytes(), 3 * one);
    // The lookup counts as a use: from the oldest on, the order is now b, c, a, so inserting d
    // drops b. The later lookup of c makes c the newest in the same way, which is why c is left
    // when the budget shrinks to one picture.
    QVERIFY(cache.find(paths[0], Bound, Version));
    cache.insert(paths[3], Bound, Version, loadOf(size, Qt::red));
    QCOMPARE(cache.count(), 3);
    QVERIFY(cache.holds(paths[0], Bound));
    QVERIFY(!cache.holds(paths[1], Bound));
    QCOMPARE(cache.find(paths[2], Bound, Version)->picture.pixelColor(0, 0), QColor(Qt::blue));

    cache.setBudget(one);
    QCOMPARE(cache.count(), 1);
    QVERIFY(cache.holds(paths[2], Bound));
}

void TestThumbnailCache::failuresKeptUnknownFilesNot()
{
    ThumbnailCache cache(1 << 20);
    cache.insert(
        QStringLiteral("/p/damaged"), Bound, Version, { {}, QStringLiteral("not a bitmap"), {}, {} });
    const auto kept = cache.find(QStringLiteral("/p/damaged"), Bound, Version);
    // A failed load is an answer too: it is found again, with its error, as long as the identity
    // matches.
    QVERIFY(kept && !kept->ok());
    QCOMPARE(kept->error, QStringLiteral("not a bitmap"));

    cache.insert(
        QStringLiteral("/p/fifo"), Bound, FileIdentity {}, { {}, QStringLiteral("not regular"), {}, {} });
    QVERIFY(!cache.holds(QStringLiteral("/p/fifo"), Bound));
    // A version that can no longer be told apart takes the old one's place.
    cache.insert(QStringLiteral("/p/damaged"), Bound, FileIdentity {}, loadOf(QSize(2, 2), Qt::red));
    QVERIFY(!cache.holds(QStringLiteral("/p/damaged"), Bound));
    // The replaced entry must take its cost with it; a total that stayed above zero would shrink
    // the usable budget for good.
    QCOMPARE(cache.costBytes(), 0);
}

void TestThumbnailCache::identityTellsVersionsApart_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("same");
    QTest::newRow("untouched") << "none" << true;
    QTest::newRow("rewritten larger") << "larger" << false;
    QTest::newRow("rewritten, same size, time put back") << "same size" << false;
}

void TestThumbnailCache::identityTellsVersionsApart()
{
    QFETCH(QString, change);
    QFETCH(bool, same);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.bmp"));
    fixtures::writeBitmap(path, QSize(8, 6), Qt::red);
    const FileIdentity before = thumbs::fileIdentity(path);
    QVERIFY(before.known());
    QCOMPARE(before.size, QFileInfo(path).size());

    // Times are read to the millisecond.
    QThread::msleep(5);
    if (change == QLatin1String("larger")) {
        fixtures::writeBitmap(path, QSize(9, 6), Qt::red);
    } else if (change == QLatin1String("same size")) {
        // Read before the rewrite, which gives the file a new modification time.
        const QDateTime modified = QFileInfo(path).lastModified();
        fixtures::writeBitmap(path, QSize(8, 6), Qt::blue);
        QFile file(path);
        // ReadWrite keeps the contents, where WriteOnly alone would truncate the file that was
        // just written.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    const FileIdentity after = thumbs::fileIdentity(path);
    // With size and modification time equal again, the change time is what tells the two versions
    // apart.
    QCOMPARE(after == before, same);
    if (change == QLatin1String("same size"))
        QCOMPARE(after.modified, before.modified);

    // Nothing is known of what is not a regular file.
    QVERIFY(!thumbs::fileIdentity(fixtures::makeFifo(folder.filePath(QStringLiteral("fifo.bmp")))).known());
    QVERIFY(!thumbs::fileIdentity(folder.filePath(QStringLiteral("missing.bmp"))).known());
    QVERIFY(!thumbs::fileIdentity(folder.path()).known());
}

QTEST_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
