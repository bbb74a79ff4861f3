#pragma once

#include "core/ThumbnailPaging.h"
#include "platform/Paths.h"

#include <QString>

// State the windows share for the whole run. It is never saved; one instance lives as long as
// the program and is handed to every window.
struct ViewerState
{
    // Full path of the file last clicked in the chooser; empty after its cancel button.
    QString selectedFile;
    // Folder of the file last opened, ending with a separator, or "ERROR".
    QString currentFolder;
    // Path shown in each thumbnail slot, empty for an empty slot. Index with at(): it is checked.
    paging::PagePaths thumbPaths;
    // Index in the thumbnail window's file list of the file in slot 0; steps of a page, never below 0.
    qint16 pageStart = 0;
};

// The settings store's entries.
namespace settings {
inline const QString Application = QStringLiteral("Pikomiru");
inline const QString Section = QStringLiteral("Setting");

inline const QString Target = QStringLiteral("Target");
inline const QString TargetImage = QStringLiteral("Image");
inline const QString TargetPicture = QStringLiteral("Picture");

inline const QString Preview = QStringLiteral("Preview");
inline const QString PreviewOn = QStringLiteral("On");
inline const QString PreviewOff = QStringLiteral("Off");

inline const QString Folder = QStringLiteral("Folder");
} // namespace settings

// The folder part of path, up to and including its last separator; empty when it has none;
// "ERROR" when it has 20 or more. Consumes path: afterwards it holds what followed the last
// separator taken.
QString folderOfPath(QString& path, QChar separator = platform::nativeSeparator());

inline const QString folderOfPathError = QStringLiteral("ERROR");

// Whether a path names a bitmap by its name: more than the extension, ending in ".bmp" in any case.
bool isBitmapName(const QString& path);
