#include "app/PlatformSetup.h"

#include "base/StoragePool.h"
#include "core/SettingsKeys.h"
#include "core/Version.h"
#include "platform/Platform.h"
#include "platform/registry/ExportFile.h"

#include <cstdint>

void setUpPlatform(platform::Platform& platform)
{
    platform.setApplicationVersion({ std::uint16_t(ProgramVersionMajor), std::uint16_t(ProgramVersionMinor),
        std::uint16_t(ProgramVersionRevision) });
    // Away from the GUI thread, as every look at the disk: nothing waits for it.
    workers::StoragePool::looks().start([store = platform.settings(), application = settings::Application] {
        store.removeLeftovers(application);
    });
    if (platform::registry::hasSystemRegistry())
        return;
    // The settings live in the platform, which owns the registry too: the reference outlives it.
    const platform::SettingsStore& settings = platform.settings();
    namespace registry = platform::registry;
    platform.setRegistry(std::make_unique<registry::ExportFileRegistry>([&settings] {
        return settings.get(settings::Application, registry::ExportFileSection, registry::ExportFileKey,
            registry::defaultExportFilePath());
    }));
}
