#include "platform/Files.h"

#include "platform/Paths.h"

#include <QDir>
#include <QLoggingCategory>

namespace platform {
namespace {

// Silent unless asked for: QT_LOGGING_RULES="pikomiru.*.debug=true" tells why a file was refused.
Q_LOGGING_CATEGORY(filesLog, "pikomiru.files", QtInfoMsg)

} // namespace

void logRefusal(const QString& path, const QString& reason)
{
    qCDebug(filesLog).noquote() << "refused" << displayPath(path) << "-" << reason;
}

QString notRegularFileError()
{
    return QStringLiteral("not a regular file");
}

} // namespace platform
