/*
 * Keeps back the mouse, wheel and key input of one window between hold() and release(), while
 * other events such as painting go on. An event filter on the whole application stores for each
 * event its receiver and a function that makes it again, or swallows it when it is aimed at a
 * control named to dropInputTo(). release() sends the stored events in the order they came, and
 * discard() forgets them. The queue, the holding flag and the filter's state are shared by these
 * calls, and handlers run by release() may call back into them.
 */
#include "windows/chooser/InputHold.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// How to make the event again when it is handed on. Not a copy kept meanwhile: a mouse or wheel
// event shares its point with the device, which every later event moves.
std::function<std::unique_ptr<QEvent>()> remake(const QEvent& event)
{
    // Only types that pass isInput() get here, so what is neither wheel nor key is a mouse event
    // and the default cast holds.
    switch (event.type()) {
    case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        return [at = wheel.position(), global = wheel.globalPosition(), pixels = wheel.pixelDelta(),
                   angle = wheel.angleDelta(), buttons = wheel.buttons(), modifiers = wheel.modifiers(),
                   phase = wheel.phase(), inverted = wheel.inverted(), source = wheel.source(),
                   device = wheel.pointingDevice(), time = wheel.timestamp()] {
            auto copy = std::make_unique<QWheelEvent>(
                at, global, pixels, angle, buttons, modifiers, phase, inverted, source, device);
            // The constructor takes no time, so without this the event would carry 0 instead of
            // the moment the user acted.
            copy->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(copy));
        };
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        return [type = key.type(), code = key.key(), modifiers = key.modifiers(),
                   scanCode = key.nativeScanCode(), virtualKey = key.nativeVirtualKey(),
                   nativeModifiers = key.nativeModifiers(), text = key.text(), repeat = key.isAutoRepeat(),
                   count = key.count(), device = key.device(), time = key.timestamp()] {
            auto copy = std::make_unique<QKeyEvent>(type, code, modifiers, scanCode, virtualKey,
                nativeModifiers, text, repeat, ushort(count), device);
            copy->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(copy));
        };
    }
    default: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        return [type = mouse.type(), at = mouse.position(), scene = mouse.scenePosition(),
                   global = mouse.globalPosition(), button = mouse.button(), buttons = mouse.buttons(),
                   modifiers = mouse.modifiers(), device = mouse.pointingDevice(), time = mouse.timestamp()] {
            auto copy
                = std::make_unique<QMouseEvent>(type, at, scene, global, button, buttons, modifiers, device);
            copy->setTimestamp(time);
            return std::unique_ptr<QEvent>(std::move(copy));
        };
    }
    }
}

} // namespace

InputHold::InputHold(QWidget& window)
    : QObject(&window)
    , window_(window)
{
}

InputHold::~InputHold()
{
    setFiltering(false);
}

void InputHold::hold()
{
    // A second call while holding changes nothing. Events still queued from an earlier hold stay
    // ahead of new ones.
    holding_ = true;
    setFiltering(true);
}

void InputHold::release()
{
    holding_ = false;
    setFiltering(false);
    // A handler run by sendEvent() may call hold() again. The loop then stops and the rest wait
    // for the next release(): with three events queued and the first starting a new hold, two
    // remain.
    while (!holding_ && !held_.empty()) {
        Held next = std::move(held_.front());
        // Taken off the queue before it is sent, since the handler may itself call discard() or
        // release() and change the queue.
        held_.pop_front();
        if (next.receiver) {
            const std::unique_ptr<QEvent> event = next.remake();
            QCoreApplication::sendEvent(next.receiver, event.get());
        }
    }
}

void InputHold::discard()
{
    holding_ = false;
    setFiltering(false);
    held_.clear();
}

void InputHold::setFiltering(bool on)
{
    // Keeps installing and removing paired, whatever the order of hold(), release() and discard().
    if (on == filtering_)
        return;
    filtering_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void InputHold::dropInputTo(QWidget& control)
{
    dropped_.append(&control);
}

QWidget* InputHold::ourWidget(QObject* receiver) const
{
    // The window system hands input to the window (and to a popup of one of its controls, a window
    // of its own); a program or a test may send it to a control directly.
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
        // An object that is neither a widget nor a window has no place in the dialog, so its
        // events pass. A native window is matched to the top-level widget it belongs to.
        if (!receiver->isWindowType())
            return nullptr;
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->windowHandle() == receiver)
                widget = window;
        }
    }
    // Parent links run on across window borders, so a popup whose parent chain leads to the dialog
    // counts as part of it.
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (up == &window_)
            return widget;
    }
    return nullptr;
}

namespace {

// The control that input given to widget would reach: the one under the pointer, or the one with
// the keyboard focus.
QWidget* aimOf(QWidget& widget, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        if (!widget.isWindow())
            return &widget;
        // Keys given to a whole window go to its focus widget. Focus in another window does not
        // count, and the window itself is then the aim.
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == &widget ? focus : &widget;
    }
    default: {
        // Mouse and wheel events share this base class. The position is relative to the receiver,
        // as childAt() expects.
        const auto& pointer = static_cast<const QSinglePointEvent&>(event);
        QWidget* under = widget.childAt(pointer.position().toPoint());
        return under ? under : &widget;
    }
    }
}

// Keys the dialog answers whatever the lists show.
bool isDialogKey(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return false;
    switch (static_cast<const QKeyEvent&>(event).key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

bool InputHold::isAimedAtDropped(QWidget& widget, const QEvent& event) const
{
    if (dropped_.isEmpty() || isDialogKey(event))
        return false;
    // Climbs from the aim because the pointer or focus may be on an inner part of a control, such
    // as a list's viewport, rather than on the control itself.
    for (QWidget* aim = aimOf(widget, event); aim; aim = aim->parentWidget()) {
        for (const QPointer<QWidget>& control : dropped_) {
            if (control == aim)
                return true;
        }
    }
    return false;
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (!holding_ || !isInput(event->type()))
        return false;
    QWidget* widget = ourWidget(receiver);
    if (!widget)
        return false;
    // The aim is judged now, as the input arrives, not when it is replayed. With a dropped list
    // focused, Space is lost but Tab is queued.
    if (!isAimedAtDropped(*widget, *event))
        held_.push_back({ receiver, remake(*event) });
    // Dropped or queued, the event stops here and its receiver does not see it now.
    return true;
}
