/*
 * Works on text alone, without looking at the disk; folderChain grows its paths through
 * joinFolderAndName, so a root's own separator is not doubled.
 */
#include "core/ChooserRules.h"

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
    // Empty parts are skipped, so a trailing separator does no harm: "C:/a/b/" gives "b".
    return folder.section(separator, -1, -1, QString::SectionSkipEmpty);
}

int indentSteps(int level, int deepest, int stepWidth, int listWidth)
{
    if (level <= 0 || stepWidth <= 0)
        return 0;
    // With listWidth 240 and stepWidth 16, most is 5; at deepest 8, levels 1 to 3 get 0 steps and
    // level 8 gets 5.
    const int most = std::max(0, listWidth / 3 / stepWidth);
    return std::max(0, level - std::max(0, deepest - most));
}

} // namespace chooser
