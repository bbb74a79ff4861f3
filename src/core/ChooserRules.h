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

// How many indentation steps a folder list gives an entry `level` steps deep, its deepest entry
// being `deepest` deep: one a level, as long as the deepest takes no more than a third of the list's
// width. Deeper, the levels near the root share no indentation, so that the deepest names stay in
// sight and each entry still stands one step right of the one above it in the branch shown. Widths
// in any one unit.
int indentSteps(int level, int deepest, int stepWidth, int listWidth);

} // namespace chooser
