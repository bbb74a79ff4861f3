#include "platform/Files.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QDirIterator>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

QString notRegular()
{
    return QStringLiteral("not a regular file");
}

#ifndef Q_OS_WIN

bool statOf(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(pathToBytes(path).constData(), &info) == 0;
}

enum class Listed { Folders, Others };

QStringList listFolder(const QString& folder, Listed which)
{
    QStringList names;
    DIR* dir = ::opendir(pathToBytes(folder).constData());
    if (!dir)
        return names;
    const QByteArray base = pathToBytes(folder) + '/';
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            folderEntry = ::stat((base + name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (folderEntry == (which == Listed::Folders))
            names.append(pathFromBytes(name));
    }
    ::closedir(dir);
    return names;
}

#endif

} // namespace

#ifdef Q_OS_WIN

bool isRegularFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isUsableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isAbsolute() && info.isDir() && info.isReadable();
}

OpenedFile openRegularFile(const QString& path)
{
    if (!isRegularFile(path))
        return { nullptr, notRegular() };
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return { nullptr, file->errorString() };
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

QString currentFolder()
{
    return toNativePath(QDir::currentPath());
}

#else

bool isRegularFile(const QString& path)
{
    struct stat info {};
    return statOf(path, info) && S_ISREG(info.st_mode);
}

bool isFolder(const QString& path)
{
    struct stat info {};
    return statOf(path, info) && S_ISDIR(info.st_mode);
}

bool isUsableFolder(const QString& folder)
{
    // A folder is entered through its search (x) permission as well as read.
    return QDir::isAbsolutePath(folder) && isFolder(folder)
        && ::access(pathToBytes(folder).constData(), R_OK | X_OK) == 0;
}

OpenedFile openRegularFile(const QString& path)
{
    if (!isRegularFile(path))
        return { nullptr, notRegular() };
    // Non-blocking, and checked again once open: a FIFO put in the file's place after the check
    // must not hold the program in open() or read().
    const int fd = ::open(pathToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return { nullptr, QString::fromLocal8Bit(std::strerror(errno)) };
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return { nullptr, notRegular() };
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return { nullptr, file->errorString() };
    }
    return { std::move(file), {} };
}

QStringList subFolderNames(const QString& folder)
{
    return listFolder(folder, Listed::Folders);
}

QStringList fileNames(const QString& folder)
{
    return listFolder(folder, Listed::Others);
}

QString currentFolder()
{
    QByteArray buffer(4096, '\0');
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return toNativePath(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return pathFromBytes(QByteArray(buffer.constData()));
}

#endif

QString absolutePath(const QString& path)
{
    const QString qtForm = QDir::fromNativeSeparators(path);
    if (QDir::isAbsolutePath(qtForm))
        return toNativePath(QDir::cleanPath(qtForm));
    return toNativePath(QDir::cleanPath(QDir::fromNativeSeparators(currentFolder()) + QLatin1Char('/') + qtForm));
}

} // namespace platform
