/*
 * Turns an arrow key into a signed step through the page's slots and returns the first acceptable
 * filled slot, or the starting slot when there is none.
 */
#include "core/ThumbnailFocus.h"

namespace thumbs {
namespace {

bool filled(const paging::PagePaths& paths, int slot)
{
    return slot >= 0 && slot < paging::PageSize && !paths.at(slot).isEmpty();
}

} // namespace

int movedFocus(const paging::PagePaths& paths, int slot, Arrow arrow)
{
    int step = 0;
    switch (arrow) {
    case Arrow::Left:
        step = -1;
        break;
    case Arrow::Right:
        step = 1;
        break;
    case Arrow::Up:
        step = -Columns;
        break;
    case Arrow::Down:
        step = Columns;
        break;
    }
    if (arrow == Arrow::Left || arrow == Arrow::Right) {
        // Slots are numbered straight through both rows, so Right from 4 tries 5, then 6 if that
        // is empty.
        for (int to = slot + step; to >= 0 && to < paging::PageSize; to += step) {
            if (filled(paths, to))
                return to;
        }
        return slot;
    }
    const int to = slot + step;
    // Down from 7 gives 12 and ends here, so the search below starts only from the first row.
    if (to < 0 || to >= paging::PageSize)
        return slot;
    if (filled(paths, to))
        return to;
    if (arrow == Arrow::Down) {
        // Stopping at Columns keeps Down from landing in the first row.
        for (int last = paging::PageSize - 1; last >= Columns; --last) {
            if (filled(paths, last))
                return last;
        }
    }
    return slot;
}

} // namespace thumbs
