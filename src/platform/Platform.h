#pragma once

#include "platform/Drives.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class QDialog;
class QImage;
class QMimeData;
class QWidget;

// The one adapter between the windows and Qt / the operating system for everything a test must
// control: message boxes, modal and modeless show, the settings store, printing, the clipboard, the
// registry.
// Tests derive from it and answer instead of the user.
namespace platform {

namespace registry {
class Registry;
}

enum class MessageIcon { None, Critical, Question, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// What was dropped on a surface: whether it is a list of files, and their native paths.
struct DroppedData
{
    bool isFileList = false;
    QStringList files;
};
DroppedData droppedData(const QMimeData& mime);

// The program's version numbers (16-bit, as the toolkit keeps them).
struct ApplicationVersion
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t revision = 0;
};

// Outcome of printing a window's image on the default printer.
enum class PrintResult { Printed, NoPrinter, Failed };

// The drives the file chooser offers, and a folder's names as it reads them (see readFolder in
// Files.h). Called on the chooser's reading threads, never on the GUI thread; it holds nothing of
// the adapter or of any window.
class FolderSource
{
public:
    FolderSource() = default;
    virtual ~FolderSource();
    FolderSource(const FolderSource&) = delete;
    FolderSource& operator=(const FolderSource&) = delete;

    virtual QList<Drive> drives() { return systemDrives(); }
    virtual std::optional<FolderEntries> readFolder(const QString& folder)
    {
        return platform::readFolder(folder);
    }
};

class Platform
{
public:
    explicit Platform(SettingsStore settings = SettingsStore());
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The program's title, used where a message box is given none.
    static QString applicationTitle();

    SettingsStore& settings() { return settings_; }
    const SettingsStore& settings() const { return settings_; }

    // A modal message box; returns the button the user pressed.
    virtual MessageAnswer messageBox(const QString& text, const QString& title, MessageIcon icon,
        MessageButtons buttons, QWidget* parent = nullptr);

    // Shows a dialog modally; returns once it has been closed.
    virtual void showModal(QDialog& dialog);
    // Shows a window modelessly.
    virtual void showModeless(QWidget& window);

    // Prints the window's image on the default printer.
    virtual PrintResult printWindowImage(QWidget& window);

    // Puts a picture on the clipboard, as PNG and BMP (and each system's own picture format).
    virtual void copyPicture(const QImage& picture);

    // What the file chooser reads its drives and folders through, on its reading threads. Each reading
    // holds its own share: it may outlast the chooser and the adapter, a folder on a dead mount being
    // read long after both are gone.
    virtual std::shared_ptr<FolderSource> folderSource();
    // The program's version, as the application hands it over; zeros until then.
    void setApplicationVersion(ApplicationVersion version) { version_ = version; }
    virtual ApplicationVersion applicationVersion() const { return version_; }
    // The registry handed over with setRegistry; without one the system's own (Windows), or
    // elsewhere an empty one in which no key exists.
    void setRegistry(std::unique_ptr<registry::Registry> registry);
    virtual registry::Registry& registry();
    // Starts the program at path in a new process, with no arguments and no shell, and does not
    // wait for it. False when it cannot be started.
    virtual bool startProgram(const QString& path);
    // Whether path names an ordinary file (not a folder; on Windows not hidden or a system file).
    virtual bool fileExists(const QString& path);

private:
    SettingsStore settings_;
    ApplicationVersion version_;
    std::unique_ptr<registry::Registry> registry_;
};

} // namespace platform
