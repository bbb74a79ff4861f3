#pragma once

#include <QString>

namespace platform {

// Per-user settings addressed by application, section and key; every value is text.
// A save is written through at once, so that nothing is lost if the program ends right after it.
class SettingsStore
{
public:
    // The user's own store: an INI file under the configuration folder ($XDG_CONFIG_HOME), or the
    // registry under the current user on Windows.
    SettingsStore();
    // A store kept in INI files under the given folder, laid out as the user's store is on Linux.
    explicit SettingsStore(const QString& folder);

    // The stored text, or defaultValue when the entry is absent or the store cannot be read.
    QString get(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue) const;
    // False when the store could not be written (read-only file, full disk).
    bool save(const QString& application, const QString& section, const QString& key, const QString& value);

    // Where the entries of an application are kept (a file path, or a registry path on Windows).
    QString location(const QString& application) const;

private:
    QString folder_; // empty: the user's own store
};

} // namespace platform
