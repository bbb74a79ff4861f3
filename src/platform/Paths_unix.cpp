#include "platform/Paths.h"

#include <QUrl>

namespace platform {

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseSensitive;
}

QString localFilePath(const QUrl& url)
{
    // text/uri-list carries a name's bytes percent-encoded, and QUrl::toLocalFile would read them as
    // UTF-8 and lose those that are not.
    return pathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

} // namespace platform
