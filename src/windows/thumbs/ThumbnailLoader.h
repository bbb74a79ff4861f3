#pragma once

#include "core/ThumbnailPaging.h"
#include "core/PictureLoader.h"

#include <QSize>
#include <QString>
#include <array>

namespace thumbs {

// The largest size, in device pixels, that a thumbnail cell can take on any of the current
// screens: a picture reduced to it looks, stretched into any cell, as the full picture would.
QSize thumbnailBound(float buttonHeight);

// Loads the pictures of a page, the files of all filled slots at once (one worker per core), each
// reduced to bound. Returns when all are done; an empty path gives an empty load.
using PageLoads = std::array<pictures::PictureLoad, paging::PageSize>;
PageLoads loadThumbnails(const paging::PagePaths& paths, const QSize& bound);

} // namespace thumbs
