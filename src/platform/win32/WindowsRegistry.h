/*
 * Declares the registry backend that works on the system's own registry. It keeps no state, so
 * each handle from openKey must be given back through closeKey by the caller.
 */
#pragma once

#include "platform/registry/Registry.h"

namespace platform::win32 {

// The Windows registry through RegOpenKeyExA, RegQueryValueExA and RegCloseKey.
class WindowsRegistry : public registry::Registry
{
public:
    using Key = registry::Key;

    long openKey(Key root, const std::string& path, std::uint32_t access, Key& opened) override;
    registry::QueryResult queryValue(Key key, const std::string& name, std::size_t bufferSize) override;
    void closeKey(Key key) override;
    std::string textFromCodePage(const std::string& bytes) const override;
};

} // namespace platform::win32
