#pragma once

#include <QString>

// What a screen reader says for the pictures: the names and descriptions the windows give their
// picture surfaces and thumbnail cells.
namespace accessible {

// A surface's or a cell's name: the shown file's name without its folder, readable whatever its
// bytes; "画像なし" when no file is shown.
QString pictureName(const QString& path);

// Where a thumbnail's file stands among the folder's bitmaps: index 0-based, "3 / 10" for the third
// of ten; empty for a cell with no file (index out of range).
QString placeInFolder(int index, int count);

// A thumbnail cell's description: its place, and whether its file could not be shown.
QString thumbnailDescription(int index, int count, bool failed);

} // namespace accessible
