/*
 * Holds the names and fixed values of the stored settings as shared constants, so that code saving
 * a setting and code reading it use the same text.
 */
#pragma once

#include <QString>

// The settings store's entries.
namespace settings {
inline const QString Application = QStringLiteral("Pikomiru");
inline const QString Section = QStringLiteral("Setting");

// Changing one of these texts leaves entries saved under the old one unfound.
inline const QString Target = QStringLiteral("Target");
inline const QString TargetImage = QStringLiteral("Image");
inline const QString TargetPicture = QStringLiteral("Picture");

inline const QString Preview = QStringLiteral("Preview");
inline const QString PreviewOn = QStringLiteral("On");
inline const QString PreviewOff = QStringLiteral("Off");

inline const QString Folder = QStringLiteral("Folder");
} // namespace settings
