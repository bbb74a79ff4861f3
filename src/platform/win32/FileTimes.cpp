/*
 * Reads a file's change time through the Windows handle behind a C runtime descriptor.
 */
#include "platform/win32/FileTimes.h"

#include <io.h>
#include <windows.h>

namespace platform::win32 {

std::optional<long long> changeTime(int descriptor)
{
    if (descriptor < 0)
        return std::nullopt;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    FILE_BASIC_INFO info {};
    if (handle == INVALID_HANDLE_VALUE
        || !GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info))
        return std::nullopt;
    // 100-nanosecond units since 1601.
    constexpr long long unixEpoch = 116444736000000000LL;
    // Ten thousand units make a millisecond: a ChangeTime of 116444736010000000 leaves 10000000,
    // which gives 1000.
    return (info.ChangeTime.QuadPart - unixEpoch) / 10000;
}

} // namespace platform::win32
