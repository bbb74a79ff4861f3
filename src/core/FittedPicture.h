#pragma once

#include "core/PictureLoader.h"

#include <QSize>
#include <QString>

// Pictures reduced so that their larger side fits a length, their shape kept, as a file manager's
// thumbnail shows them.
namespace pictures {

// size scaled down so that neither side exceeds side, the aspect kept (each side at least 1); a
// picture that fits already keeps its size.
QSize fittedSize(const QSize& size, int side);

// The file's picture at fittedSize, decoded straight to it as the thumbnail window reduces its
// pictures: only the rows the smaller picture samples are read. Fails as loadPicture does.
PictureLoad loadFitted(const QString& path, int side);

} // namespace pictures
