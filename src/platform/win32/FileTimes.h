#pragma once

#include <optional>

// File times on Windows that Qt does not report, without Qt.
namespace platform::win32 {

// When the file open as the C runtime descriptor last changed, data or attributes, in milliseconds
// since the Unix epoch; nothing when the descriptor names no file.
std::optional<long long> changeTime(int descriptor);

} // namespace platform::win32
