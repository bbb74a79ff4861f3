#include "core/SystemInfo.h"

#include "core/registry/ValueText.h"

using namespace platform::registry;

namespace {

// Views, not strings: nothing to construct before main().
constexpr QStringView ProgramKey = uR"(SOFTWARE\Microsoft\Shared Tools\MSINFO)";
constexpr QStringView ProgramValue = u"PATH";
constexpr QStringView FolderKey = uR"(SOFTWARE\Microsoft\Shared Tools Location)";
constexpr QStringView FolderValue = u"MSINFO";
constexpr QStringView ProgramName = u"MSINFO32.EXE";

} // namespace

RegistryText readRegistryText(Registry& registry, Key root, const QString& keyPath, const QString& valueName)
{
    Key key = 0;
    // Read-only: asking for write rights as well fails for users without administrator rights.
    if (registry.openKey(root, keyPath.toStdString(), KeyRead, key) != Success)
        return {};
    const QueryResult read
        = registry.queryValue(key, valueName.toStdString(), core::registry::ValueBufferSize);
    registry.closeKey(key);
    if (read.status != Success)
        return {};
    const core::registry::ValueText value = core::registry::decodeValue(read.type, read.data);
    switch (value.outcome) {
    case core::registry::ValueOutcome::Text:
        return { RegistryText::Outcome::Read, QString::fromStdString(registry.textFromCodePage(value.text)) };
    case core::registry::ValueOutcome::Unchanged:
        return { RegistryText::Outcome::Read, std::nullopt };
    case core::registry::ValueOutcome::NoTerminator:
        break;
    }
    return { RegistryText::Outcome::Unreadable, std::nullopt };
}

std::optional<QString> systemInfoProgram(
    Registry& registry, const std::function<bool(const QString&)>& fileExists, QChar separator)
{
    const RegistryText program
        = readRegistryText(registry, LocalMachine, ProgramKey.toString(), ProgramValue.toString());
    // A path that was read is started even when it names no file: no fallback to the folder then.
    if (program.outcome == RegistryText::Outcome::Read)
        return program.text.value_or(QString());
    if (program.outcome == RegistryText::Outcome::Unreadable)
        return std::nullopt;
    const RegistryText folder
        = readRegistryText(registry, LocalMachine, FolderKey.toString(), FolderValue.toString());
    if (folder.outcome != RegistryText::Outcome::Read)
        return std::nullopt;
    // Joined as they are, even when the folder already ends with a separator.
    const QString inFolder = folder.text.value_or(QString()) + separator + ProgramName.toString();
    if (!fileExists(inFolder))
        return std::nullopt;
    return inFolder;
}
