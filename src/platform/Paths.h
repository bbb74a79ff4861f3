#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class QUrl;

// Paths as the program keeps them: in the platform's native form, where the separator is the
// backslash on Windows and '/' elsewhere.
//
// Outside Windows a file name is a string of bytes that need not be UTF-8 (a Shift_JIS name
// unpacked from an archive, say). Such a path is kept in a QString with each byte that is not
// part of valid UTF-8 as a lone surrogate U+DC80..U+DCFF, which valid text never holds, so the
// exact bytes come back when the file is opened. Show such a path with displayPath().
namespace platform {

// The separator of native paths.
QChar nativeSeparator();

// How names compare: ignoring case on Windows, exactly elsewhere.
Qt::CaseSensitivity fileNameCase();

// Turns a path as Qt gives it (always with '/') into the native form.
QString toNativePath(const QString& qtPath);

// A path as the system gave it, as bytes, in the program's form; pathToBytes gives the bytes back.
QString pathFromBytes(const QByteArray& bytes);
QByteArray pathToBytes(const QString& path);

// The local path a file URL names, in the program's form, bytes and all.
QString localFilePath(const QUrl& url);
// The local path of a file URI given as text, as a program's command line gets it from a file manager
// ("file:///pics/a%20b.bmp"; bytes that are not ASCII may also come unencoded), read as a dropped
// file's URL is; empty when the text is no file URI.
QString localFilePathOfUri(const QString& text);

// The program's arguments, its own name first, as the system gave them: on Windows the UTF-16 command
// line (argv there is in the ANSI code page, which cannot hold every name); elsewhere argv's bytes,
// kept as pathFromBytes keeps them. Once the application object exists, without Qt's own options.
QStringList commandLineArguments(int argc, char* argv[]);

// Whether the path holds bytes that are not valid UTF-8.
bool holdsRawBytes(const QString& path);

// The path as a user reads it: each name that is not UTF-8 read as Shift_JIS (CP932) when it
// decodes cleanly so, else with a replacement character for each byte that cannot be read.
QString displayPath(const QString& path);

// Call before the application object exists. Where a program's text encoding follows the locale
// (not on Windows), makes it UTF-8 when the locale gives another (none set, as in a bare container, or
// "C"): X then gets window titles in a form it can read back.
void useUtf8Locale();

} // namespace platform
