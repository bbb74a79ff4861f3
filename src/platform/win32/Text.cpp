/*
 * Converts texts between code pages with UTF-16 as the middle form: toWide and fromWide do the
 * work, and the public functions choose the code pages.
 */
#include "platform/win32/Text.h"

#include <windows.h>

namespace platform::win32 {
namespace {

std::wstring toWide(UINT codePage, const std::string& text)
{
    if (text.empty())
        return {};
    // The first call only measures and the second fills. As the length is passed explicitly, no
    // terminator is counted and embedded NULs are kept.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string fromWide(UINT codePage, const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length
        = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // A failed conversion gives an empty text, which callers cannot tell from empty input.
    if (length <= 0)
        return {};
    std::string bytes(std::size_t(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

std::wstring wideFromUtf8(const std::string& text)
{
    return toWide(CP_UTF8, text);
}
std::string utf8FromWide(const std::wstring& text)
{
    return fromWide(CP_UTF8, text);
}
// Characters that the ANSI code page lacks are replaced, so the way back may not restore the text.
std::string ansiFromUtf8(const std::string& text)
{
    return fromWide(CP_ACP, toWide(CP_UTF8, text));
}
std::string utf8FromAnsi(const std::string& text)
{
    return fromWide(CP_UTF8, toWide(CP_ACP, text));
}

} // namespace platform::win32
