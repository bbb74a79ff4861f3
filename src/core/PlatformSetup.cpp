/*
 * Gives the platform the program's version and, where the system has no registry of its own, a
 * registry read from an export file named in the settings.
 */
#include "core/PlatformSetup.h"

#include "core/Version.h"
#include "core/ViewerState.h"
#include "platform/Platform.h"
#include "platform/registry/ExportFile.h"

#include <cstdint>

void setUpPlatform(platform::Platform& platform)
{
    namespace registry = platform::registry;
    platform.setApplicationVersion({ std::uint16_t(ProgramVersionMajor), std::uint16_t(ProgramVersionMinor),
        std::uint16_t(ProgramVersionRevision) });
    if (registry::hasSystemRegistry())
        return;
    // The settings live in the platform, which owns the registry too: the reference outlives it.
    const platform::SettingsStore& settings = platform.settings();
    // The registry gets a function rather than a path, so the setting is looked up when that
    // function is called, not here.
    platform.setRegistry(std::make_unique<registry::ExportFileRegistry>([&settings] {
        return settings.get(settings::Application, registry::ExportFileSection, registry::ExportFileKey,
            registry::defaultExportFilePath());
    }));
}
