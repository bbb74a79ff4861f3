/*
 * Blanks a native window's title through Win32, ignoring a zero handle.
 */
#include "platform/win32/Caption.h"

#include <windows.h>

namespace platform::win32 {

void clearCaption(std::uintptr_t window)
{
    if (window != 0)
        SetWindowTextW(reinterpret_cast<HWND>(window), L"");
}

} // namespace platform::win32
