#include "platform/Files.h"

#include "platform/Paths.h"
#include "platform/win32/FileTimes.h"

#include <QDir>
#include <QFileInfo>

// Files and folders through Qt: Windows names are UTF-16, which QString holds as it is.
namespace platform {

bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isListedFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && (info.exists() || info.isSymLink()) && !info.isDir();
}

bool isUsableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isAbsolute() && info.isDir() && info.isReadable();
}

OpenedFile openRegularFile(const QString& path)
{
    if (!isRegularFile(path)) {
        // Said as the Unix side says it, so that a log reads the same on both systems.
        const QFileInfo info(path);
        logRefusal(path,
            !info.exists()     ? QStringLiteral("no such file or directory")
                : info.isDir() ? QStringLiteral("a folder")
                               : notRegularFileError());
        return { nullptr, notRegularFileError() };
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        logRefusal(path, file->errorString());
        // Refused, it is still a regular file there: in use without sharing, or not to be read.
        return { nullptr, file->errorString(), isRegularFile(path) };
    }
    file->setObjectName(path);
    return { std::move(file), {} };
}

QStringList subFolderNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

std::optional<FolderEntries> readFolder(const QString& folder)
{
    if (!isUsableFolder(folder))
        return std::nullopt;
    return FolderEntries { subFolderNames(folder), fileNames(folder) };
}

QString currentFolder()
{
    return toNativePath(QDir::currentPath());
}

QString absolutePath(const QString& path)
{
    // QFileInfo gives a path from the root ("/pics/a.bmp") the current drive as well.
    return toNativePath(QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath()));
}

qint64 changeTime(const QFile& file)
{
    // Qt reports the modification time as the metadata change time here; the system keeps the real
    // one with the open file.
    if (const auto time = win32::changeTime(file.handle()))
        return *time;
    return file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
}

} // namespace platform
