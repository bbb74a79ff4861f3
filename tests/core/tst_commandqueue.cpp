// The user's commands in turn: each runs once the one before has ended, its held work included, and
// what is posted meanwhile (from a modal window's event loop, or while a load holds the queue) waits.
#include "core/CommandQueue.h"

#include <QStringList>
#include <QtTest>

class TestCommandQueue : public QObject
{
    Q_OBJECT
private slots:
    void runsInOrder_data();
    void runsInOrder();
    void closeDropsWhatWaits();
};

void TestCommandQueue::runsInOrder_data()
{
    QTest::addColumn<bool>("holdFirst"); // the first command holds the queue past its return
    QTest::newRow("posted from within a running command") << false;
    QTest::newRow("posted while a command holds") << true;
}

void TestCommandQueue::runsInOrder()
{
    QFETCH(bool, holdFirst);
    CommandQueue queue;
    QStringList ran;
    queue.post([&] {
        ran << QStringLiteral("first begins");
        if (holdFirst)
            queue.hold();
        // As a modal window's event loop delivers them, while the first still runs.
        queue.post([&] { ran << QStringLiteral("second"); });
        queue.post([&] { ran << QStringLiteral("third"); });
        ran << QStringLiteral("first returns");
    });
    QCOMPARE(ran.size(), holdFirst ? 2 : 4);
    QCOMPARE(queue.busy(), holdFirst);
    if (holdFirst) {
        queue.post([&] { ran << QStringLiteral("fourth"); });
        QCOMPARE(ran.size(), 2);
        queue.release();
    }
    QStringList expected { "first begins", "first returns", "second", "third" };
    if (holdFirst)
        expected << QStringLiteral("fourth");
    QCOMPARE(ran, expected);
    QVERIFY(!queue.busy());
    // Idle again: the next runs at once.
    queue.post([&] { ran << QStringLiteral("later"); });
    QCOMPARE(ran.last(), QStringLiteral("later"));
}

void TestCommandQueue::closeDropsWhatWaits()
{
    CommandQueue queue;
    int ran = 0;
    queue.post([&] { queue.hold(); });
    queue.post([&] { ++ran; });
    QVERIFY(queue.busy());
    queue.close();
    QVERIFY(queue.closed());
    QVERIFY(!queue.busy());
    queue.release();
    queue.post([&] { ++ran; });
    QCOMPARE(ran, 0);
}

QTEST_APPLESS_MAIN(TestCommandQueue)
#include "tst_commandqueue.moc"
