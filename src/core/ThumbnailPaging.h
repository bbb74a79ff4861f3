#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Which files of a folder's list the thumbnail window shows, a page at a time.
namespace paging {

inline constexpr int PageSize = 10;
using PagePaths = std::array<QString, PageSize>;

struct Page
{
    // Index in the list of the file in slot 0; steps of PageSize, never below 0.
    qint16 start = 0;
    // Full path in each slot, empty for a slot with no file.
    PagePaths paths;
    bool nextEnabled = false;
    bool previousEnabled = false;
};

// The page a newly loaded window shows: the first, with 次 on only when more files follow.
// names are the list's names in its order; a path is folder followed by a name.
Page firstPage(const QString& folder, const QStringList& names);

// The page a click on 次 (forward) or 前 shows from the page at start. 次 stays on after the last
// full page, which leads to an empty one; it goes off once a page has an empty slot.
Page turnedPage(qint16 start, bool forward, const QString& folder, const QStringList& names);

} // namespace paging
