#pragma once

#include <QChar>
#include <QString>

// Paths as the program keeps them: in the platform's native form, where the separator is the
// backslash on Windows and '/' elsewhere.
namespace platform {

constexpr QChar nativeSeparator()
{
#ifdef Q_OS_WIN
    return QLatin1Char('\\');
#else
    return QLatin1Char('/');
#endif
}

// Turns a path as Qt gives it (always with '/') into the native form.
QString toNativePath(const QString& qtPath);

} // namespace platform
