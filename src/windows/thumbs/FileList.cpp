#include "windows/thumbs/FileList.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>
#include <vector>

namespace thumbs {

void FileList::refresh()
{
    names_.clear();
    // A relative path (the folder rule's "ERROR") would name a folder under wherever the program
    // happens to run.
    const QFileInfo folder(path_);
    if (path_.isEmpty() || folder.isRelative() || !folder.isDir())
        return;
    // Without QDir::CaseSensitive the name filter ignores case.
    QStringList names = QDir(path_).entryList({ pattern_ }, QDir::Files, QDir::NoSort);
    // The C locale's collator compares code points and ignores numeric mode; the program speaks
    // Japanese, so sort as a Japanese user would then.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Keys made once per name: a folder of photos can hold thousands.
    std::vector<std::pair<QCollatorSortKey, QString>> keyed;
    keyed.reserve(std::size_t(names.size()));
    for (const QString& name : names)
        keyed.emplace_back(collator.sortKey(name), name);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        // Names equal to the collator ("a.bmp", "A.bmp") still need a fixed order between refreshes.
        return order != 0 ? order < 0 : a.second < b.second;
    });
    names.clear();
    for (const auto& entry : keyed)
        names.append(entry.second);
    if (names.size() > MaxCount)
        names.erase(names.begin() + MaxCount, names.end());
    names_ = std::move(names);
}

} // namespace thumbs
