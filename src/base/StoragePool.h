#pragma once

#include "base/CancelToken.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>

namespace workers {

// Threads for work that can block on storage (opening, reading, stat, listing a folder). Two things
// set them apart from Qt's pools:
// - Nothing joins them: the program never waits at exit for a worker stuck in a read that never
//   returns (a dead network share), as it would for Qt's global pool or a pool destroyed at exit. A
//   task still running then is ended with the process, so it must hold nothing to be written back.
// - A stuck thread does not starve the rest: while tasks wait, a thread busy with one task longer than
//   stuckAfter() no longer counts, and another is started in its place, up to a bound; the extra
//   threads end once idle.
// Tasks start in the order given.
class StoragePool
{
public:
    // Decodes and other long reads of a file: the thumbnails' decodes.
    static StoragePool& decodes();
    // Quick looks at files and folders (a file's identity, a folder's names): kept apart from the
    // decodes so that they never queue behind one.
    static StoragePool& looks();
    // The windows' own loads of a picture (a drop, a click, the scroll view, the command line's file):
    // they do not queue behind a page of thumbnails.
    static StoragePool& loads();
    // The decoder's helpers, which read and convert bands of one large picture beside its decode.
    static StoragePool& helpers();

    // How long a task runs before its thread is taken to be stuck.
    static constexpr std::chrono::milliseconds stuckAfter() { return std::chrono::milliseconds(300); }

    // Runs task once a thread is free, after the tasks given before it.
    void start(std::function<void()> task);
    // Runs task only if a thread is free now (none waits); false otherwise, and task is dropped.
    bool tryStart(const std::function<void()>& task);
    // Runs up to `copies` of task, as many as threads are free now, under one hold of the pool's lock;
    // how many.
    int tryStart(int copies, const std::function<void()>& task);
    // Waits up to timeout for every task given to end: false when some thread is still inside one.
    bool waitForDone(std::chrono::milliseconds timeout);

    // As many tasks run at once as threads, stuck ones not counted, on no more than mostThreads.
    void setThreads(int threads, int mostThreads);
    int threads() const;
    int mostThreads() const;
    // Some task runs or waits.
    bool busy() const;
    // Threads alive now, the stuck ones included (for tests and benchmarks).
    int threadsAlive() const;

    StoragePool(const StoragePool&) = delete;
    StoragePool& operator=(const StoragePool&) = delete;

private:
    struct Shared;
    // Made once and never destroyed: its threads may outlive every static.
    StoragePool(int threads, int mostThreads);

    Shared* shared_;
};

// Cancels token once future is cancelled, as told on the application's event loop; from another
// thread, or without an application, never. The watcher goes once the future is done, or with the
// application.
inline void cancelWithFuture(const CancelToken& token, const QFuture<void>& future)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    auto* watcher = new QFutureWatcher<void>(application); // NOLINT(cppcoreguidelines-owning-memory)
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [token] { token.cancel(); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
}

// work(promise, cancel) on pool, its result added to the promise and reported through the future
// returned. cancel, which work looks at between its steps, is cancelled by asked, by the end of the
// program (programEnd()), or by cancel() on the future; a result added to a cancelled future is
// dropped.
template <typename T, typename Work> QFuture<T> run(StoragePool& pool, const CancelToken& asked, Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    const CancelToken cancel = programEnd().within(asked);
    cancelWithFuture(cancel, QFuture<void>(future));
    pool.start([promise, cancel, work = std::move(work)]() mutable {
        work(*promise, cancel);
        promise->finish();
    });
    return future;
}

} // namespace workers
