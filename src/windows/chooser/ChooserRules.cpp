/*
 * Builds and splits folder paths, matches names against a wildcard and puts names in display
 * order, all on strings alone without reading the disk.
 */
#include "windows/chooser/ChooserRules.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace chooser {

QString joinFolderAndName(const QString& folder, const QString& name, QChar separator)
{
    QString path = folder;
    if (!path.endsWith(separator))
        path += separator;
    return path + name;
}

QStringList folderChain(const QString& folder, const QString& driveRoot, QChar separator)
{
    QStringList chain { driveRoot };
    if (!folder.startsWith(driveRoot))
        return chain;
    const QStringList names = folder.mid(driveRoot.size()).split(separator, Qt::SkipEmptyParts);
    QString path = driveRoot;
    for (const QString& name : names) {
        path = joinFolderAndName(path, name, separator);
        chain.append(path);
    }
    return chain;
}

QString folderName(const QString& folder, const QString& driveRoot, QChar separator)
{
    if (folder == driveRoot)
        return folder;
    return folder.section(separator, -1, -1, QString::SectionSkipEmpty);
}

bool matchesPattern(const QString& name, const QString& pattern)
{
    // The converted expression is anchored at both ends: *.bmp matches A.BMP but not a.bmp.bak.
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption);
    return expression.match(name).hasMatch();
}

void sortForUser(QStringList& names)
{
    // Qt's C locale compares code points and ignores the numeric mode; a user gets Japanese order.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Japanese, QLocale::Japan);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Numeric mode puts 2.bmp before 10.bmp; names that differ only in case compare equal and
        // fall back to code unit order.
        return order != 0 ? order < 0 : a < b;
    });
}

} // namespace chooser
