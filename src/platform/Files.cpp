/*
 * Holds the refusal text openRegularFile returns on either platform.
 */
#include "platform/Files.h"

#include "platform/Paths.h"

#include <QDir>

namespace platform {

QString notRegularFileError()
{
    return QStringLiteral("not a regular file");
}

} // namespace platform
