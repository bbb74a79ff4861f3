#pragma once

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
#include <deque>
#include <optional>

template <typename T> class QFutureWatcher;

namespace thumbs {

// The largest size, in device pixels, that a thumbnail cell can take on any of the current
// screens: a picture reduced to it looks, stretched into any cell, as the full picture would.
QSize thumbnailBound(float buttonHeight);

// The thumbnail window's pictures, reduced to a bound and decoded on Qt's global pool, one per core
// at most, the page asked for before anything read ahead. What was decoded is kept for a few pages,
// for the version of its file it was read from.
//
// A decode in progress holds nothing of the loader or its owner: when the loader goes, its result is
// simply never delivered.
class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // Makes paths, at bound, the page wanted. What is kept for the files as they are now comes back at
    // once; each of the others is reported by loaded() when it is decoded. Work waiting for anything
    // else is dropped; a decode already running finishes into the cache but is not reported.
    using PageLoads = std::array<std::optional<pictures::PictureLoad>, paging::PageSize>;
    PageLoads request(const paging::PagePaths& paths, const QSize& bound);

    // Decodes paths at bound into the cache once nothing asked for waits, unless some version of
    // them is kept already (request() checks it is still current).
    void readAhead(const QStringList& paths, const QSize& bound);

    // Nothing decoding and nothing waiting.
    bool idle() const { return running_.isEmpty() && requested_.empty() && ahead_.empty(); }

signals:
    // path, one of the page asked for last, has been decoded.
    void loaded(const QString& path, const pictures::PictureLoad& load);
    // The loader has become idle(), or stayed so after a read-ahead that needed nothing.
    void becameIdle();

private:
    using Job = ThumbnailKey;
    using Read = pictures::PictureLoad;
    static Read read(const Job& job);

    void startWaiting();
    void start(const Job& job);
    void onFinished(const Job& job, QFutureWatcher<Read>* watcher);
    void reportIfIdle();

    ThumbnailCache cache_;
    std::deque<Job> requested_;
    std::deque<Job> ahead_;
    QHash<Job, QFutureWatcher<Read>*> running_;
    // The paths of the page asked for last that are still to be reported, and its bound.
    QSet<QString> wanted_;
    QSize wantedBound_;
    int maxRunning_;
};

} // namespace thumbs
