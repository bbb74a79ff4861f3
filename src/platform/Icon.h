#pragma once

#include <QIcon>
#include <QImage>

namespace platform {

// The program's icon at every size it is drawn in.
QIcon programIcon();
// The icon drawn at size x size pixels (16, 32, 48, 64, 128 or 256); null for other sizes.
QImage programIconImage(int size);

} // namespace platform
