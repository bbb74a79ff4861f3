#include "core/registry/ValueText.h"

#include "platform/registry/Registry.h"

namespace core::registry {

using namespace platform::registry;

ValueText decodeValue(std::uint32_t type, const std::string& data, std::size_t bufferSize)
{
    // The whole buffer is read as text before the type is looked at, so even a number that
    // leaves no zero byte in the buffer cannot be read.
    const std::size_t end = data.find('\0');
    if (end == std::string::npos && data.size() >= bufferSize)
        return { ValueOutcome::NoTerminator, {} };

    switch (type) {
    case TypeString:
        return { ValueOutcome::Text, data.substr(0, end) };
    case TypeDword: {
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = i < data.size() ? static_cast<unsigned char>(data[i]) : 0u;
            number |= std::uint32_t(byte) << (8 * i);
        }
        return { ValueOutcome::Text, std::to_string(number) };
    }
    default:
        return { ValueOutcome::Unchanged, {} };
    }
}

} // namespace core::registry
