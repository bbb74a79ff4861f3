#include "core/ThumbnailPaging.h"

#include <QtTest>

// Which files a page of thumbnails holds and whether 次 and 前 can be pressed, over a walk of
// clicks through lists of different lengths.
class TestThumbnailPaging : public QObject
{
    Q_OBJECT
private slots:
    void pagePathsHaveTenCheckedSlots();
    void walk_data();
    void walk();
    void slotsHoldFolderAndName();
};

namespace {

QStringList names(int count)
{
    QStringList list;
    for (int n = 0; n < count; ++n)
        list.append(QStringLiteral("%1.bmp").arg(n));
    return list;
}

// "s:n p" for a page: its start, the number of filled slots, then N/n and P/p for 次 and 前 on/off.
QString describe(const paging::Page& page)
{
    int filled = 0;
    for (const QString& path : page.paths)
        filled += path.isEmpty() ? 0 : 1;
    return QStringLiteral("%1:%2%3%4")
        .arg(page.start)
        .arg(filled)
        .arg(page.nextEnabled ? QLatin1Char('N') : QLatin1Char('n'))
        .arg(page.previousEnabled ? QLatin1Char('P') : QLatin1Char('p'));
}

} // namespace

void TestThumbnailPaging::pagePathsHaveTenCheckedSlots()
{
    const paging::PagePaths paths;
    QCOMPARE(paths.size(), std::size_t(10));
    for (const QString& slot : paths)
        QVERIFY(slot.isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, paths.at(10));
}

void TestThumbnailPaging::walk_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("clicks"); // N: 次, P: 前
    QTest::addColumn<QStringList>("pages"); // the first page, then one after each click

    QTest::newRow("empty folder") << 0 << "NP" << QStringList { "0:0np", "10:0nP", "0:0np" };
    QTest::newRow("one page") << 10 << "N" << QStringList { "0:10np", "10:0nP" };
    QTest::newRow("one more than a page")
        << 11 << "NNP" << QStringList { "0:10Np", "10:1nP", "20:0nP", "10:1nP" };
    // After the last full page 次 stays on and leads to an empty page.
    QTest::newRow("two full pages") << 20 << "NNPP"
                                    << QStringList { "0:10Np", "10:10NP", "20:0nP", "10:10NP", "0:10Np" };
    QTest::newRow("前 at the first page stays there") << 25 << "P" << QStringList { "0:10Np", "0:10Np" };
    // The list never holds more than 32767 names; the last page is reached without overflow.
    QTest::newRow("longest list") << 32767 << "" << QStringList { "0:10Np" };
}

void TestThumbnailPaging::walk()
{
    QFETCH(int, count);
    QFETCH(QString, clicks);
    QFETCH(QStringList, pages);
    const QStringList list = names(count);
    paging::Page page = paging::firstPage(QStringLiteral("/f/"), list);
    QStringList seen { describe(page) };
    for (const QChar click : clicks) {
        page = paging::turnedPage(page.start, click == QLatin1Char('N'), QStringLiteral("/f/"), list);
        seen.append(describe(page));
    }
    QCOMPARE(seen, pages);
}

void TestThumbnailPaging::slotsHoldFolderAndName()
{
    const QStringList list = names(23);
    const paging::Page last = paging::turnedPage(10, true, QStringLiteral("/pics/"), list);
    QCOMPARE(last.start, qint16(20));
    QCOMPARE(last.paths.at(0), QStringLiteral("/pics/20.bmp"));
    QCOMPARE(last.paths.at(2), QStringLiteral("/pics/22.bmp"));
    for (int i = 3; i < paging::PageSize; ++i)
        QVERIFY(last.paths.at(i).isEmpty());
    // Far into a long list, near the end of what 16 bits hold.
    const paging::Page far = paging::turnedPage(32750, true, QStringLiteral("/"), names(32767));
    QCOMPARE(far.start, qint16(32760));
    QCOMPARE(far.paths.at(6), QStringLiteral("/32766.bmp"));
    QVERIFY(far.paths.at(7).isEmpty());
    QVERIFY(!far.nextEnabled);
}

QTEST_APPLESS_MAIN(TestThumbnailPaging)
#include "tst_thumbnailpaging.moc"
