#pragma once

#include "platform/Paths.h"
#include "platform/registry/Registry.h"

#include <QString>
#include <functional>
#include <optional>

// A registry value read as text.
struct RegistryText
{
    enum class Outcome {
        Read, // the key opened and the value read
        NotRead, // no such key or value, or a value larger than the buffer
        Unreadable, // the value filled the whole buffer without a NUL, so it is no text
    };
    Outcome outcome = Outcome::NotRead;
    // When read: the text of a string, or a number's decimal digits; nothing for a type without a
    // text form.
    std::optional<QString> text;
};

// Opens the key below root read-only, reads the value into the 1024-byte buffer and closes the key.
RegistryText readRegistryText(platform::registry::Registry& registry, platform::registry::Key root,
    const QString& keyPath, const QString& valueName);

// The system-information tool to start, as registered below HKEY_LOCAL_MACHINE: the full path in
// "SOFTWARE\Microsoft\Shared Tools\MSINFO" value "PATH", taken as it is; or, when that cannot be
// read, MSINFO32.EXE in the folder in "SOFTWARE\Microsoft\Shared Tools Location" value "MSINFO",
// if fileExists finds it there. A full path of a type without a text form is found and empty, so
// the start fails. Nothing when neither entry leads to the tool, or an entry is unreadable.
std::optional<QString> systemInfoProgram(platform::registry::Registry& registry,
    const std::function<bool(const QString&)>& fileExists, QChar separator = platform::nativeSeparator());
