#pragma once

#include "platform/Paths.h"

#include <QString>
#include <QStringList>

// How the program's file lists choose and order names: the chooser's and the thumbnail window's.
namespace filenames {

// The names that match a pattern such as "*.bmp", letter case ignored on every platform.
QStringList matching(const QStringList& names, const QString& pattern);

// Names in the order a user expects: by the user's language, numbers by value ("2" before "10"),
// letter case not deciding unless the names are otherwise equal; always the same order for the
// same names.
void sortForUser(QStringList& names);

// The name after (forward) or before name in names, which sortForUser has ordered; empty at either
// end. Names are the same as the file system takes them (nameCase); a name that is not among them
// counts from the place the order would give it.
QString neighbour(const QStringList& names, const QString& name, bool forward,
    Qt::CaseSensitivity nameCase = platform::fileNameCase());

} // namespace filenames
