#include "windows/chooser/InputHold.h"

#include <QApplication>
#include <QEvent>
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
    holding_ = true;
    setFiltering(true);
}

void InputHold::release()
{
    holding_ = false;
    setFiltering(false);
    while (!holding_ && !held_.empty()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.receiver)
            QCoreApplication::sendEvent(next.receiver, next.event.get());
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
    if (on == filtering_)
        return;
    filtering_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool InputHold::isOurs(QObject* receiver) const
{
    // The window system hands input to the window (and to a popup of one of its controls, a window
    // of its own); a program or a test may send it to a control directly.
    QWidget* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
        if (!receiver->isWindowType())
            return false;
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (window->windowHandle() == receiver)
                widget = window;
        }
    }
    for (; widget; widget = widget->parentWidget()) {
        if (widget == &window_)
            return true;
    }
    return false;
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    if (!holding_ || !isInput(event->type()) || !isOurs(receiver))
        return false;
    held_.push_back({ receiver, std::unique_ptr<QEvent>(event->clone()) });
    return true;
}
