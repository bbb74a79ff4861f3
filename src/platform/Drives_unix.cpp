/*
 * Turns each volume Qt reports as mounted into a native root path, file system type and name, and
 * has browsedDrives build the list from these and the home folder.
 */
#include "platform/Drives.h"

#include "platform/Paths.h"

#include <QDir>
#include <QStorageInfo>

namespace platform {

QList<Drive> systemDrives()
{
    QList<Mount> mounts;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        mounts.append(
            { toNativePath(volume.rootPath()), QString::fromUtf8(volume.fileSystemType()), volume.name() });
    }
    return browsedDrives(mounts, toNativePath(QDir::homePath()));
}

} // namespace platform
