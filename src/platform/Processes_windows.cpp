#include "platform/Platform.h"
#include "platform/Process.h"

#include "platform/win32/Instance.h"
#include "platform/win32/Processes.h"
#include "platform/win32/WindowsRegistry.h"

// The registry, program start and file test of the adapter on Windows, through the Qt-free backend.
namespace platform {

registry::Registry& Platform::registry()
{
    if (!registry_)
        registry_ = std::make_unique<win32::WindowsRegistry>();
    return *registry_;
}

bool Platform::startProgram(const QString& path)
{
    return win32::startProgram(path.toStdString());
}

bool Platform::fileExists(const QString& path)
{
    return win32::ordinaryFileExists(path.toStdString());
}

void markRunning()
{
    win32::markRunning();
}

void endProcess(int exitCode)
{
    win32::endProcess(exitCode);
}

void prepareFonts() { }

bool cleanUpAtExitEnds()
{
    return false;
}

} // namespace platform
