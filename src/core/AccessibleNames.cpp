/*
 * Builds the spoken texts from the values passed in and keeps no state; a thumbnail's description
 * extends its place text.
 */
#include "core/AccessibleNames.h"

#include "platform/Paths.h"

#include <algorithm>

namespace accessible {

QString pictureName(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("画像なし");
    // Windows takes '/' as well as its own separator.
    const qsizetype cut
        = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(platform::nativeSeparator()));
    // Without a separator cut is -1, so the whole path is kept.
    const QString name = path.mid(cut + 1);
    return platform::displayPath(name.isEmpty() ? path : name);
}

QString placeInFolder(int index, int count)
{
    if (index < 0 || index >= count)
        return {};
    return QStringLiteral("%1 / %2").arg(index + 1).arg(count);
}

QString thumbnailDescription(int index, int count, bool failed)
{
    QString place = placeInFolder(index, count);
    // A cell with no file gets an empty description even when failed is set.
    if (!failed || place.isEmpty())
        return place;
    return place + QStringLiteral("、表示できません");
}

} // namespace accessible
