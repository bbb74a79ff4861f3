#include "core/ThumbnailLoader.h"

#include "core/ThumbnailLayout.h"
#include "platform/Twips.h"

#include <QFutureWatcher>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

namespace thumbs {

namespace {

// One decode per core, up to a page's worth. A reduced decode streams the rows it samples, so each in
// flight holds little more than its read buffer: a page's ten stay well below one full picture.
constexpr int MostDecodesAtOnce = paging::PageSize;
// The page shown and the two either side of it.
constexpr int PagesKept = 3;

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

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent)
    , cache_(0)
    , maxRunning_(std::clamp(QThread::idealThreadCount(), 1, MostDecodesAtOnce))
{
}

ThumbnailLoader::~ThumbnailLoader() = default;

ThumbnailLoader::Read ThumbnailLoader::read(const Job& job)
{
    return pictures::loadPicture({ job.path, job.bound });
}

ThumbnailLoader::PageLoads ThumbnailLoader::request(const paging::PagePaths& paths, const QSize& bound)
{
    requested_.clear();
    ahead_.clear();
    wanted_.clear();
    wantedBound_ = bound;
    cache_.setBudget(budgetFor(bound));

    PageLoads now;
    for (int i = 0; i < paging::PageSize; ++i) {
        const QString& path = paths.at(i);
        if (path.isEmpty())
            continue;
        // Only a file something is kept for is looked at here, on the caller's thread.
        if (cache_.holds(path, bound)) {
            now.at(i) = cache_.find(path, bound, fileIdentity(path));
            if (now.at(i))
                continue;
        }
        wanted_.insert(path);
        const Job job { path, bound };
        if (!running_.contains(job))
            requested_.push_back(job);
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

void ThumbnailLoader::startWaiting()
{
    while (running_.size() < maxRunning_ && !(requested_.empty() && ahead_.empty())) {
        const bool asked = !requested_.empty();
        std::deque<Job>& queue = asked ? requested_ : ahead_;
        const Job job = queue.front();
        queue.pop_front();
        if (running_.contains(job) || (!asked && cache_.holds(job.path, job.bound)))
            continue;
        start(job);
    }
}

void ThumbnailLoader::start(const Job& job)
{
    auto* watcher = new QFutureWatcher<Read>(this);
    running_.insert(job, watcher);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] { onFinished(job, watcher); });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &ThumbnailLoader::read, job));
}

void ThumbnailLoader::onFinished(const Job& job, QFutureWatcher<Read>* watcher)
{
    running_.remove(job);
    watcher->deleteLater();
    const Read result = watcher->result();
    cache_.insert(job.path, job.bound, result.identity, result);
    // Start the next before reporting: what the report leads to may ask for more.
    startWaiting();
    if (job.bound == wantedBound_ && wanted_.remove(job.path))
        emit loaded(job.path, result);
    reportIfIdle();
}

void ThumbnailLoader::reportIfIdle()
{
    if (idle())
        emit becameIdle();
}

} // namespace thumbs
