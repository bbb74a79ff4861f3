#pragma once

#include "core/PictureLoader.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <list>
#include <optional>

namespace thumbs {

using pictures::FileIdentity;
using pictures::fileIdentity;

// A thumbnail: a file's picture reduced to a bound.
struct ThumbnailKey
{
    QString path;
    QSize bound;
    friend bool operator==(const ThumbnailKey& a, const ThumbnailKey& b)
    {
        return a.path == b.path && a.bound == b.bound;
    }
    friend size_t qHash(const ThumbnailKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.path, key.bound.width(), key.bound.height());
    }
};

// Reduced pictures by file and bound, each for the version of its file it was read from; the least
// recently used go first once their pixels pass the budget. A failed load is kept too (at a nominal
// cost), so that a damaged file is not read again on every visit.
class ThumbnailCache
{
public:
    explicit ThumbnailCache(qint64 budgetBytes)
        : budget_(budgetBytes)
    {
    }

    // The load kept for path at bound when it was read from this version of the file.
    std::optional<pictures::PictureLoad> find(
        const QString& path, const QSize& bound, const FileIdentity& identity);
    // Whether some version of path at bound is kept, whichever it is.
    bool holds(const QString& path, const QSize& bound) const;
    // An unknown identity is not kept: nothing could tell later whether the file changed.
    void insert(const QString& path, const QSize& bound, const FileIdentity& identity,
        const pictures::PictureLoad& load);

    void setBudget(qint64 budgetBytes);
    qint64 costBytes() const { return cost_; }
    int count() const { return int(entries_.size()); }

private:
    using Key = ThumbnailKey;
    struct Entry
    {
        Key key;
        FileIdentity identity;
        pictures::PictureLoad load;
        qint64 cost = 0;
    };
    using Entries = std::list<Entry>; // most recently used first

    void trim();

    qint64 budget_;
    qint64 cost_ = 0;
    Entries entries_;
    QHash<Key, Entries::iterator> index_;
};

} // namespace thumbs
