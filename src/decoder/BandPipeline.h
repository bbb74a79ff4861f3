#pragma once

#include <functional>
#include <memory>

namespace bmp {

// Bands of a picture's rows, made by the calling thread and by helper threads from the storage pool of
// helpers (workers::StoragePool::helpers(), which exit never waits for).
// Bands are ready from the start, or become ready in order as the calling thread finds where they begin
// (in a run-length stream).
//
// Helpers are only borrowed when a pool thread is free at once (unless the count is forced), and the
// calling thread makes whatever no helper took: a decode that itself runs on a pool thread, as a
// thumbnail does, never waits for another and never oversubscribes the pool.
class BandPipeline
{
public:
    // work(band): makes one band, on the calling thread or a helper.
    using Work = std::function<void(int band)>;

    // threads counts the calling thread; ready is how many bands can be made now.
    BandPipeline(int bands, int ready, int threads, bool forced, Work work);
    ~BandPipeline();
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;

    // Bands [0, ready) can be made.
    void publish(int ready);
    // Makes every band published and returns once all are done.
    void finish();

private:
    struct State;
    static void startHelpers(const std::shared_ptr<State>& state, int helpers, bool forced);
    std::shared_ptr<State> state_;
    bool finished_ = false;
};

// Threads a decode uses: `requested` when above 0, else one per core for work of at least minimumPixels.
// Never more than there are bands.
int threadsFor(int requested, long long pixels, long long minimumPixels, int bands);

} // namespace bmp
