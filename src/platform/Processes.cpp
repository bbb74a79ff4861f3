#include "platform/Platform.h"

#include "core/Version.h"
#include "core/ViewerState.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include "platform/registry/WindowsRegistry.h"
#include "platform/win32/Processes.h"
#else
#include "platform/registry/ExportFile.h"
#include <QProcess>
#endif

// The registry, program start and file test of the adapter.
namespace platform {

ApplicationVersion Platform::applicationVersion() const
{
    return { std::uint16_t(ProgramVersionMajor), std::uint16_t(ProgramVersionMinor),
        std::uint16_t(ProgramVersionRevision) };
}

#ifdef Q_OS_WIN

registry::Registry& Platform::registry()
{
    if (!registry_)
        registry_ = std::make_unique<registry::WindowsRegistry>();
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

#else

registry::Registry& Platform::registry()
{
    if (!registry_) {
        registry_ = std::make_unique<registry::ExportFileRegistry>([this] {
            return settings().get(settings::Application, registry::ExportFileSection, registry::ExportFileKey,
                registry::defaultExportFilePath());
        });
    }
    return *registry_;
}

bool Platform::startProgram(const QString& path)
{
    // Qt runs the program itself (fork and exec), never through a shell, and reports a failed exec.
    // The absolute form keeps a bare name from being looked up on PATH: only the file named starts.
    if (path.isEmpty())
        return false;
    return QProcess::startDetached(QFileInfo(path).absoluteFilePath(), {});
}

bool Platform::fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

#endif

} // namespace platform
