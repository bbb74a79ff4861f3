#include "core/ThumbnailLoader.h"

#include "base/StoragePool.h"
#include "core/ThumbnailLayout.h"
#include "platform/Twips.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace thumbs {

namespace {

// One decode per core, up to a page's worth. A reduced decode streams the rows it samples, so each in
// flight holds little more than its read buffer: a page's ten stay well below one full picture.
constexpr int MostDecodesAtOnce = paging::PageSize;
// Decodes left stuck in reads that never return, beyond which no more are started.
constexpr int MostStuck = 64;
// The page shown and the two either side of it.
constexpr int PagesKept = 3;
// How long a request waits for its looks at the files it keeps pictures for. A working disk answers
// well within it, so such a page shows whole at once, as if they had been looked at in place; a slow
// one leaves its cells to fill as the answers come, the window never held up longer than this.
constexpr std::chrono::milliseconds LookWait(40);

qint64 budgetFor(const QSize& bound)
{
    return qint64(PagesKept) * paging::PageSize * bound.width() * bound.height() * 4;
}

} // namespace

QSize thumbnailBound(float buttonHeight)
{
    QSize largest(1, 1);
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QSizeF twips = platform::twipsFromPixels(QSizeF(screen->size()));
        const Layout layout = thumbnailLayout(float(twips.width()), float(twips.height()), buttonHeight);
        const qreal ratio = screen->devicePixelRatio();
        // One pixel more than the cell's exact size: a cell's edges are rounded to whole pixels.
        const QSize cell(int(std::ceil(platform::pixelsFromTwips(layout.cellWidth) * ratio)) + 1,
            int(std::ceil(platform::pixelsFromTwips(layout.cellHeight) * ratio)) + 1);
        largest = largest.expandedTo(cell);
    }
    return largest;
}

// The looks one request started, which it waits a moment for.
struct ThumbnailLoader::LookBatch
{
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, FileIdentity> found;
};

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent)
    , cache_(0)
    , maxRunning_(std::clamp(QThread::idealThreadCount(), 1, MostDecodesAtOnce))
    , recheck_(new QTimer(this))
{
    recheck_->setSingleShot(true);
    recheck_->setInterval(workers::StoragePool::stuckAfter());
    connect(recheck_, &QTimer::timeout, this, &ThumbnailLoader::startWaiting);
}

ThumbnailLoader::~ThumbnailLoader()
{
    for (const Running& running : std::as_const(running_))
        running.cancel.cancel();
}

ThumbnailLoader::PageLoads ThumbnailLoader::request(const paging::PagePaths& paths, const QSize& bound)
{
    requested_.clear();
    ahead_.clear();
    wanted_.clear();
    wantedBound_ = bound;
    cache_.setBudget(budgetFor(bound));
    for (const QString& path : paths) {
        if (!path.isEmpty())
            wanted_.insert(path);
    }
    // What no longer shows stops where it is.
    for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
        if (!isWanted(it.key()))
            it.value().cancel.cancel();
    }

    const auto batch = std::make_shared<LookBatch>();
    qsizetype looking = 0;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const Job job { path, bound };
        if (path.isEmpty() || seen.contains(path) || running_.contains(job) || looks_.contains(job))
            continue;
        seen.insert(path);
        if (cache_.holds(path, bound)) {
            startLook(job, batch);
            ++looking;
        } else {
            requested_.push_back(job);
        }
    }
    startWaiting();

    QHash<QString, FileIdentity> found;
    {
        std::unique_lock<std::mutex> lock(batch->mutex);
        batch->changed.wait_for(lock, LookWait, [&] { return batch->found.size() == looking; });
        found = batch->found;
    }
    PageLoads now;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const std::optional<Read> kept = settleLook({ it.key(), bound }, it.value());
        for (int i = 0; kept && i < paging::PageSize; ++i) {
            if (paths.at(i) == it.key())
                now.at(i) = kept;
        }
    }
    startWaiting();
    return now;
}

void ThumbnailLoader::readAhead(const QStringList& paths, const QSize& bound)
{
    for (const QString& path : paths) {
        const Job job { path, bound };
        if (!path.isEmpty() && !cache_.holds(path, bound) && !running_.contains(job)
            && std::find(ahead_.begin(), ahead_.end(), job) == ahead_.end())
            ahead_.push_back(job);
    }
    startWaiting();
    reportIfIdle();
}

int ThumbnailLoader::decoding() const
{
    const auto stuck = std::chrono::steady_clock::now() - workers::StoragePool::stuckAfter();
    return int(
        std::count_if(running_.cbegin(), running_.cend(), [&](const Running& r) { return r.began > stuck; }));
}

void ThumbnailLoader::startWaiting()
{
    // A decode stuck in a read that does not return no longer counts: the files after it go on, up to
    // a bound, as the pool starts threads beside the stuck ones.
    while (decoding() < maxRunning_ && running_.size() < maxRunning_ + MostStuck
        && !(requested_.empty() && ahead_.empty())) {
        const bool asked = !requested_.empty();
        std::deque<Job>& queue = asked ? requested_ : ahead_;
        const Job job = queue.front();
        queue.pop_front();
        if (running_.contains(job) || (!asked && cache_.holds(job.path, job.bound)))
            continue;
        start(job);
    }
    if (!(requested_.empty() && ahead_.empty()) && !recheck_->isActive())
        recheck_->start();
}

void ThumbnailLoader::start(const Job& job)
{
    auto* watcher = new QFutureWatcher<Read>(this);
    const workers::CancelToken cancel;
    running_.insert(job, { watcher, cancel, std::chrono::steady_clock::now() });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] { onFinished(job, watcher); });
    watcher->setFuture(workers::run<Read>(workers::StoragePool::decodes(), cancel,
        [job](QPromise<Read>& promise, const workers::CancelToken& stop) {
            pictures::PictureRequest request(job.path, job.bound);
            request.cancel = stop;
            promise.addResult(pictures::loadPicture(request));
        }));
}

void ThumbnailLoader::onFinished(const Job& job, QFutureWatcher<Read>* watcher)
{
    running_.remove(job);
    watcher->deleteLater();
    const Read result = watcher->result();
    if (result.cancelled) {
        // Stopped for a page turned away from, and asked for again since: it starts over.
        if (isWanted(job))
            requested_.push_front(job);
        startWaiting();
        reportIfIdle();
        return;
    }
    cache_.insert(job.path, job.bound, result.identity, result);
    // Start the next before reporting: what the report leads to may ask for more.
    startWaiting();
    if (isWanted(job)) {
        wanted_.remove(job.path);
        emit loaded(job.path, result);
    }
    reportIfIdle();
}

void ThumbnailLoader::startLook(const Job& job, const std::shared_ptr<LookBatch>& batch)
{
    auto* watcher = new QFutureWatcher<FileIdentity>(this);
    looks_.insert(job, watcher);
    // Found after the request stopped waiting: reported as a decode would be.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] {
        const std::optional<Read> kept = settleLook(job, watcher->result());
        startWaiting();
        if (kept)
            emit loaded(job.path, *kept);
        reportIfIdle();
    });
    watcher->setFuture(workers::run<FileIdentity>(workers::StoragePool::looks(), workers::CancelToken::none(),
        [batch, path = job.path](QPromise<FileIdentity>& promise, const workers::CancelToken&) {
            const FileIdentity identity = fileIdentity(path);
            {
                const std::lock_guard<std::mutex> lock(batch->mutex);
                batch->found.insert(path, identity);
            }
            batch->changed.notify_all();
            promise.addResult(identity);
        }));
}

std::optional<ThumbnailLoader::Read> ThumbnailLoader::settleLook(const Job& job, const FileIdentity& identity)
{
    if (QFutureWatcher<FileIdentity>* watcher = looks_.take(job)) {
        watcher->disconnect(this);
        watcher->deleteLater();
    }
    if (!isWanted(job))
        return std::nullopt;
    if (std::optional<Read> kept = cache_.find(job.path, job.bound, identity)) {
        wanted_.remove(job.path);
        return kept;
    }
    if (!running_.contains(job))
        requested_.push_back(job);
    return std::nullopt;
}

void ThumbnailLoader::reportIfIdle()
{
    if (idle())
        emit becameIdle();
}

} // namespace thumbs
