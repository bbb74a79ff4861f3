#include "platform/Platform.h"
#include "platform/Process.h"

#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

// The registry, program start and file test of the adapter outside Windows.
namespace platform {
namespace {

class EmptyRegistry : public registry::Registry
{
public:
    long openKey(registry::Key, const std::string&, std::uint32_t, registry::Key&) override
    {
        return registry::FileNotFound;
    }
    registry::QueryResult queryValue(registry::Key, const std::string&, std::size_t) override
    {
        return { registry::InvalidHandle, registry::TypeNone, {} };
    }
    void closeKey(registry::Key) override { }
    std::string textFromCodePage(const std::string& bytes) const override { return bytes; }
};

} // namespace

registry::Registry& Platform::registry()
{
    if (!registry_)
        registry_ = std::make_unique<EmptyRegistry>();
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

void markRunning() { }

void prepareFonts()
{
    // Qt loads fontconfig for its own use; it is looked up rather than linked so that a build without it
    // (Wayland-only, or fonts Qt bundles) still starts. Fontconfig makes its configuration once and
    // atomically: should Qt ask for it first, each thread finds the same one.
    using Init = int (*)();
    void* symbol = dlsym(RTLD_DEFAULT, "FcInit");
    if (!symbol)
        return;
    // Detached: the process may end before it does, and the thread holds nothing of the program's.
    std::thread([init = reinterpret_cast<Init>(symbol)] { init(); }).detach();
}

bool cleanUpAtExitEnds()
{
    return true;
}

void endProcess(int exitCode)
{
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace platform
