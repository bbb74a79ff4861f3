#include "platform/Paths.h"

#include <QUrl>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

namespace platform {

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseSensitive;
}

QStringList commandLineArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromBytes(QByteArray(argv[i])));
    return arguments;
}

QString localFilePath(const QUrl& url)
{
    // text/uri-list carries a name's bytes percent-encoded, and QUrl::toLocalFile would read them as
    // UTF-8 and lose those that are not.
    return pathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// NOLINTBEGIN(concurrency-mt-unsafe): called once at start-up, before any thread exists
void useUtf8Locale()
{
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    // Only the encoding changes; C.UTF-8 is in every glibc. LC_ALL, when set, would win over LC_CTYPE.
    ::setenv(std::getenv("LC_ALL") && *std::getenv("LC_ALL") ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
}
// NOLINTEND(concurrency-mt-unsafe)

} // namespace platform
