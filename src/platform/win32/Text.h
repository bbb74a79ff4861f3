#pragma once

#include <string>

// Text conversions between UTF-8 (the program's) and the forms the Windows API takes.
namespace platform::win32 {

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);
// The system's ANSI code page, as the API functions ending in A take and return it.
std::string ansiFromUtf8(const std::string& text);
std::string utf8FromAnsi(const std::string& text);

} // namespace platform::win32
