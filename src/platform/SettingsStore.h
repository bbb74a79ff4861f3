#pragma once

#include <QString>
#include <optional>

namespace platform {

// Per-user settings addressed by application, section and key; every value is text.
// A save is written through at once, so that nothing is lost if the program ends right after it.
// An INI file that cannot be parsed in full is damaged: all of it reads as absent, and the first
// save keeps its bytes in a copy beside it before writing the file anew.
class SettingsStore
{
public:
    // The user's own store: an INI file under the configuration folder ($XDG_CONFIG_HOME), or the
    // registry under the current user on Windows.
    SettingsStore();
    // A store kept in INI files under the given folder, laid out as the user's store is on Linux.
    explicit SettingsStore(const QString& folder);

    // The stored text, or defaultValue when the entry is absent or the store cannot be read.
    // Text with bytes that are not UTF-8 (see Paths.h) comes back as it was saved.
    QString get(const QString& application, const QString& section, const QString& key,
        const QString& defaultValue) const;
    // False when the store could not be written (read-only file, full disk), or when a damaged file
    // could not be kept before it would be written over.
    bool save(const QString& application, const QString& section, const QString& key, const QString& value);

    // The copy the last save kept of a damaged file before writing over it (the file's path with
    // ".damaged" or ".damaged.N" added), or an empty string when it kept none.
    QString lastKeptDamagedCopy() const { return keptCopy_; }

    // Removes what saves cut short left beside the application's INI file (a save interrupted by a
    // kill or a power cut between writing its temporary copy and renaming it into place), and
    // nothing else. Returns how many files went.
    int removeLeftovers(const QString& application) const;

    // Where the entries of an application are kept (a file path, or a registry path on Windows).
    QString location(const QString& application) const;

private:
    std::optional<QString> read(const QString& application, const QString& section, const QString& key) const;

    QString folder_; // empty: the user's own store
    QString keptCopy_;
};

} // namespace platform
