#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Windows and controls are measured in twips (1/1440 inch); Qt measures in device-independent
// pixels. This is the one conversion between the two.
namespace platform {

// Twips per device-independent pixel of the primary screen: 1440 / logical DPI (15 at 96 DPI).
double twipsPerPixel();

double pixelsFromTwips(double twips);
double twipsFromPixels(double pixels);
QSizeF twipsFromPixels(QSizeF pixels);
QRectF twipsFromPixels(QRectF pixels);

// Nearest whole pixel for a twip measure, for handing to Qt's integer geometry.
int wholePixels(double twips);

double screenWidthTwips();
double screenHeightTwips();

} // namespace platform
