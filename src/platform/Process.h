#pragma once

// This process: what the system is told about it, and its end.
namespace platform {

// Says to the system that the program runs, for as long as the process lives: on Windows the
// installer and the uninstaller look for it before they change the program's files.
void markRunning();

// Ends the process with the exit code, after flushing the C runtime's output, without running any
// destructor or library clean-up, and without waiting for any other thread: one may be inside a read
// that never returns.
[[noreturn]] void endProcess(int exitCode);

} // namespace platform
