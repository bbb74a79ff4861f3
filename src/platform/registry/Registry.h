#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The registry as the program reads it: open a key, read one value into a buffer of a given size,
// close the key. The calls and their status codes are those of the Windows registry API, so the
// rules above them read the same on every backend. Texts (key paths, value names) are UTF-8;
// value data are the bytes the ANSI form of the API returns. Kept free of Qt so that the Windows
// backend builds and runs without it.
namespace platform::registry {

// Handle of a predefined root or an opened key.
using Key = std::intptr_t;

// HKEY_LOCAL_MACHINE: the 32-bit handle value, sign-extended as Windows does on 64 bits.
constexpr Key LocalMachine = -0x7FFFFFFE;
constexpr Key CurrentUser = -0x7FFFFFFF;

// Access rights.
constexpr std::uint32_t KeyQueryValue = 0x0001;
constexpr std::uint32_t KeyRead = 0x20019;

// Value types.
constexpr std::uint32_t TypeNone = 0;
constexpr std::uint32_t TypeString = 1;
constexpr std::uint32_t TypeExpandString = 2;
constexpr std::uint32_t TypeBinary = 3;
constexpr std::uint32_t TypeDword = 4;
constexpr std::uint32_t TypeMultiString = 7;
constexpr std::uint32_t TypeQword = 11;

// Status codes.
constexpr long Success = 0;
constexpr long FileNotFound = 2;
constexpr long AccessDenied = 5;
constexpr long InvalidHandle = 6;
constexpr long MoreData = 234;

struct QueryResult
{
    long status = FileNotFound;
    std::uint32_t type = TypeNone;
    // On success the data read, at most the buffer size given; empty otherwise.
    std::string data;
};

class Registry
{
public:
    virtual ~Registry() = default;

    // Opens the key at path (below root) with the given access rights; on success opened holds its handle.
    virtual long openKey(Key root, const std::string& path, std::uint32_t access, Key& opened) = 0;
    // Reads the value's type and data into a buffer of bufferSize bytes; a value larger than that
    // fails with MoreData.
    virtual QueryResult queryValue(Key key, const std::string& name, std::size_t bufferSize) = 0;
    virtual void closeKey(Key key) = 0;

    // Text in the registry's code page (the system's ANSI code page on Windows) as UTF-8.
    virtual std::string textFromCodePage(const std::string& bytes) const = 0;
};

// Whether the system has a registry of its own (Windows). Elsewhere the program reads one that it
// is handed (Platform::setRegistry).
bool hasSystemRegistry();

} // namespace platform::registry
