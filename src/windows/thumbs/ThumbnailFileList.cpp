#include "windows/thumbs/ThumbnailFileList.h"

#include "core/FileOrdering.h"
#include "platform/Files.h"

#include <utility>

namespace thumbs {

void ThumbnailFileList::refresh()
{
    names_ = listed(readNames(path_), pattern_);
}

QStringList ThumbnailFileList::readNames(const QString& folder)
{
    // A relative path (the folder rule's "ERROR") would name a folder under wherever the program
    // happens to run.
    if (!platform::isUsableFolder(folder))
        return {};
    return platform::fileNames(folder);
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
