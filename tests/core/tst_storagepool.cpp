// The storage pools: a task offered with tryStart() runs whenever a thread is free, also when the
// tasks offered just before it have not reached their threads yet, offered one at a time or several at
// once.
#include "base/StoragePool.h"

#include <QtTest>
#include <condition_variable>
#include <mutex>

class TestStoragePool : public QObject
{
    Q_OBJECT
private slots:
    void tryStartTakesEveryFreeThread_data();
    void tryStartTakesEveryFreeThread();
};

void TestStoragePool::tryStartTakesEveryFreeThread_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("atOnce");
    for (const bool atOnce : { false, true }) {
        const char* how = atOnce ? "at once" : "one at a time";
        QTest::addRow("one, %s", how) << 1 << atOnce;
        QTest::addRow("two, %s", how) << 2 << atOnce;
        QTest::addRow("eight, %s", how) << 8 << atOnce;
    }
}

void TestStoragePool::tryStartTakesEveryFreeThread()
{
    QFETCH(int, threads);
    QFETCH(bool, atOnce);
    workers::StoragePool& pool = workers::StoragePool::helpers();
    pool.setThreads(threads, threads);
    QVERIFY(pool.waitForDone(std::chrono::seconds(10)));

    // Each task holds its thread until let go, so every offer after the first sees the others starting.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    const auto held = [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
    };
    int taken = 0;
    if (atOnce) {
        taken = pool.tryStart(threads + 2, held);
    } else {
        for (int i = 0; i < threads + 2; ++i)
            taken += pool.tryStart(held) ? 1 : 0;
    }
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    QCOMPARE(taken, threads);
    QVERIFY(pool.waitForDone(std::chrono::seconds(10)));
}

QTEST_GUILESS_MAIN(TestStoragePool)
#include "tst_storagepool.moc"
