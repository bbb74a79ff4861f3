#pragma once

#include "core/ThumbnailPaging.h"
#include "windows/thumbs/ThumbnailFileList.h"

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

signals:
    // The user clicked the thumbnail of path.
    void thumbnailChosen(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes page the current one: the shared state and the buttons.
    void takePage(const paging::Page& page);
    // Puts the pictures of the filled slots of thumbPaths into thumbnails, all loaded at once.
    void loadPictures();

    ViewerState& state_;
    platform::Platform& platform_;
};
