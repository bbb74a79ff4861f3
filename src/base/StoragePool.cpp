#include "base/StoragePool.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace workers {

namespace {

using Clock = std::chrono::steady_clock;

// A thread with nothing to do for this long ends; one is started again when work comes.
constexpr std::chrono::seconds IdleExpiry(30);
// However many threads hang, no more than this many are started beside a pool's own.
constexpr int MostExtraThreads = 64;

} // namespace

struct StoragePool::Shared
{
    std::mutex mutex;
    std::condition_variable work; // a task may be taken
    std::condition_variable done; // a task ended
    std::condition_variable watch; // tasks wait
    std::deque<std::function<void()>> queue;
    std::multiset<Clock::time_point> running; // when each running task began
    int threads; // tasks that run at once, the stuck ones not counted
    int most; // tasks that run at once, the stuck ones counted
    int alive = 0;
    int idle = 0; // threads waiting for a task
    bool watching = false;

    Shared(int base, int bound)
        : threads(base)
        , most(bound)
    {
    }

    // Whether one more task may start now beside the running ones and `starting` more already on their
    // way: fewer than the pool's threads, once those that have run for longer than stuckAfter() are
    // left out.
    bool mayStart(Clock::time_point now, std::size_t starting = 0) const
    {
        if (running.size() + starting >= std::size_t(most))
            return false;
        const auto stuck = std::distance(running.begin(), running.lower_bound(now - stuckAfter()));
        return int(running.size()) - int(stuck) + int(starting) < threads;
    }

    // Lets a waiting task start, on a thread that waits or a new one, and has the waiting looked at
    // again later, when a running task may have become stuck. Called with the lock held.
    // One thread is woken, not all: on a busy machine, threads woken for nothing queue for the lock,
    // and one the system stops while it holds the lock holds up every other.
    void grow()
    {
        if (queue.empty())
            return;
        if (mayStart(Clock::now())) {
            if (queue.size() > std::size_t(idle)) {
                ++alive;
                ++idle; // counted before it runs, so that it is not started twice
                std::thread([this] { serve(); }).detach();
            } else {
                work.notify_one();
            }
        }
        if (!watching) {
            watching = true;
            std::thread([this] { watchOver(); }).detach();
        }
        watch.notify_one();
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Counted idle by whoever started it, or by the end of its last task.
            if (!work.wait_for(
                    lock, IdleExpiry, [this] { return !queue.empty() && mayStart(Clock::now()); })) {
                if (queue.empty()) {
                    --idle;
                    --alive;
                    return;
                }
                continue;
            }
            --idle;
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            const auto began = running.insert(Clock::now());
            // The next waiting task may start beside this one.
            grow();
            lock.unlock();
            task();
            task = nullptr; // what it held goes before the task counts as done
            lock.lock();
            running.erase(began);
            ++idle;
            done.notify_all();
            // This thread looks at the queue itself before it waits; a task held back by the bound
            // may start now beside it.
            if (queue.size() > 1)
                work.notify_one();
        }
    }

    void watchOver()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            watch.wait(lock, [this] { return !queue.empty(); });
            watch.wait_for(lock, stuckAfter() / 3);
            grow();
        }
    }
};

StoragePool::StoragePool(int threads, int mostThreads)
    : shared_(new Shared(threads, mostThreads)) // NOLINT(cppcoreguidelines-owning-memory): never freed
{
}

void StoragePool::start(std::function<void()> task)
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->queue.push_back(std::move(task));
    shared_->grow();
}

bool StoragePool::tryStart(const std::function<void()>& task)
{
    return tryStart(1, task) == 1;
}

int StoragePool::tryStart(int copies, const std::function<void()>& task)
{
    Shared& s = *shared_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    const auto now = Clock::now();
    int started = 0;
    // Tasks given a moment ago may not have reached their threads yet: they count as running, or a
    // decode that asks for several helpers in a row would get one.
    for (; started < copies && s.mayStart(now, s.queue.size()); ++started) {
        s.queue.push_back(task);
        s.grow();
    }
    return started;
}

bool StoragePool::waitForDone(std::chrono::milliseconds timeout)
{
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    return s.done.wait_for(lock, timeout, [&] { return s.queue.empty() && s.running.empty(); });
}

bool StoragePool::busy() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return !shared_->queue.empty() || !shared_->running.empty();
}

int StoragePool::threadsAlive() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->alive;
}

void StoragePool::setThreads(int threads, int mostThreads)
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->threads = std::max(1, threads);
    shared_->most = std::max(shared_->threads, mostThreads);
    shared_->grow();
}

int StoragePool::threads() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->threads;
}

int StoragePool::mostThreads() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->most;
}

namespace {

int cores()
{
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

StoragePool& StoragePool::decodes()
{
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never deleted, as every pool below
    static StoragePool* const pool = new StoragePool(cores(), cores() + MostExtraThreads);
    return *pool;
}

StoragePool& StoragePool::looks()
{
    static StoragePool* const pool
        = new StoragePool(std::max(4, cores()), std::max(4, cores()) + MostExtraThreads);
    return *pool;
}

StoragePool& StoragePool::loads()
{
    // Several, so that the command line's file and the user's do not wait for each other.
    static StoragePool* const pool
        = new StoragePool(std::max(4, cores()), std::max(4, cores()) + MostExtraThreads);
    return *pool;
}

StoragePool& StoragePool::helpers()
{
    // A helper stuck in a read holds up only the decode it helps, which waits for it anyway.
    static StoragePool* const pool = new StoragePool(cores(), cores());
    return *pool;
}

} // namespace workers
