/*
 * Passes the widget's native window handle, as an integer, to the win32 helper.
 */
#include "platform/NativeCaption.h"

#include "platform/win32/Caption.h"

#include <QWidget>

namespace platform {

void clearShownCaption(QWidget& window)
{
    platform::win32::clearCaption(std::uintptr_t(window.winId()));
}

} // namespace platform
