#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace thumbs {

// The thumbnail window's list of the files of one folder that match a pattern. It is never
// shown; it only keeps the names, in the order a user expects (case ignored, numbers by value:
// "2.bmp" before "10.bmp"), as they were when last read.
class ThumbnailFileList
{
public:
    void setPath(const QString& folder) { path_ = folder; }
    const QString& path() const { return path_; }
    // A wildcard pattern such as "*.bmp", matched without regard to case.
    void setPattern(const QString& pattern) { pattern_ = pattern; }
    const QString& pattern() const { return pattern_; }

    // The names of folder matching pattern, as the list keeps them. A folder that does not exist, or
    // a path that is not a folder's, gives none. It waits on the storage: for a worker thread.
    static QStringList read(const QString& folder, const QString& pattern);
    // What read() gave for the list's path and pattern.
    void setNames(QStringList names) { names_ = std::move(names); }

    const QStringList& names() const { return names_; }

    // A page index is a 16-bit number: files past what it can reach are not listed.
    static constexpr int MaxCount = 32767;

    // What read() does, in two halves: the names of the folder's files as they are now (none when it is
    // not a usable folder), which waits on the storage, and those of them that are listed, in order,
    // which does not. listedBitmaps: as the thumbnail window lists them.
    static QStringList readNames(const QString& folder);
    static QStringList listed(const QStringList& names, const QString& pattern);
    static QStringList listedBitmaps(const QStringList& names);
    static QString bitmapPattern() { return QStringLiteral("*.bmp"); }

private:
    QString path_;
    QString pattern_;
    QStringList names_;
};

} // namespace thumbs
