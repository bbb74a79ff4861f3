#pragma once

#include "windows/thumbs/ThumbnailFileList.h"

#include <QWidget>
#include <array>

class MainWindow;
class QPushButton;
class ThumbnailImage;
struct ViewerState;
namespace platform {
class Platform;
}

// The thumbnail window: the bitmaps of currentFolder, ten to a page in two rows of five, with
// next and previous page buttons. A click on a thumbnail shows its file in the main window.
class ThumbnailWindow : public QWidget
{
    Q_OBJECT
public:
    ThumbnailWindow(ViewerState& module, platform::Platform& platform, MainWindow& main);
    ~ThumbnailWindow() override;

    std::array<QPushButton*, 2> pageButtons {}; // 0 "次" (next page), 1 "前" (previous page)
    thumbs::FileList files;
    std::array<ThumbnailImage*, 10> thumbnails {};

    void onLoad();
    void onResize();
    void onPageButtonClicked(int index);
    void onThumbnailClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the pictures of the filled slots of thumbPaths into thumbnails, all loaded at once.
    void loadPictures();

    ViewerState& module_;
    platform::Platform& platform_;
    MainWindow& main_;
};
