#include "platform/Files.h"

#include "platform/Paths.h"

#include <QDir>

namespace platform {

QString notRegularFileError()
{
    return QStringLiteral("not a regular file");
}

QString absolutePath(const QString& path)
{
    const QString qtForm = QDir::fromNativeSeparators(path);
    if (QDir::isAbsolutePath(qtForm))
        return toNativePath(QDir::cleanPath(qtForm));
    return toNativePath(
        QDir::cleanPath(QDir::fromNativeSeparators(currentFolder()) + QLatin1Char('/') + qtForm));
}

} // namespace platform
