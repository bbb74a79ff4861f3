#pragma once

namespace platform {
class Platform;
}

// Hands the adapter what it must not reach up for: the program's version and, where the system has
// no registry, the registry export file that the settings name (section "Registry", key
// "ExportFile"), read afresh at each opening of a key.
void setUpPlatform(platform::Platform& platform);
