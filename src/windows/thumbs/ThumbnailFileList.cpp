#include "windows/thumbs/ThumbnailFileList.h"

#include "core/FileOrdering.h"
#include "platform/Files.h"

#include <utility>

namespace thumbs {

void ThumbnailFileList::refresh()
{
    names_.clear();
    // A relative path (the folder rule's "ERROR") would name a folder under wherever the program
    // happens to run.
    if (!platform::isUsableFolder(path_))
        return;
    // The same names, in the same order, as the chooser lists for the folder.
    QStringList names = filenames::matching(platform::fileNames(path_), pattern_);
    filenames::sortForUser(names);
    if (names.size() > MaxCount)
        names.resize(MaxCount);
    names_ = std::move(names);
}

QStringList ThumbnailFileList::bitmapsIn(const QString& folder)
{
    ThumbnailFileList files;
    files.setPath(folder);
    files.setPattern(QStringLiteral("*.bmp"));
    files.refresh();
    return files.names();
}

} // namespace thumbs
