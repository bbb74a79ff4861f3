#include "platform/Paths.h"

#include <QDir>

namespace platform {

QString toNativePath(const QString& qtPath)
{
    return QDir::toNativeSeparators(qtPath);
}

} // namespace platform
