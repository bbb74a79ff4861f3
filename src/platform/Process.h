#pragma once

// This process: what the system is told about it, and its end.
namespace platform {

// Says to the system that the program runs, for as long as the process lives: on Windows the
// installer and the uninstaller look for it before they change the program's files.
void markRunning();

// Reads the system's font configuration on a thread of its own, while the main thread makes the
// application object and the first window: the first text laid out would otherwise wait for it on
// the main thread (about 5 ms, more on a busy machine). Nothing where the system has no such step.
// Call once, before the application object is made.
void prepareFonts();

// Ends the process with the exit code, after flushing the C runtime's output, without running any
// destructor or library clean-up, and without waiting for any other thread: one may be inside a read
// that never returns.
[[noreturn]] void endProcess(int exitCode);

// Whether the process may end the normal way, its objects destroyed and its libraries unloaded,
// without a wait that may never end. False on Windows, where Qt's application object waits for Qt's
// global pool without a limit, and the system's process end detaches every library under the loader
// lock, whose clean-up waits on threads and locks of threads it has already ended.
bool cleanUpAtExitEnds();

} // namespace platform
