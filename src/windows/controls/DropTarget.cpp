/*
 * Answers a surface's drag and drop events, leaving the decoding of their data to
 * platform::droppedData().
 */
#include "windows/controls/DropTarget.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace droptarget {

void acceptFileDrag(QDragMoveEvent* event)
{
    if (event->mimeData() && platform::droppedData(*event->mimeData()).isFileList) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

platform::DroppedData takeDrop(QDropEvent* event)
{
    // Accepted whatever it carries; without MIME data the caller gets a default-constructed
    // result.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return event->mimeData() ? platform::droppedData(*event->mimeData()) : platform::DroppedData {};
}

} // namespace droptarget
