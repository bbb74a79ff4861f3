#include "windows/thumbs/ThumbnailFileList.h"

#include "core/FileOrdering.h"
#include "platform/Files.h"

namespace thumbs {

QStringList ThumbnailFileList::read(const QString& folder, const QString& pattern)
{
    // A relative path (the folder rule's "ERROR") would name a folder under wherever the program
    // happens to run.
    if (!platform::isUsableFolder(folder))
        return {};
    // The same names, in the same order, as the chooser lists for the folder.
    QStringList names = filenames::matching(platform::fileNames(folder), pattern);
    filenames::sortForUser(names);
    if (names.size() > MaxCount)
        names.resize(MaxCount);
    return names;
}

} // namespace thumbs
