/*
 * Converts between twips and pixels with one factor, read afresh from the primary screen at each
 * call, so results follow a change of its logical DPI.
 */
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

double twipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A missing screen or a DPI of zero or less falls back to 96, so pixelsFromTwips never divides
    // by a negative factor.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double pixelsFromTwips(double twips)
{
    return twips / twipsPerPixel();
}

double twipsFromPixels(double pixels)
{
    return pixels * twipsPerPixel();
}

QSizeF twipsFromPixels(QSizeF pixels)
{
    return pixels * twipsPerPixel();
}

QRectF twipsFromPixels(QRectF pixels)
{
    const double t = twipsPerPixel();
    return { pixels.x() * t, pixels.y() * t, pixels.width() * t, pixels.height() * t };
}

int wholePixels(double twips)
{
    // lround takes halves away from zero: at 96 DPI, 22.5 twips are 1.5 pixels and give 2.
    return static_cast<int>(std::lround(pixelsFromTwips(twips)));
}

double screenWidthTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? twipsFromPixels(screen->size().width()) : 0.0;
}

double screenHeightTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? twipsFromPixels(screen->size().height()) : 0.0;
}

} // namespace platform
