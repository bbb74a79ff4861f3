/*
 * Lists the drive roots in the order Qt reports them, each with a short lower-case form.
 */
#include "platform/Drives.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QList<Drive> systemDrives()
{
    QList<Drive> drives;
    const QFileInfoList roots = QDir::drives();
    for (const QFileInfo& root : roots) {
        const QString path = toNativePath(root.absoluteFilePath());
        // The first two characters: "C:\" gives "c:".
        drives.append({ path, path.left(2).toLower() });
    }
    return drives;
}

} // namespace platform
