#pragma once

#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>

// A read-only registry read from a registry export file, the text format that Windows' registry
// editor writes ("Windows Registry Editor Version 5.00" or "REGEDIT4"). It stands in for the
// registry where there is none.
namespace platform::registry {

// Where the program finds its export file: application "Pikomiru", this section and key. Without
// the entry the file is registry.reg in the program's configuration folder
// ($XDG_CONFIG_HOME/Pikomiru/registry.reg, usually ~/.config/Pikomiru/registry.reg).
inline const QString ExportFileSection = QStringLiteral("Registry");
inline const QString ExportFileKey = QStringLiteral("ExportFile");
QString defaultExportFilePath();

struct ExportValue
{
    std::uint32_t type = TypeNone;
    // As the ANSI API returns it: texts in UTF-8 with their terminating NUL.
    QByteArray data;
};

// Keys by full path with the root's long name ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), values by name
// ("" for the default value); both case-folded, as the registry ignores case.
struct ExportContent
{
    std::map<QString, std::map<QString, ExportValue>> keys;

    // A key exists when it is listed or when a listed key lies below it.
    bool hasKey(const QString& path) const;
    const ExportValue* value(const QString& keyPath, const QString& name) const;
};

// Full path of a key in the form ExportContent uses; empty for an unknown root.
QString keyPath(const QString& path);

// Text without one of the two headers holds no keys. Broken entries are skipped; the rest is kept.
ExportContent parseRegistryExport(const QString& text);
// The text of a file's bytes: UTF-16 (with or without its byte-order mark) or UTF-8.
QString decodeExportFile(const QByteArray& bytes);
// A missing, unreadable or oversized file holds no keys.
ExportContent readRegistryExport(const QString& filePath);

class ExportFileRegistry : public Registry
{
public:
    // Reads the file named by path afresh each time a key is opened, so edits count at once.
    explicit ExportFileRegistry(std::function<QString()> path);
    // A fixed content.
    explicit ExportFileRegistry(ExportContent content);

    long openKey(Key root, const std::string& path, std::uint32_t access, Key& opened) override;
    QueryResult queryValue(Key key, const std::string& name, std::size_t bufferSize) override;
    void closeKey(Key key) override;
    std::string textFromCodePage(const std::string& bytes) const override { return bytes; }

private:
    std::function<QString()> path_;
    ExportContent content_;
    std::map<Key, QString> open_;
    Key nextHandle_ = 0x1000;
};

} // namespace platform::registry
