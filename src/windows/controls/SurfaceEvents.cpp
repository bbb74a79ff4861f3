/*
 * Turns raw events on one widget into the signals clicked() and dropped(). The object is both
 * child and event filter of the widget, and its filter decides per event whether the widget still
 * sees it (false) or it ends here (true). Between events only pressed_ is carried, from a press to
 * its release.
 */
#include "windows/controls/SurfaceEvents.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

SurfaceEvents::SurfaceEvents(QWidget& surface)
    : QObject(&surface)
    , surface_(surface)
{
    surface.installEventFilter(this);
}

bool SurfaceEvents::eventFilter(QObject* watched, QEvent* event)
{
    // The release sent again below comes back through this filter; forwarding_ lets it reach the
    // surface without counting as a second click.
    if (watched != &surface_ || forwarding_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Pressing another button while the left one is held clears this, so the left release that
        // follows is no click.
        pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return false;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        const bool click = pressed_ && release->button() == Qt::LeftButton
            && surface_.rect().contains(release->position().toPoint());
        pressed_ = false;
        if (click) {
            // After the surface has seen the release, as a handler of its own would run: the click
            // may open a modal window.
            forwarding_ = true;
            QCoreApplication::sendEvent(&surface_, event);
            forwarding_ = false;
            emit clicked();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        // Only a surface that takes the focus sees keys: Space or Enter on it is a click.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, which must not disqualify it; Shift+Enter
        // still goes to the surface.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool activates
            = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!activates || modifiers != Qt::NoModifier || key->isAutoRepeat() || !surface_.isVisible())
            return false;
        emit clicked();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() && platform::droppedData(*drag->mimeData()).isFileList) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // The content is not checked again here, so receivers must test isFileList themselves.
        emit dropped(drop->mimeData() ? platform::droppedData(*drop->mimeData()) : platform::DroppedData {});
        return true;
    }
    default:
        return false;
    }
}
