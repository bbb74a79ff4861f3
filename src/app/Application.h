#pragma once

// Starts the viewer: the main window, until it is closed. Returns the process's exit code.
int runViewer(int argc, char* argv[]);

class QTranslator;

// Loads Qt's own Japanese texts (dialog buttons and the like) into translator and installs it.
bool installQtJapanese(QTranslator& translator);
