#include "windows/thumbs/ThumbnailLoader.h"

#include "platform/Twips.h"
#include "core/ThumbnailLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtConcurrent>
#include <cmath>
#include <vector>

namespace thumbs {

QSize thumbnailBound(float buttonHeight)
{
    QSize largest(1, 1);
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QSizeF twips = platform::twipsFromPixels(QSizeF(screen->size()));
        const Layout layout = thumbnailLayout(float(twips.width()), float(twips.height()), buttonHeight);
        const qreal ratio = screen->devicePixelRatio();
        // One pixel more than the cell's exact size: a cell's edges are rounded to whole pixels.
        const QSize cell(int(std::ceil(platform::pixelsFromTwips(layout.cellWidth) * ratio)) + 1,
            int(std::ceil(platform::pixelsFromTwips(layout.cellHeight) * ratio)) + 1);
        largest = largest.expandedTo(cell);
    }
    return largest;
}

PageLoads loadThumbnails(const paging::PagePaths& paths, const QSize& bound)
{
    PageLoads loads;
    std::vector<int> filled;
    for (int i = 0; i < paging::PageSize; ++i) {
        if (!paths.at(i).isEmpty())
            filled.push_back(i);
    }
    // The global pool runs one thread per core. Each task writes only its own slot.
    QtConcurrent::blockingMap(filled, [&paths, &loads, &bound](int slot) {
        loads.at(slot) = pictures::loadPictureScaled(paths.at(slot), bound);
    });
    return loads;
}

} // namespace thumbs
