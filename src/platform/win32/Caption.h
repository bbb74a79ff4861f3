#pragma once

#include <cstdint>

// A window's caption on Windows, without Qt.
namespace platform::win32 {

// Empties the caption of the window with handle window (an HWND): Qt puts the application's name
// in place of an empty title.
void clearCaption(std::uintptr_t window);

} // namespace platform::win32
