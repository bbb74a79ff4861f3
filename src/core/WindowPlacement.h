#pragma once

#include <QRectF>
#include <QSizeF>

// Where a secondary window first opens, so that it hides nothing the user needs of its owner. All
// rectangles are outer ones (frames included) in one unit, on one screen.
namespace placement {

// A window of outer size `size` next to `owner` within `screen` (its area free of panels): to the
// right of the owner where there is room, else to its left, else below it, else above it; where
// none has room, the place on the screen that covers least of the owner and none of `kept` (the
// owner's caption and menu bar), or, when every place covers some of `kept`, the least of it. A
// window larger than the screen keeps its top-left corner on it.
QRectF besideOwner(const QRectF& screen, const QRectF& owner, const QRectF& kept, const QSizeF& size);

} // namespace placement
