#pragma once

// Starts the viewer: the main window, until it is closed. Returns the process's exit code.
int runViewer(int argc, char* argv[]);
