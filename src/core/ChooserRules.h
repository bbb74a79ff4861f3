#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The chooser's path and list rules, on plain text so that they hold for any separator.
namespace chooser {

// A file's full path: the folder, one separator (a root folder already ends with one), the name.
QString joinFolderAndName(const QString& folder, const QString& name, QChar separator);

// The folders from a drive's root down to folder, each as a full path: what a folder list shows
// above the sub-folders. Only the root when folder is not on the drive.
QStringList folderChain(const QString& folder, const QString& driveRoot, QChar separator);

// The last folder name of a path, or the whole path for a drive's root.
QString folderName(const QString& folder, const QString& driveRoot, QChar separator);

} // namespace chooser
