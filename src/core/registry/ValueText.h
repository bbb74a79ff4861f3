#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a registry value read into the program's 1024-byte buffer becomes text.
namespace core::registry {

constexpr std::size_t ValueBufferSize = 1024;

enum class ValueOutcome {
    Text, // text holds the value as text
    Unchanged, // a type that has no text form: found, but the text stays as it was
    NoTerminator, // the data filled the whole buffer without a NUL: not a text that can be read
};

struct ValueText
{
    ValueOutcome outcome = ValueOutcome::Unchanged;
    // REG_SZ: the bytes up to the first NUL, still in the registry's code page.
    // REG_DWORD: the unsigned number in decimal digits.
    std::string text;
};

// data is what was read into a buffer of bufferSize zero bytes (at most that many); the rest of
// the buffer still holds zeros.
ValueText decodeValue(std::uint32_t type, const std::string& data, std::size_t bufferSize = ValueBufferSize);

} // namespace core::registry
