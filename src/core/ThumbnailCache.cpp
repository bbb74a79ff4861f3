/*
 * Keeps loads in a list ordered by last use, with a hash from path and bound to the list position.
 * find moves a hit to the front, insert adds there, and trim drops from the back until the cost
 * fits the budget. List, index and cost_ must change together.
 */
#include "core/ThumbnailCache.h"

namespace thumbs {

namespace {
// What a failed load costs to keep: its reason, and its place in the lists.
constexpr qint64 FailureCost = 256;
} // namespace

std::optional<pictures::PictureLoad> ThumbnailCache::find(
    const QString& path, const QSize& bound, const FileIdentity& identity)
{
    const auto found = index_.constFind(Key { path, bound });
    if (found == index_.constEnd() || !identity.known() || found.value()->identity != identity)
        return std::nullopt;
    // Splicing moves the node without copying it, so the iterator held in index_ stays valid.
    entries_.splice(entries_.begin(), entries_, found.value());
    return entries_.front().load;
}

bool ThumbnailCache::holds(const QString& path, const QSize& bound) const
{
    return index_.contains(Key { path, bound });
}

void ThumbnailCache::insert(
    const QString& path, const QSize& bound, const FileIdentity& identity, const pictures::PictureLoad& load)
{
    Key key { path, bound };
    const auto found = index_.constFind(key);
    if (found != index_.cend()) {
        cost_ -= found.value()->cost;
        entries_.erase(found.value());
        index_.erase(found);
    }
    // The old entry is already gone by now, so an unknown identity also removes what was kept.
    if (!identity.known())
        return;
    const qint64 cost = load.picture.isNull() ? FailureCost : load.picture.sizeInBytes();
    entries_.push_front(Entry { key, identity, load, cost });
    index_.insert(key, entries_.begin());
    cost_ += cost;
    trim();
}

void ThumbnailCache::setBudget(qint64 budgetBytes)
{
    budget_ = budgetBytes;
    trim();
}

void ThumbnailCache::trim()
{
    // A load costing more than the whole budget empties the cache, itself included.
    while (cost_ > budget_ && !entries_.empty()) {
        const Entry& last = entries_.back();
        cost_ -= last.cost;
        index_.remove(last.key);
        entries_.pop_back();
    }
}

} // namespace thumbs
