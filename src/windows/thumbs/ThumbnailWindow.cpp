#include "windows/thumbs/ThumbnailWindow.h"

#include "core/ViewerState.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailLayout.h"
#include "windows/thumbs/ThumbnailLoader.h"

#include <QPushButton>

namespace {

// Where the window first stands, and its inner size, in twips.
constexpr double DesignLeft = 1845;
constexpr double DesignTop = 1785;
constexpr double DesignWidth = 6135;
constexpr double DesignHeight = 2370;
constexpr double ThumbnailWidth = 1095;
constexpr double ThumbnailHeight = 855;

} // namespace

ThumbnailWindow::ThumbnailWindow(ViewerState& module, platform::Platform& platform, MainWindow& main)
    : module_(module)
    , platform_(platform)
    , main_(main)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(platform::wholePixels(DesignLeft), platform::wholePixels(DesignTop),
        platform::wholePixels(DesignWidth), platform::wholePixels(DesignHeight));

    for (int i = 0; i < 2; ++i) {
        pageButtons.at(i) = new QPushButton(this);
        pageButtons.at(i)->setObjectName(QStringLiteral("Command1_%1").arg(i));
        platform::setGeometry(*pageButtons.at(i), QRectF(0, 0, thumbs::ButtonWidth, thumbs::ButtonHeight));
        connect(pageButtons.at(i), &QPushButton::clicked, this, [this, i] { onPageButtonClicked(i); });
    }
    for (int i = 0; i < 10; ++i) {
        thumbnails.at(i) = new ThumbnailImage(this);
        thumbnails.at(i)->setObjectName(QStringLiteral("Image1_%1").arg(i));
        platform::setGeometry(*thumbnails.at(i), QRectF(0, 0, ThumbnailWidth, ThumbnailHeight));
        connect(thumbnails.at(i), &ImageControl::clicked, this, [this, i] { onThumbnailClicked(i); });
    }

    platform_.windowLoaded(*this);
    onLoad();
}

ThumbnailWindow::~ThumbnailWindow() = default;

void ThumbnailWindow::onLoad()
{
    platform::setCaption(*this, module_.currentFolder);

    files.setPath(module_.currentFolder);
    files.setPattern(QStringLiteral("*.bmp"));
    files.refresh();

    pageButtons.at(0)->setText(QStringLiteral("次"));
    if (files.listCount() <= 10)
        pageButtons.at(0)->setEnabled(false);

    pageButtons.at(1)->setText(QStringLiteral("前"));
    pageButtons.at(1)->setEnabled(false);

    module_.pageStart = 0;

    platform::showHourglass(*this);
    for (int i = 0; i < 10; ++i) {
        thumbnails.at(i)->setStretch(true);
        if (i > files.listCount() - 1) {
            module_.thumbPaths.at(i).clear();
            thumbnails.at(i)->setVisible(false);
        } else {
            module_.thumbPaths.at(i) = files.path() + files.list(i);
        }
    }
    loadPictures();
    platform::showDefaultPointer(*this);
}

void ThumbnailWindow::onPageButtonClicked(int index)
{
    platform::showHourglass(*this);
    // Paging only reaches what the list holds (at most 32767 files), so this stays in 16 bits.
    module_.pageStart = qint16(index == 0 ? module_.pageStart + 10 : module_.pageStart - 10);

    pageButtons.at(0)->setEnabled(true);
    pageButtons.at(1)->setEnabled(true);
    if (module_.pageStart < 1) {
        module_.pageStart = 0;
        pageButtons.at(1)->setEnabled(false);
    }

    for (int i = 0; i < 10; ++i) {
        const int n = module_.pageStart + i;
        if (n > files.listCount() - 1) {
            module_.thumbPaths.at(i).clear();
            thumbnails.at(i)->setVisible(false);
            pageButtons.at(0)->setEnabled(false);
        } else {
            module_.thumbPaths.at(i) = files.path() + files.list(n);
        }
    }
    loadPictures();
    for (int i = 0; i < 10; ++i) {
        if (!module_.thumbPaths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(true);
    }
    platform::showDefaultPointer(*this);
}

void ThumbnailWindow::onThumbnailClicked(int index)
{
    const QString path = module_.thumbPaths.at(index);
    if (path.isEmpty())
        return;
    if (!main_.loadIntoSurfaces(path))
        showNotBitmapMessage(platform_, this);
}

void ThumbnailWindow::onResize()
{
    platform::showHourglass(*this);
    const float b = float(platform::geometry(*pageButtons.at(0)).height());
    const QSizeF inner = platform::innerSize(*this);
    const thumbs::Layout layout = thumbs::thumbnailLayout(float(inner.width()), float(inner.height()), b);

    platform::setGeometry(*pageButtons.at(0), layout.pageButtons.at(0));
    platform::setGeometry(*pageButtons.at(1), layout.pageButtons.at(1));
    for (int i = 0; i < 10; ++i) {
        thumbnails.at(i)->setVisible(false);
        platform::setGeometry(*thumbnails.at(i), layout.thumbnails.at(i));
    }
    for (int i = 0; i < 10; ++i) {
        if (!module_.thumbPaths.at(i).isEmpty())
            thumbnails.at(i)->setVisible(true);
    }
    platform::showDefaultPointer(*this);
}

void ThumbnailWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    onResize();
}

void ThumbnailWindow::loadPictures()
{
    const QSize bound = thumbs::thumbnailBound(float(platform::geometry(*pageButtons.at(0)).height()));
    const std::array<platform::PictureLoad, 10> loads = thumbs::loadThumbnails(module_.thumbPaths, bound);
    for (int i = 0; i < 10; ++i) {
        const platform::PictureLoad& load = loads.at(i);
        // A file that does not load leaves a marked cell; the rest of the page still shows.
        thumbnails.at(i)->setPicture(load.picture);
        thumbnails.at(i)->setFailed(!module_.thumbPaths.at(i).isEmpty() && !load.ok());
    }
}
