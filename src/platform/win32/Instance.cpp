#include "platform/win32/Instance.h"

#include <cstdio>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform::win32 {

const wchar_t* const RunningMutexName = L"PikomiruRunning";

bool markRunning()
{
    // Never closed: the system lets it go with the process.
    return CreateMutexW(nullptr, FALSE, RunningMutexName) != nullptr;
}

bool programRuns()
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, RunningMutexName);
    if (!mutex)
        return false;
    CloseHandle(mutex);
    return true;
}

std::vector<std::wstring> commandLineArguments()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(split[i]);
    LocalFree(static_cast<HLOCAL>(split));
    return arguments;
}

void endProcess(int exitCode)
{
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // Not reached; should the call fail, the C runtime's own end.
    std::_Exit(exitCode);
}

} // namespace platform::win32
