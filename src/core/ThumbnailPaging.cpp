#include "core/ThumbnailPaging.h"

namespace paging {
namespace {

// Fills the slots from start; false when some slot is left empty.
bool fill(PagePaths& paths, int start, const QString& folder, const QStringList& names)
{
    bool full = true;
    for (int i = 0; i < PageSize; ++i) {
        const int n = start + i;
        if (n > names.size() - 1) {
            paths.at(i).clear();
            full = false;
        } else {
            paths.at(i) = folder + names.at(n);
        }
    }
    return full;
}

} // namespace

Page firstPage(const QString& folder, const QStringList& names)
{
    Page page;
    page.nextEnabled = names.size() > PageSize;
    page.previousEnabled = false;
    fill(page.paths, 0, folder, names);
    return page;
}

Page turnedPage(qint16 start, bool forward, const QString& folder, const QStringList& names)
{
    Page page;
    // The list holds at most 32767 names, and 次 goes off before the start could pass it, so this
    // stays in 16 bits.
    page.start = qint16(forward ? start + PageSize : start - PageSize);
    page.nextEnabled = true;
    page.previousEnabled = true;
    if (page.start < 1) {
        page.start = 0;
        page.previousEnabled = false;
    }
    if (!fill(page.paths, page.start, folder, names))
        page.nextEnabled = false;
    return page;
}

} // namespace paging
