/*
 * Compares names without case, takes local paths from QUrl and leaves the locale alone.
 */
#include "platform/Paths.h"

#include <QUrl>

namespace platform {

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseInsensitive;
}

QString localFilePath(const QUrl& url)
{
    return toNativePath(url.toLocalFile());
}

void useUtf8Locale() { }

} // namespace platform
