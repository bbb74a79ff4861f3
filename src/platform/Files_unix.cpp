#include "platform/Files.h"

#include "platform/Paths.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files and folders through POSIX calls: Qt would read a name's bytes as UTF-8 and lose those that
// are not.
namespace platform {
namespace {

bool statOf(const QString& path, struct stat& info)
{
    return !path.isEmpty() && ::stat(pathToBytes(path).constData(), &info) == 0;
}

// strerror's text without its shared buffer: files are opened on the pool's threads. The GNU
// strerror_r returns the text, the POSIX one fills the buffer.
[[maybe_unused]] const char* pickErrorText(const char* text, const char*)
{
    return text;
}
[[maybe_unused]] const char* pickErrorText(int failed, const char* buffer)
{
    return failed == 0 ? buffer : "Unknown error";
}

QByteArray errorText(int error)
{
    char buffer[256] = {};
    return QByteArray(pickErrorText(strerror_r(error, buffer, sizeof buffer), buffer));
}

// One pass over the folder: the entry's type comes with its name on most file systems, and only
// the others (and links, which may lead to a folder) cost a stat each.
bool listFolder(const QString& folder, FolderEntries& entries)
{
    const QByteArray path = pathToBytes(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return false;
    const QByteArray base = path.endsWith('/') ? path : path + '/';
    QByteArray full = base;
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this call's own; readdir_r is deprecated
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool folderEntry = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info
            {
            };
            full.truncate(base.size());
            full.append(entry->d_name);
            folderEntry = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        (folderEntry ? entries.subFolders : entries.others).append(pathFromBytes(QByteArray(entry->d_name)));
    }
    ::closedir(dir);
    return true;
}

} // namespace

bool isRegularFile(const QString& path)
{
    struct stat info
    {
    };
    return statOf(path, info) && S_ISREG(info.st_mode);
}

bool isFolder(const QString& path)
{
    struct stat info
    {
    };
    return statOf(path, info) && S_ISDIR(info.st_mode);
}

bool isListedFile(const QString& path)
{
    // A link that leads nowhere is listed too.
    struct stat info
    {
    };
    return !path.isEmpty() && ::lstat(pathToBytes(path).constData(), &info) == 0 && !isFolder(path);
}

bool isUsableFolder(const QString& folder)
{
    // A folder is entered through its search (x) permission as well as read.
    return QDir::isAbsolutePath(folder) && isFolder(folder)
        && ::access(pathToBytes(folder).constData(), R_OK | X_OK) == 0;
}

namespace {

// What is at a path that is not a regular file, for the log.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

OpenedFile refused(const QString& path, const QString& error, const QString& why, bool cannotRead = false)
{
    logRefusal(path, why);
    return { nullptr, error, cannotRead };
}

} // namespace

OpenedFile openRegularFile(const QString& path)
{
    struct stat info
    {
    };
    if (path.isEmpty())
        return refused(path, notRegularFileError(), QStringLiteral("no path"));
    if (::stat(pathToBytes(path).constData(), &info) != 0)
        return refused(path, notRegularFileError(), QString::fromLocal8Bit(errorText(errno)));
    if (!S_ISREG(info.st_mode))
        return refused(path, notRegularFileError(), kindOf(info.st_mode));
    // Non-blocking, and checked again once open: a FIFO put in the file's place after the check
    // must not hold the program in open() or read().
    const int fd = ::open(pathToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        const QString text = QString::fromLocal8Bit(errorText(error));
        return refused(path, text, text, error == EACCES || error == EPERM);
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refused(path, notRegularFileError(), kindOf(info.st_mode) + QStringLiteral(", once opened"));
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(path, file->errorString(), file->errorString());
    }
    file->setObjectName(path);
    return { std::move(file), {} };
}

QStringList subFolderNames(const QString& folder)
{
    FolderEntries entries;
    listFolder(folder, entries);
    return entries.subFolders;
}

QStringList fileNames(const QString& folder)
{
    FolderEntries entries;
    listFolder(folder, entries);
    return entries.others;
}

std::optional<FolderEntries> readFolder(const QString& folder)
{
    FolderEntries entries;
    if (!isUsableFolder(folder) || !listFolder(folder, entries))
        return std::nullopt;
    return entries;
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

QString absolutePath(const QString& path)
{
    const QString qtForm = QDir::fromNativeSeparators(path);
    if (QDir::isAbsolutePath(qtForm))
        return toNativePath(QDir::cleanPath(qtForm));
    return toNativePath(
        QDir::cleanPath(QDir::fromNativeSeparators(currentFolder()) + QLatin1Char('/') + qtForm));
}

qint64 changeTime(const QFile& file)
{
    return file.fileTime(QFileDevice::FileMetadataChangeTime).toMSecsSinceEpoch();
}

} // namespace platform
