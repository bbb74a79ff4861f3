#include "core/WindowPlacement.h"

#include <QList>
#include <algorithm>

namespace placement {
namespace {

double coveredArea(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.isValid() ? both.width() * both.height() : 0;
}

// The nearest place to `wanted` that lies within `low`..`high` for a window `length` long; the low
// end wins when the window is longer than the range.
double clamped(double wanted, double length, double low, double high)
{
    return std::max(low, std::min(wanted, high - length));
}

} // namespace

QRectF besideOwner(const QRectF& screen, const QRectF& owner, const QRectF& kept, const QSizeF& size)
{
    const auto onScreen = [&](double x, double y) {
        return QRectF(clamped(x, size.width(), screen.left(), screen.right()),
            clamped(y, size.height(), screen.top(), screen.bottom()), size.width(), size.height());
    };
    // The preferred places first, so that they win a tie.
    QList<QRectF> places = {
        onScreen(owner.right(), owner.top()),
        onScreen(owner.left() - size.width(), owner.top()),
        onScreen(owner.left(), owner.bottom()),
        onScreen(owner.left(), owner.top() - size.height()),
    };
    const double xs[] = { screen.left(), screen.right() - size.width(), owner.left(), owner.right(),
        owner.left() - size.width(), owner.right() - size.width() };
    const double ys[] = { screen.top(), screen.bottom() - size.height(), kept.bottom(), owner.top(),
        owner.bottom(), owner.top() - size.height() };
    for (const double y : ys) {
        for (const double x : xs)
            places.append(onScreen(x, y));
    }

    QRectF best = places.first();
    double bestKept = coveredArea(best, kept);
    double bestOwner = coveredArea(best, owner);
    for (const QRectF& place : places) {
        const double onKept = coveredArea(place, kept);
        const double onOwner = coveredArea(place, owner);
        if (onKept < bestKept || (onKept == bestKept && onOwner < bestOwner)) {
            best = place;
            bestKept = onKept;
            bestOwner = onOwner;
        }
    }
    return best;
}

} // namespace placement
