#include "platform/Platform.h"
#include "platform/Process.h"

#include "platform/registry/Registry.h"

#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>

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
