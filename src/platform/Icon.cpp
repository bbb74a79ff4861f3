/*
 * Loads the program's icon from PNG resources, one for each listed size, either together as one
 * icon or singly as an image.
 */
#include "platform/Icon.h"

namespace platform {
namespace {

QString iconResource(int size)
{
    return QStringLiteral(":/icons/hicolor/%1x%1/apps/pikomiru.png").arg(size);
}

} // namespace

QIcon programIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addFile(iconResource(size), QSize(size, size));
    return icon;
}

QImage programIconImage(int size)
{
    return QImage(iconResource(size));
}

} // namespace platform
