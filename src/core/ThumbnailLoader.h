#pragma once

#include "base/CancelToken.h"
#include "core/PictureLoader.h"
#include "core/ThumbnailCache.h"
#include "core/ThumbnailPaging.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

template <typename T> class QFutureWatcher;
class QTimer;

namespace thumbs {

// The largest size, in device pixels, that a thumbnail cell can take on any of the current
// screens: a picture reduced to it looks, stretched into any cell, as the full picture would.
QSize thumbnailBound(float buttonHeight);

// The thumbnail window's pictures, reduced to a bound and decoded on a pool the program never waits
// for at exit, one per core at most, the page asked for before anything read ahead. What was decoded
// is kept for a few pages, for the version of its file it was read from; whether a file is still that
// version is looked up on another pool, never on the caller's thread.
//
// A decode in progress holds nothing of the loader or its owner: when the loader goes, it is cancelled
// and its result is never delivered.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // Makes paths, at bound, the page wanted. What is kept for files that are as they were when it was
    // read comes back at once when their looks come back within a moment, as they do on a working
    // disk; each of the others is reported by loaded(), once its look finds it unchanged or once it is
    // decoded. Work waiting for anything else is dropped, and decodes running for anything else stop
    // between rows: a stopped decode is neither kept nor reported.
    using PageLoads = std::array<std::optional<pictures::PictureLoad>, paging::PageSize>;
    PageLoads request(const paging::PagePaths& paths, const QSize& bound);

    // Decodes paths at bound into the cache once nothing asked for waits, unless some version of
    // them is kept already (request() checks it is still current).
    void readAhead(const QStringList& paths, const QSize& bound);

    // Nothing decoding, nothing being looked at and nothing waiting.
    bool idle() const
    {
        return running_.isEmpty() && looks_.isEmpty() && requested_.empty() && ahead_.empty();
    }

signals:
    // path, one of the page asked for last, has been decoded, or found unchanged since it was.
    void loaded(const QString& path, const pictures::PictureLoad& load);
    // The loader has become idle(), or stayed so after a read-ahead that needed nothing.
    void becameIdle();

private:
    using Job = ThumbnailKey;
    using Read = pictures::PictureLoad;
    struct Running
    {
        QFutureWatcher<Read>* watcher = nullptr;
        workers::CancelToken cancel;
        std::chrono::steady_clock::time_point began;
    };
    struct LookBatch;

    void startWaiting();
    void start(const Job& job);
    void onFinished(const Job& job, QFutureWatcher<Read>* watcher);
    void startLook(const Job& job, const std::shared_ptr<LookBatch>& batch);
    // What a look found: the kept load, when the file is as it was and is still wanted; a file that
    // changed is decoded again.
    std::optional<Read> settleLook(const Job& job, const FileIdentity& identity);
    bool isWanted(const Job& job) const { return job.bound == wantedBound_ && wanted_.contains(job.path); }
    void reportIfIdle();
    // Decodes running that are not stuck in a read (a hung file holds its decode for good).
    int decoding() const;

    ThumbnailCache cache_;
    std::deque<Job> requested_;
    std::deque<Job> ahead_;
    QHash<Job, Running> running_;
    QHash<Job, QFutureWatcher<FileIdentity>*> looks_;
    // The paths of the page asked for last that are still to be reported, and its bound.
    QSet<QString> wanted_;
    QSize wantedBound_;
    int maxRunning_;
    QTimer* recheck_ = nullptr; // while work waits behind decodes that may be stuck
};

} // namespace thumbs
