#pragma once

#include <QRectF>
#include <QSizeF>

// The scroll view's rules in twips: where Load puts the viewport and the bars for a picture of a
// given size, and where a bar value puts the picture. Floating point throughout, uncut.
namespace scroll {

// Thickness of a bar, and what the viewport gives up in a direction whose bar is shown.
inline constexpr double BarThickness = 200;
inline constexpr int BarMinimum = 0;
inline constexpr int BarMaximum = 100;
inline constexpr int SmallChange = 2;
inline constexpr int LargeChange = 20;

// One direction: the bar is shown only when the picture is strictly longer than the inner area.
struct Extent
{
    double viewport;
    bool barVisible;
};
Extent viewportExtent(double inner, double picture);

struct Layout
{
    QSizeF viewport; // viewport's size; it sits at 0, 0
    bool hscrollVisible = false;
    bool vscrollVisible = false;
    // Both bars are placed whether shown or not.
    QRectF hscroll;
    QRectF vscroll;
};
Layout layoutFor(const QSizeF& inner, const QSizeF& picture);

// Left (top) of the picture in the viewport for a bar value: each unit moves it by a hundredth of
// the part that does not fit.
double pictureOffset(double picture, double viewport, int value);

} // namespace scroll
