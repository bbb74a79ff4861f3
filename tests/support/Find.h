#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// The control a test reaches for by its object name, as a user reaches it by sight. A missing one
// ends the test program at once, naming it, rather than failing later on a null pointer.
template <typename T> T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no child named %s of the type asked for", qPrintable(window.objectName()), name);
    return found;
}
