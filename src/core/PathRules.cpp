#include "core/PathRules.h"

QString folderOfPath(const QString& path, QChar separator)
{
    qsizetype from = 0;
    qint16 taken = 0;
    for (;;) {
        // Checked before searching again: the 20th separator is refused even when it is the last.
        if (taken >= 20)
            return folderOfPathError;
        const qsizetype at = path.indexOf(separator, from);
        if (at < 0)
            return path.left(from);
        from = at + 1;
        ++taken;
    }
}

bool isBitmapName(const QString& path)
{
    return path.size() > 4 && path.right(4).toLower() == QLatin1String(".bmp");
}
