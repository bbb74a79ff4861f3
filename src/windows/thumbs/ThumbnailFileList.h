#pragma once

#include <QString>
#include <QStringList>

namespace thumbs {

// The thumbnail window's list of the files of one folder that match a pattern. It is never
// shown; it only keeps the names, in the order a user expects (case ignored, numbers by value:
// "2.bmp" before "10.bmp"), as they were at the last refresh.
class ThumbnailFileList
{
public:
    void setPath(const QString& folder) { path_ = folder; }
    const QString& path() const { return path_; }
    // A wildcard pattern such as "*.bmp", matched without regard to case.
    void setPattern(const QString& pattern) { pattern_ = pattern; }

    // Reads the folder again. A folder that does not exist, or a path that is not a folder's,
    // gives an empty list.
    void refresh();

    const QStringList& names() const { return names_; }

    // A page index is a 16-bit number: files past what it can reach are not listed.
    static constexpr int MaxCount = 32767;

    // The bitmaps of folder as the thumbnail window lists them, read now.
    static QStringList bitmapsIn(const QString& folder);

private:
    QString path_;
    QString pattern_;
    QStringList names_;
};

} // namespace thumbs
