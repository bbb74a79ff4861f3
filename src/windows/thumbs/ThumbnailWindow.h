#pragma once

#include "core/ThumbnailPaging.h"
#include "windows/thumbs/ThumbnailFileList.h"
#include "core/ThumbnailLoader.h"

#include <QSize>
#include <QWidget>
#include <array>

class QPushButton;
class ThumbnailImage;
struct ViewerState;
namespace paging {
struct Page;
}
namespace platform {
class Platform;
}

// The thumbnail window: the bitmaps of currentFolder, ten to a page in two rows of five, with
// next and previous page buttons. A click on a thumbnail reports its file by thumbnailChosen().
// A window of its own above parent, which owns it; it deletes itself when closed.
//
// A page's cells fill as their pictures are decoded in the background; the hourglass stays until
// every filled cell has its picture or is marked failed. Once a page is complete, the pages either
// side of it are read ahead.
class ThumbnailWindow : public QWidget
{
    Q_OBJECT
public:
    ThumbnailWindow(ViewerState& state, platform::Platform& platform, QWidget* parent);
    ~ThumbnailWindow() override;

    std::array<QPushButton*, 2> pageButtons {}; // 0 "次" (next page), 1 "前" (previous page)
    thumbs::ThumbnailFileList files;
    std::array<ThumbnailImage*, paging::PageSize> thumbnails {};

    void onLoad();
    void onResize();
    void onPageButtonClicked(int index);
    void onThumbnailClicked(int index);

    // Whether some filled cell of the page shown still waits for its picture.
    bool pageLoading() const;
    const thumbs::ThumbnailLoader& loader() const { return loader_; }

signals:
    // The user clicked the thumbnail of path.
    void thumbnailChosen(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes page the current one: the shared state and the buttons.
    void takePage(const paging::Page& page);
    // Puts into thumbnails the pictures of the filled slots of thumbPaths that are at hand, and asks
    // for the others.
    void loadPictures();
    void onPictureLoaded(const QString& path, const pictures::PictureLoad& load);
    void showPicture(int slot, const pictures::PictureLoad& load);
    // Once the page is complete: the default pointer, and the pages either side read ahead.
    void finishPageIfComplete();

    ViewerState& state_;
    platform::Platform& platform_;
    thumbs::ThumbnailLoader loader_;
    std::array<bool, paging::PageSize> waiting_ {};
    QSize bound_;
};
