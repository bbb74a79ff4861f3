#pragma once

#include "core/ThumbnailPaging.h"
#include <QRectF>
#include <QtGlobal>

#include <array>

// Where the thumbnail window puts its controls for a given inner size: two rows of five equal
// cells above the two page buttons, with 20-twip gutters all round. Everything is in twips.
namespace thumbs {

constexpr float ButtonWidth = 1095;
constexpr float ButtonHeight = 255;

struct Layout
{
    // Cell size. Kept within 0 and the largest size whose positions still fit in 16 bits, so that
    // a minimised window gives empty cells and a huge one stops growing them.
    qint16 cellWidth = 0;
    qint16 cellHeight = 0;
    // "次" and "前"; their size is never changed.
    QRectF nextPageButton;
    QRectF previousPageButton;
    std::array<QRectF, paging::PageSize> thumbnails;
};

// The cell sizes are computed in floating point and rounded to 16-bit integers, a half going to
// the even neighbour: (2370 - 255 - 80) / 2 = 1017.5 gives 1018.
Layout thumbnailLayout(float innerWidth, float innerHeight, float buttonHeight);

} // namespace thumbs
