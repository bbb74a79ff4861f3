#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Drives and folders as the file chooser browses them. Every path here is in native form.
namespace platform {

// A drive of the chooser's drive list: on Windows a drive ("C:\"); elsewhere a mounted file system
// that a user browses ("/", the file system of the home folder, removable media).
struct Drive
{
    QString root; // its top folder
    QString label; // what the drive list shows
};

// A mounted file system as the system reports it.
struct Mount
{
    QString root;
    QString fileSystemType;
    QString name; // volume name, may be empty
};

// The mounts a user browses, root first and the rest in order of their paths: the root, the one
// holding home, and removable media; never pseudo file systems such as proc, sysfs or tmpfs.
QList<Drive> browsedDrives(const QList<Mount>& mounts, const QString& home);

// The drive a folder lies on: the drive whose root is the longest leading part of it, whole
// folder names only. Empty when none is.
QString driveOf(const QString& folder, const QList<Drive>& drives);

// The drives of this computer.
QList<Drive> systemDrives();

// The folder nearest to wanted that can be browsed: wanted itself, else its nearest usable parent;
// fallback when neither (a relative text, a drive that is gone).
QString nearestUsableFolder(const QString& wanted, const QString& fallback);

// Where a file list starts before anything is chosen: the process's current folder.
QString startFolder();

// A folder path in its plain native form: no doubled or trailing separator except for a root.
QString cleanFolder(const QString& folder);

} // namespace platform
