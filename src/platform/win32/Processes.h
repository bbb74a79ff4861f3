#pragma once

#include <string>

// Program start and file test on Windows, without Qt (so that they can be built and run under Wine).
namespace platform::win32 {

// Starts exactly the program file at path (UTF-8) in a new process with a normal window that takes
// the focus, with no arguments and no shell; does not wait for it. False when it cannot be started.
bool startProgram(const std::string& path);

// Whether path names an ordinary file: not a folder, not hidden, not a system file.
bool ordinaryFileExists(const std::string& path);

} // namespace platform::win32
