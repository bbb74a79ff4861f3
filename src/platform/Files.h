#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Files and folders by the exact path the program keeps (see Paths.h): a name whose bytes are not
// UTF-8 is found, listed and opened as the bytes it is.
namespace platform {

// Whether path names a regular file once symbolic links are followed: not a folder, a FIFO, a
// socket or a device, which a viewer must never open (a FIFO would block the reader).
bool isRegularFile(const QString& path);

// Whether path names a folder once symbolic links are followed.
bool isFolder(const QString& path);

// Whether a folder's list of files shows path: something is there, and it is not a folder.
bool isListedFile(const QString& path);

// A folder that exists and whose entries can be read.
bool isUsableFolder(const QString& folder);

struct OpenedFile
{
    std::unique_ptr<QFile> file; // open, unbuffered; null on failure
    QString error; // why, when it failed
    // A regular file is there but could not be opened: another program holds it without sharing it,
    // or reading it is not allowed.
    bool cannotRead = false;
};

// The error of an OpenedFile when the path names anything but a regular file.
QString notRegularFileError();

// Opens a regular file for reading. Anything else is refused without waiting on it, even if it
// was swapped in after a check. A refusal is logged with the path and what was found there, at debug
// level, to the category pikomiru.files. The file opened is named after path (its objectName), which
// a file opened from a descriptor has no other way to tell: the decoder's log gives it.
OpenedFile openRegularFile(const QString& path);

// For the platform's own files: the refusal of path, logged as openRegularFile does.
void logRefusal(const QString& path, const QString& reason);

// Names in a folder, hidden ones (a leading '.') left out, unsorted: its sub-folders, or every
// other entry (files, and what a listing cannot tell from them: FIFOs, devices, broken links).
QStringList subFolderNames(const QString& folder);
QStringList fileNames(const QString& folder);

// Both kinds of names from one reading of a folder, as the two calls above give them.
struct FolderEntries
{
    QStringList subFolders;
    QStringList others;
};
// Nothing when the folder cannot be browsed (see isUsableFolder).
std::optional<FolderEntries> readFolder(const QString& folder);

// The process's current folder.
QString currentFolder();

// path made absolute against the current folder, without resolving links. On Windows a path from
// the root of the current drive ("\\pics\\a.bmp") gets that drive.
QString absolutePath(const QString& path);

// When the open file's data or attributes last changed, in milliseconds since the epoch: the change
// time, which a program cannot set back as it can the modification time. Windows keeps it apart from
// the times Qt reports.
qint64 changeTime(const QFile& file);

} // namespace platform
