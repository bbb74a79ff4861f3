#include "platform/win32/Processes.h"

#include "platform/win32/Text.h"

#include <windows.h>

namespace platform::win32 {

bool startProgram(const std::string& path)
{
    const std::wstring program = wideFromUtf8(path);
    if (program.empty())
        return false;
    // The program is named apart from the command line, so nothing in the path is searched for or
    // split at spaces; the command line holds only the program's own name, quoted, as its argv[0].
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool ordinaryFileExists(const std::string& path)
{
    const std::wstring name = wideFromUtf8(path);
    if (name.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD excluded = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (attributes & excluded) == 0;
}

} // namespace platform::win32
