// The slow-storage shim itself: a test that leans on it must know its marked paths really are slow,
// or a frozen window would pass unseen.
#include "support/Fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Both folders get the same bitmap, so the folder's name is the one thing that can account for a
// difference in time.
class SlowFsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a run without the shim does not count
        // as a failure.
        if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
            QSKIP("the shim is not preloaded");
        QVERIFY(root_.isValid());
        fixtures::writeBitmap(root_.filePath(QStringLiteral("slowfs-300ms/a.bmp")), QSize(2, 2), Qt::red);
        fixtures::writeBitmap(root_.filePath(QStringLiteral("plain/a.bmp")), QSize(2, 2), Qt::red);
    }

    void markedPathsAreSlow_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("slow");
        // The position in this list is the index into calls in markedPathsAreSlow; keep both in
        // the same order.
        const QStringList operations { QStringLiteral("stat"), QStringLiteral("open"), QStringLiteral("read"),
            QStringLiteral("list") };
        for (const char* folder : { "slowfs-300ms", "plain" })
            for (int i = 0; i < operations.size(); ++i)
                QTest::addRow("%s %s", folder, qPrintable(operations[i]))
                    << QString::fromLatin1(folder) << i << (QLatin1String(folder) != QLatin1String("plain"));
    }

    void markedPathsAreSlow()
    {
        QFETCH(QString, folder);
        QFETCH(int, operation);
        QFETCH(bool, slow);
        const QString dir = root_.filePath(folder);
        const QString file = dir + QStringLiteral("/a.bmp");
        // For "read" the file is opened before the clock starts, so the delay measured is that of
        // the read itself.
        QFile opened(file);
        if (operation == 2)
            QVERIFY(opened.open(QIODevice::ReadOnly));
        const std::function<void()> calls[] = {
            [&] { QVERIFY(QFileInfo(file).size() > 0); },
            [&] { QVERIFY(QFile(file).open(QIODevice::ReadOnly)); },
            [&] { QVERIFY(!opened.read(2).isEmpty()); },
            [&] { QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList { QStringLiteral("a.bmp") }); },
        };
        QElapsedTimer clock;
        clock.start();
        calls[operation]();
        // Tested both ways: a marked path must take at least 300 ms, a plain one must stay below
        // it.
        QCOMPARE(clock.elapsed() >= 300, slow);
    }

private:
    QTemporaryDir root_;
};

QTEST_GUILESS_MAIN(SlowFsTest)
#include "tst_slowfs.moc"
