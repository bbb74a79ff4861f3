#pragma once

#include "core/ThumbnailPaging.h"

// Where the arrow keys take the focus among the thumbnails of a page: the cells form two rows of
// five, and only a cell that holds a file can have the focus.
namespace thumbs {

inline constexpr int Columns = 5;

enum class Arrow { Left, Right, Up, Down };

// The cell the focus moves to from slot. Left and Right go on through the row above or below;
// Down from the first row goes to the last filled cell of the second when the one below is empty.
// slot itself when there is no filled cell that way.
int movedFocus(const paging::PagePaths& paths, int slot, Arrow arrow);

} // namespace thumbs
