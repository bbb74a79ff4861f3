#include "windows/thumbs/ThumbnailWindow.h"

#include "core/ThumbnailLayout.h"
#include "core/ViewerState.h"
#include "platform/Ownership.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "core/ThumbnailLoader.h"

#include <QPushButton>
#include <algorithm>

namespace {

// Where the window first stands, its inner size, and a thumbnail's size before the first layout,
// in twips.
constexpr QRectF DesignGeometry(1845, 1785, 6135, 2370);
constexpr QSizeF DesignThumbnail(1095, 855);

} // namespace

ThumbnailWindow::ThumbnailWindow(ViewerState& state, platform::Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , state_(state)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(platform::wholePixels(DesignGeometry.left()), platform::wholePixels(DesignGeometry.top()),
        platform::wholePixels(DesignGeometry.width()), platform::wholePixels(DesignGeometry.height()));

    for (int i = 0; i < int(pageButtons.size()); ++i) {
        pageButtons.at(i) = platform::makeChild<QPushButton>(this);
        pageButtons.at(i)->setObjectName(QStringLiteral("Command1_%1").arg(i));
        platform::setGeometry(*pageButtons.at(i), QRectF(0, 0, thumbs::ButtonWidth, thumbs::ButtonHeight));
        connect(pageButtons.at(i), &QPushButton::clicked, this, [this, i] { onPageButtonClicked(i); });
    }
    for (int i = 0; i < paging::PageSize; ++i) {
        thumbnails.at(i) = platform::makeChild<ThumbnailImage>(this);
        thumbnails.at(i)->setObjectName(QStringLiteral("Image1_%1").arg(i));
        platform::setGeometry(*thumbnails.at(i), QRectF(QPointF(0, 0), DesignThumbnail));
        connect(thumbnails.at(i), &ImageControl::clicked, this, [this, i] { onThumbnailClicked(i); });
    }
    connect(&loader_, &thumbs::ThumbnailLoader::loaded, this, &ThumbnailWindow::onPictureLoaded);

    platform_.windowLoaded(*this);
    onLoad();
}

ThumbnailWindow::~ThumbnailWindow() = default;

void ThumbnailWindow::takePage(const paging::Page& page)
{
    state_.pageStart = page.start;
    state_.thumbPaths = page.paths;
    pageButtons.at(0)->setEnabled(page.nextEnabled);
    pageButtons.at(1)->setEnabled(page.previousEnabled);
}

void ThumbnailWindow::onLoad()
{
    platform::setCaption(*this, state_.currentFolder);

    files.setPath(state_.currentFolder);
    files.setPattern(QStringLiteral("*.bmp"));
    files.refresh();

    pageButtons.at(0)->setText(QStringLiteral("次"));
    pageButtons.at(1)->setText(QStringLiteral("前"));
    const paging::Page page = paging::firstPage(files.path(), files.names());

    platform::showHourglass(*this);
    takePage(page);
    for (int i = 0; i < paging::PageSize; ++i) {
        thumbnails.at(i)->setStretch(true);
        if (page.paths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(false);
    }
    loadPictures();
    finishPageIfComplete();
}

void ThumbnailWindow::onPageButtonClicked(int index)
{
    platform::showHourglass(*this);
    const paging::Page page = paging::turnedPage(state_.pageStart, index == 0, files.path(), files.names());
    takePage(page);
    for (int i = 0; i < paging::PageSize; ++i) {
        if (page.paths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(false);
    }
    loadPictures();
    for (int i = 0; i < paging::PageSize; ++i) {
        if (!page.paths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(true);
    }
    finishPageIfComplete();
}

void ThumbnailWindow::onThumbnailClicked(int index)
{
    const QString path = state_.thumbPaths.at(index);
    if (!path.isEmpty())
        emit thumbnailChosen(path);
}

void ThumbnailWindow::onResize()
{
    platform::showHourglass(*this);
    const float b = float(platform::geometry(*pageButtons.at(0)).height());
    const QSizeF inner = platform::innerSize(*this);
    const thumbs::Layout layout = thumbs::thumbnailLayout(float(inner.width()), float(inner.height()), b);

    platform::setGeometry(*pageButtons.at(0), layout.pageButtons.at(0));
    platform::setGeometry(*pageButtons.at(1), layout.pageButtons.at(1));
    for (int i = 0; i < paging::PageSize; ++i) {
        thumbnails.at(i)->setVisible(false);
        platform::setGeometry(*thumbnails.at(i), layout.thumbnails.at(i));
    }
    for (int i = 0; i < paging::PageSize; ++i) {
        if (!state_.thumbPaths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(true);
    }
    // A page still loading keeps its hourglass.
    if (!pageLoading())
        platform::showDefaultPointer(*this);
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    onResize();
}

void ThumbnailWindow::loadPictures()
{
    bound_ = thumbs::thumbnailBound(float(platform::geometry(*pageButtons.at(0)).height()));
    const thumbs::ThumbnailLoader::PageLoads atHand = loader_.request(state_.thumbPaths, bound_);
    for (int i = 0; i < paging::PageSize; ++i) {
        const bool filled = !state_.thumbPaths.at(i).isEmpty();
        waiting_.at(i) = filled && !atHand.at(i);
        // Until its own picture comes, a cell shows none: never one of the page before.
        showPicture(i, atHand.at(i).value_or(pictures::PictureLoad {}));
    }
}

void ThumbnailWindow::onPictureLoaded(const QString& path, const pictures::PictureLoad& load)
{
    for (int i = 0; i < paging::PageSize; ++i) {
        if (waiting_.at(i) && state_.thumbPaths.at(i) == path) {
            waiting_.at(i) = false;
            showPicture(i, load);
        }
    }
    finishPageIfComplete();
}

void ThumbnailWindow::showPicture(int slot, const pictures::PictureLoad& load)
{
    // A file that does not load leaves a marked cell; the rest of the page still shows.
    thumbnails.at(slot)->setPicture(load.picture);
    thumbnails.at(slot)->setFailed(!load.ok());
}

bool ThumbnailWindow::pageLoading() const
{
    return std::any_of(waiting_.begin(), waiting_.end(), [](bool waiting) { return waiting; });
}

void ThumbnailWindow::finishPageIfComplete()
{
    if (pageLoading())
        return;
    platform::showDefaultPointer(*this);
    QStringList around;
    for (const bool forward : { true, false }) {
        const paging::Page page = paging::turnedPage(state_.pageStart, forward, files.path(), files.names());
        if (page.start != state_.pageStart)
            around.append(QStringList(page.paths.begin(), page.paths.end()));
    }
    loader_.readAhead(around, bound_);
}
