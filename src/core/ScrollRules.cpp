/*
 * Computes the scroll view's geometry from sizes alone, keeping no state.
 */
#include "core/ScrollRules.h"

namespace scroll {

Extent viewportExtent(double inner, double picture)
{
    if (inner < picture)
        return { inner - BarThickness, true };
    return { inner, false };
}

Layout layoutFor(const QSizeF& inner, const QSizeF& picture)
{
    // Each direction is judged by the full inner size, so one bar never causes the other: inner
    // 1000 x 1000 with picture 1100 x 900 gives a viewport of 800 x 1000.
    const Extent width = viewportExtent(inner.width(), picture.width());
    const Extent height = viewportExtent(inner.height(), picture.height());
    const double w = inner.width();
    const double h = inner.height();
    return {
        QSizeF(width.viewport, height.viewport),
        width.barVisible,
        height.barVisible,
        QRectF(0, h - BarThickness, w - BarThickness, BarThickness),
        QRectF(w - BarThickness, 0, BarThickness, h - BarThickness),
    };
}

double pictureOffset(double picture, double viewport, int value)
{
    // Picture 1500 in viewport 1000 at value 50 gives -250.
    return -((picture - viewport) / 100) * double(value);
}

} // namespace scroll
