#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QWidget;

// Window and control geometry in twips. Qt keeps whole pixels, so the exact twip values last
// set are remembered and read back for as long as the widget still has the geometry they gave.
namespace platform {

// Outer place and size of a top-level window, frame included where the window system reports one.
// A window not shown yet has no frame: once it gets one, the geometry is applied again so that it
// includes the frame, and framed runs then, with the inner size the window has from then on.
void setOuterGeometry(QWidget& window, const QRectF& twips, std::function<void()> framed = {});
void setOuterSize(QWidget& window, const QSizeF& twips);
// A dialog with a fixed frame, its inner size in twips, and a close box as its only frame button
// (with extra, any further frame hints). It goes back to its size and leaves a maximised or
// minimised state that a window system gives it all the same.
void makeFixedDialog(QWidget& dialog, const QSizeF& twips, Qt::WindowFlags extra = {});
QRectF outerGeometry(const QWidget& window);
// Moves a top-level window so that the top-left corner of its frame is at place.
void setOuterPosition(QWidget& window, const QPointF& place);
// The outer size a window not shown yet will have, once framed as framed (shown already) is in its
// normal state: a maximised window has lost the borders of its frame.
QSizeF outerSizeFramedLike(const QWidget& window, const QWidget& framed);
// Runs framed once the window system has given the window its frame (at once if it has one). Where
// no window manager frames windows, it never runs.
void whenFramed(QWidget& window, std::function<void()> framed);
// The part of the screen a window is on that windows may take (panels left out).
QRectF screenArea(const QWidget& window);
// Where a control is on the screen.
QRectF screenGeometry(const QWidget& control);

// Place and size of a control inside its parent's client area.
void setGeometry(QWidget& control, const QRectF& twips);
QRectF geometry(const QWidget& control);

// Inner (client) size of a widget.
QSizeF innerSize(const QWidget& client);

// Sets a window's caption to text exactly as given. Qt takes a "[*]" in a caption for the mark of
// unsaved changes and drops it, and a file or folder may well be named with one.
void setCaption(QWidget& window, const QString& text);

// Hourglass (busy) and default mouse pointer over a window.
void showHourglass(QWidget& window);
void showDefaultPointer(QWidget& window);

} // namespace platform
