#include "core/ThumbnailLayout.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace thumbs {
namespace {

constexpr int Gutter = 20;
// The largest positions are 4 * W + 100 ("前" and the fifth column) and 2 * H + 60 (the buttons'
// top); these are the largest cells that keep them within 32767.
constexpr int LargestCellWidth = (32767 - 100) / 4;
constexpr int LargestCellHeight = (32767 - 60) / 2;

qint16 cellSize(float exact, int largest)
{
    if (!std::isfinite(exact))
        return exact > 0 ? qint16(largest) : 0;
    // Half to even, whatever rounding mode someone else left set.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float rounded = std::nearbyint(exact);
    std::fesetround(saved);
    return qint16(std::clamp(rounded, 0.0f, float(largest)));
}

} // namespace

Layout thumbnailLayout(float innerWidth, float innerHeight, float buttonHeight)
{
    Layout layout;
    const qint16 H = cellSize(((innerHeight - buttonHeight) - 80) / 2, LargestCellHeight);
    const qint16 W = cellSize((innerWidth - 120) / 5, LargestCellWidth);
    layout.cellWidth = W;
    layout.cellHeight = H;

    const qint16 buttonsTop = qint16(2 * H + 60);
    layout.nextPageButton = QRectF(qint16(3 * W + 80), buttonsTop, ButtonWidth, buttonHeight);
    layout.previousPageButton = QRectF(qint16(4 * W + 100), buttonsTop, ButtonWidth, buttonHeight);

    for (int i = 0; i < paging::PageSize; ++i) {
        qint16 left;
        qint16 top;
        if (i < 5) {
            left = qint16((i + 1) * Gutter + i * W);
            top = 20;
        } else {
            left = qint16((i - 5) * W + (i - 4) * Gutter);
            top = qint16(H + 40);
        }
        layout.thumbnails[i] = QRectF(left, top, W, H);
    }
    return layout;
}

} // namespace thumbs
