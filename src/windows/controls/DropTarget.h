#pragma once

#include "platform/Platform.h"

class QDragMoveEvent;
class QDropEvent;

// Drops on a surface are always taken as a copy: the source must never delete the user's file
// because we accepted it as a move.
namespace droptarget {

// Accepts a drag that carries a file list; anything else is refused so it cannot be dropped.
void acceptFileDrag(QDragMoveEvent* event);
platform::DroppedData takeDrop(QDropEvent* event);

} // namespace droptarget
