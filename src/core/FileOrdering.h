#pragma once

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

} // namespace filenames
