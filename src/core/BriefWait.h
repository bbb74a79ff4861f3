#pragma once

#include "base/StoragePool.h"

#include <QFutureWatcher>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace workers {

// Runs work on pool and waits up to `wait` for it. Done by then, as a look at a working disk is, its
// result is returned, as if the work had been done in place. Otherwise nothing is returned and later
// gets the result on context's thread once it comes, unless context is gone by then: the caller's
// thread is never held longer than `wait`, however long the work takes.
template <typename T>
std::optional<T> runWaitingBriefly(StoragePool& pool, std::function<T()> work, std::chrono::milliseconds wait,
    QObject* context, std::function<void(const T&)> later)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
    };
    const auto shared = std::make_shared<Shared>();
    QFuture<void> future = run<void>(
        pool, CancelToken::none(), [shared, work = std::move(work)](QPromise<void>&, const CancelToken&) {
            T result = work();
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->result = std::move(result);
            }
            shared->done.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->done.wait_for(lock, wait, [&] { return shared->result.has_value(); }))
            return std::move(shared->result);
    }
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, shared, later = std::move(later)] {
            watcher->deleteLater();
            // Set before the future finished.
            later(*shared->result);
        });
    watcher->setFuture(future);
    return std::nullopt;
}

} // namespace workers
