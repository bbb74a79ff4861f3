#include "windows/thumbs/ThumbnailFileList.h"

#include "core/FileOrdering.h"
#include "core/PictureLoader.h"

namespace thumbs {

QStringList ThumbnailFileList::read(const QString& folder, const QString& pattern)
{
    return listed(readNames(folder), pattern);
}

QStringList ThumbnailFileList::readNames(const QString& folder)
{
    return pictures::folderFileNames(folder);
}

QStringList ThumbnailFileList::listed(const QStringList& names, const QString& pattern)
{
    // The same names, in the same order, as the chooser lists for the folder.
    QStringList matched = filenames::matching(names, pattern);
    filenames::sortForUser(matched);
    if (matched.size() > MaxCount)
        matched.resize(MaxCount);
    return matched;
}

QStringList ThumbnailFileList::listedBitmaps(const QStringList& names)
{
    return listed(names, bitmapPattern());
}

} // namespace thumbs
