#include "core/ThumbnailLoader.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QTemporaryDir>
#include <QtTest>

// Run once per screen: EXPECTED_BOUND is the largest cell of that screen in device pixels.
class TestThumbnailBound : public QObject
{
    Q_OBJECT
private slots:
    void largeFileIsKeptAtTheLargestCell();
};

void TestThumbnailBound::largeFileIsKeptAtTheLargestCell()
{
    const QList<QByteArray> expected = qgetenv("EXPECTED_BOUND").split('x');
    QCOMPARE(expected.size(), 2);
    const QSize bound(expected[0].toInt(), expected[1].toInt());
    QCOMPARE(thumbs::thumbnailBound(255), bound);

    QTemporaryDir folder;
    fixtures::writeBitmap(folder.filePath(QStringLiteral("big.bmp")), QSize(2000, 1500), Qt::darkCyan);
    TestPlatform platform;
    MainWindow main(platform);
    ThumbnailWindow thumbnails(platform, folder.path() + QLatin1Char('/'), &main);
    // The hourglass goes once every cell of the page has its picture.
    QTRY_COMPARE(thumbnails.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(child<ThumbnailImage>(thumbnails, "Image1_0")->picture().size(), bound);
}

QTEST_MAIN(TestThumbnailBound)
#include "tst_thumbnailbound.moc"
