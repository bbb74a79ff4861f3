#include "platform/Paths.h"

#include "platform/win32/Instance.h"

#include <QCoreApplication>
#include <QUrl>
#include <string>

namespace platform {

Qt::CaseSensitivity fileNameCase()
{
    return Qt::CaseInsensitive;
}

QStringList commandLineArguments(int, char*[])
{
    // Qt reads the wide command line too, and leaves out what it took for itself.
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QStringList arguments;
    for (const std::wstring& argument : win32::commandLineArguments())
        arguments.append(QString::fromStdWString(argument));
    return arguments;
}

QString localFilePath(const QUrl& url)
{
    return toNativePath(url.toLocalFile());
}

void useUtf8Locale() { }

} // namespace platform
