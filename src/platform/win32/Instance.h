#pragma once

#include <string>
#include <vector>

// This process as the system sees it, without Qt (so that it can be built and run under Wine).
namespace platform::win32 {

// The name of the mutex a running program holds: the installer and the uninstaller look for it.
// packaging/windows/pikomiru.nsi names it too.
extern const wchar_t* const RunningMutexName;

// Creates the mutex and keeps it until the process ends. False when it could not be made.
bool markRunning();

// Whether a program holding the mutex runs in this session (this one included).
bool programRuns();

// The command line as the system holds it, in UTF-16, split as the C runtime splits it: argv is in
// the ANSI code page, which cannot hold every file name.
std::vector<std::wstring> commandLineArguments();

// Ends the process at once with the exit code: no other thread runs another instruction, and no
// library's clean-up runs. Output the C runtime buffers is flushed first.
[[noreturn]] void endProcess(int exitCode);

} // namespace platform::win32
