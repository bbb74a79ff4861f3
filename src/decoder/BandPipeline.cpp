#include "decoder/BandPipeline.h"

#include "base/StoragePool.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace bmp {

// Shared with the helpers, which may start after the pipeline is gone: they then find it closed and
// touch nothing of the caller's.
struct BandPipeline::State
{
    std::mutex mutex;
    std::condition_variable changed;
    int bands = 0;
    int ready = 0; // bands that can be made, in order
    int claimed = 0; // bands taken, in order
    int making = 0; // bands being made now
    bool closed = false;
    Work work;

    // Makes the next ready band, if any; the lock is held on entry and on return.
    bool makeOne(std::unique_lock<std::mutex>& lock)
    {
        if (claimed >= ready)
            return false;
        const int band = claimed++;
        ++making;
        lock.unlock();
        work(band);
        lock.lock();
        --making;
        return true;
    }

    // A helper leaves as soon as every band is taken, and finish() waits only for bands being made: on
    // a busy machine a helper asleep may take a while to be run again, and nothing needs it to.
    static void help(const std::shared_ptr<State>& s)
    {
        std::unique_lock<std::mutex> lock(s->mutex);
        if (s->closed)
            return;
        while (!s->closed && s->claimed < s->bands)
            if (!s->makeOne(lock))
                s->changed.wait(lock);
        if (s->making == 0)
            s->changed.notify_all();
    }
};

void BandPipeline::startHelpers(const std::shared_ptr<State>& state, int helpers, bool forced)
{
    // Helpers read the file too: on a pool of storage threads, which exit never waits for.
    workers::StoragePool& pool = workers::StoragePool::helpers();
    const auto task = [state] { State::help(state); };
    if (!forced) {
        pool.tryStart(helpers, task);
        return;
    }
    // A forced count queues what the pool cannot run now; those start late and find nothing to do.
    for (int i = 0; i < helpers; ++i)
        pool.start(task);
}

BandPipeline::BandPipeline(int bands, int ready, int threads, bool forced, Work work)
    : state_(std::make_shared<State>())
{
    state_->bands = bands;
    state_->ready = std::min(ready, bands);
    state_->work = std::move(work);
    startHelpers(state_, threads - 1, forced);
}

BandPipeline::~BandPipeline()
{
    finish();
}

void BandPipeline::publish(int ready)
{
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    const int added = std::min(ready, s.bands) - s.ready;
    if (added <= 0)
        return;
    s.ready += added;
    // One helper for each new band: waking them all would have them queue for the lock.
    for (int i = 0; i < added; ++i)
        s.changed.notify_one();
}

void BandPipeline::finish()
{
    if (finished_)
        return;
    finished_ = true;
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (s.makeOne(lock)) { }
    s.closed = true;
    s.changed.notify_all();
    // Helpers may still be making bands they took.
    s.changed.wait(lock, [&] { return s.making == 0; });
    // What the work holds of the caller's goes now, on the caller's thread, not with the last helper.
    s.work = nullptr;
}

int threadsFor(int requested, long long pixels, long long minimumPixels, int bands)
{
    const int wanted = requested > 0 ? requested : pixels >= minimumPixels ? QThread::idealThreadCount() : 1;
    return std::max(1, std::min(wanted, bands));
}

} // namespace bmp
