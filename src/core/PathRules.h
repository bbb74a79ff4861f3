#pragma once

#include "platform/Paths.h"

#include <QString>

// The folder part of path, up to and including its last separator; empty when it has none;
// "ERROR" when it has 20 or more.
QString folderOfPath(const QString& path, QChar separator = platform::nativeSeparator());

inline const QString folderOfPathError = QStringLiteral("ERROR");

// Whether a path names a bitmap by its name: more than the extension, ending in ".bmp" in any case.
bool isBitmapName(const QString& path);
