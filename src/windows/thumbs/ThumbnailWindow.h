#pragma once

#include "core/ThumbnailLoader.h"
#include "core/ThumbnailPaging.h"
#include "windows/thumbs/ThumbnailFileList.h"

#include <QSize>
#include <QWidget>
#include <array>

class QPushButton;
class ThumbnailImage;
namespace platform {
class Platform;
}

// The thumbnail window: the bitmaps of a folder, ten to a page in two rows of five, with next and
// previous page buttons. A click on a thumbnail reports its file by thumbnailChosen().
// A window of its own above parent, which owns it; it deletes itself when closed.
//
// A page's cells fill as their pictures are decoded in the background; the hourglass stays until
// every filled cell has its picture or is marked failed. Once a page is complete, the pages either
// side of it are read ahead.
//
// Tab and the arrow keys move the focus between the filled thumbnails; Space or Enter on one is a
// click.
class ThumbnailWindow : public QWidget
{
    Q_OBJECT
public:
    // folder: the folder of the file last opened, ending with a separator, as the main window holds it.
    ThumbnailWindow(platform::Platform& platform, const QString& folder, QWidget* parent);
    ~ThumbnailWindow() override;

signals:
    // The user clicked the thumbnail of path.
    void thumbnailChosen(const QString& path);
    // Nothing is left to decode, neither for the page shown nor read ahead.
    void readingDone();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The arrow keys move the focus between the filled thumbnails.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLoad();
    // The folder's names have been read: the first page.
    void onListed(const QStringList& names);
    void onResize();
    void onPageButtonClicked(bool forward);
    void onThumbnailClicked(int slot);

    // Makes page the current one: its paths and the buttons.
    void takePage(const paging::Page& page);
    // Puts into thumbnails_ the pictures of the filled slots of the page that are at hand, and asks
    // for the others.
    void loadPictures();
    void onPictureLoaded(const QString& path, const pictures::PictureLoad& load);
    void showPicture(int slot, const pictures::PictureLoad& load);
    // Whether some filled cell of the page shown still waits for its picture.
    bool pageLoading() const;
    // Once the page is complete: the default pointer, and the pages either side read ahead.
    void finishPageIfComplete();

    platform::Platform& platform_;
    QString folder_;
    thumbs::ThumbnailFileList files_;
    // The folder is being listed, off this thread.
    bool listing_ = false;
    // The page shown: the index of its first file in files_ and the path in each slot.
    paging::Page page_;
    QPushButton* nextPageButton_ = nullptr;
    QPushButton* previousPageButton_ = nullptr;
    std::array<ThumbnailImage*, paging::PageSize> thumbnails_ {};
    thumbs::ThumbnailLoader loader_;
    std::array<bool, paging::PageSize> waiting_ {};
    QSize bound_;
};
