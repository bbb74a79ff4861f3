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

    // What refresh does, in two halves, so that the reading can be done off the GUI thread: the names
    // of the folder's files as they are now (none when it is not a usable folder), and those of them
    // that are listed, in order. listedBitmaps: as the thumbnail window lists them.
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
