#include "core/ViewerState.h"

QString folderOfPath(QString& path, QChar separator)
{
    QString result;
    qint16 taken = 0;
    for (;;) {
        // Checked before searching again: the 20th separator is refused even when it is the last.
        if (taken >= 20)
            return folderOfPathError;
        const qsizetype at = path.indexOf(separator);
        if (at < 0)
            return result;
        result += path.left(at + 1);
        path = path.mid(at + 1);
        ++taken;
    }
}

bool isBitmapName(const QString& path)
{
    return path.size() > 4 && path.right(4).toLower() == QLatin1String(".bmp");
}
