/*
 * Carries out the registry calls on the system's registry, turning UTF-8 paths and names into the
 * ANSI form first and handing status codes back unchanged.
 */
#include "platform/win32/WindowsRegistry.h"

#include "platform/win32/Text.h"

#include <windows.h>

namespace platform::win32 {
namespace {

HKEY handle(registry::Key key)
{
    return reinterpret_cast<HKEY>(key);
}

} // namespace

// Writes opened only on success; the handle then stays open until it is passed to closeKey.
long WindowsRegistry::openKey(Key root, const std::string& path, std::uint32_t access, Key& opened)
{
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(handle(root), ansiFromUtf8(path).c_str(), 0, REGSAM(access), &key);
    if (status == ERROR_SUCCESS)
        opened = reinterpret_cast<Key>(key);
    return status;
}

registry::QueryResult WindowsRegistry::queryValue(Key key, const std::string& name, std::size_t bufferSize)
{
    std::string buffer(bufferSize, '\0');
    DWORD type = REG_NONE;
    DWORD size = DWORD(bufferSize);
    const LONG status = RegQueryValueExA(handle(key), ansiFromUtf8(name).c_str(), nullptr, &type,
        reinterpret_cast<BYTE*>(buffer.data()), &size);
    if (status != ERROR_SUCCESS)
        return { status, registry::TypeNone, {} };
    // The call sets size to the bytes it stored: with a 16-byte buffer and a 5-byte value, the
    // result is cut to 5.
    buffer.resize(size < bufferSize ? std::size_t(size) : bufferSize);
    return { status, std::uint32_t(type), buffer };
}

void WindowsRegistry::closeKey(Key key)
{
    RegCloseKey(handle(key));
}

std::string WindowsRegistry::textFromCodePage(const std::string& bytes) const
{
    return utf8FromAnsi(bytes);
}

} // namespace platform::win32
