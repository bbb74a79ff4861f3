#include "core/UnjoinedPool.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>

namespace workers {

namespace {

// Made on first use and never deleted: a pool's destructor waits for its threads.
QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool; // NOLINT(cppcoreguidelines-owning-memory): outlives every thread
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace

QThreadPool& UnjoinedPool::decodes()
{
    static QThreadPool* const pool = makePool(std::max(1, QThread::idealThreadCount()));
    return *pool;
}

QThreadPool& UnjoinedPool::looks()
{
    // A look that hangs holds its thread for good; enough are kept for a few pages of such files.
    static QThreadPool* const pool = makePool(32);
    return *pool;
}

} // namespace workers
