#include "windows/thumbs/ThumbnailWindow.h"

#include "core/AccessibleNames.h"
#include "core/BriefWait.h"
#include "core/ThumbnailFocus.h"
#include "core/ThumbnailLayout.h"
#include "core/UnjoinedPool.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/controls/Accessibility.h"
#include "windows/thumbs/ThumbnailImage.h"

#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// Where the window first stands, its inner size, and a thumbnail's size before the first layout,
// in twips.
constexpr QRectF DesignGeometry(1845, 1785, 6135, 2370);
constexpr QSizeF DesignThumbnail(1095, 855);
// How long opening waits for the folder's names: a working disk lists it well within this, and the
// first page comes up with the window, as if listed in place; a slow one fills the page when it can.
constexpr std::chrono::milliseconds ListWait(40);

} // namespace

ThumbnailWindow::ThumbnailWindow(platform::Platform& platform, const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , platform_(platform)
    , folder_(folder)
{
    setObjectName(QStringLiteral("Form2"));
    accessibility::registerRoles();
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(platform::wholePixels(DesignGeometry.left()), platform::wholePixels(DesignGeometry.top()),
        platform::wholePixels(DesignGeometry.width()), platform::wholePixels(DesignGeometry.height()));

    // Created before the page buttons, so that Tab goes through the thumbnails first (an empty one is
    // hidden and so passed over), then to 次 and 前.
    for (int i = 0; i < paging::PageSize; ++i) {
        thumbnails_.at(i) = new ThumbnailImage(this);
        thumbnails_.at(i)->setObjectName(QStringLiteral("Image1_%1").arg(i));
        thumbnails_.at(i)->setAccessibleName(accessible::pictureName(QString()));
        platform::setGeometry(*thumbnails_.at(i), QRectF(QPointF(0, 0), DesignThumbnail));
        connect(thumbnails_.at(i), &ImageControl::clicked, this, [this, i] { onThumbnailClicked(i); });
    }
    nextPageButton_ = new QPushButton(this);
    nextPageButton_->setObjectName(QStringLiteral("Command1_0"));
    previousPageButton_ = new QPushButton(this);
    previousPageButton_->setObjectName(QStringLiteral("Command1_1"));
    for (QPushButton* button : { nextPageButton_, previousPageButton_ }) {
        platform::setGeometry(*button, QRectF(0, 0, thumbs::ButtonWidth, thumbs::ButtonHeight));
        // Enter on a focused button presses it, as Space does (Qt does so by itself only in a dialog).
        button->setAutoDefault(true);
        const bool forward = button == nextPageButton_;
        connect(button, &QPushButton::clicked, this, [this, forward] { onPageButtonClicked(forward); });
    }
    connect(&loader_, &thumbs::ThumbnailLoader::loaded, this, &ThumbnailWindow::onPictureLoaded);
    connect(&loader_, &thumbs::ThumbnailLoader::becameIdle, this, &ThumbnailWindow::readingDone);

    onLoad();
}

ThumbnailWindow::~ThumbnailWindow() = default;

void ThumbnailWindow::takePage(const paging::Page& page)
{
    page_ = page;
    nextPageButton_->setEnabled(page.nextEnabled);
    previousPageButton_->setEnabled(page.previousEnabled);
}

void ThumbnailWindow::onLoad()
{
    platform::setCaption(*this, folder_);

    files_.setPath(folder_);
    files_.setPattern(QStringLiteral("*.bmp"));

    nextPageButton_->setText(QStringLiteral("次"));
    previousPageButton_->setText(QStringLiteral("前"));

    platform::showHourglass(*this);
    for (ThumbnailImage* thumbnail : thumbnails_)
        thumbnail->setStretch(true);
    listing_ = true;
    const std::optional<QStringList> names = workers::runWaitingBriefly<QStringList>(
        workers::UnjoinedPool::looks(),
        [folder = files_.path(), pattern = files_.pattern()] {
            return thumbs::ThumbnailFileList::read(folder, pattern);
        },
        ListWait, this, [this](const QStringList& late) { onListed(late); });
    if (names) {
        onListed(*names);
        return;
    }
    // Until the folder is listed the page is empty, its buttons off.
    takePage({});
    for (ThumbnailImage* thumbnail : thumbnails_)
        thumbnail->setVisible(false);
}

void ThumbnailWindow::onListed(const QStringList& names)
{
    listing_ = false;
    files_.setNames(names);
    const paging::Page page = paging::firstPage(files_.path(), files_.names());
    takePage(page);
    for (int i = 0; i < paging::PageSize; ++i)
        thumbnails_.at(i)->setVisible(!page.paths.at(i).isEmpty());
    loadPictures();
    finishPageIfComplete();
}

void ThumbnailWindow::onPageButtonClicked(bool forward)
{
    platform::showHourglass(*this);
    const paging::Page page = paging::turnedPage(page_.start, forward, files_.path(), files_.names());
    takePage(page);
    for (int i = 0; i < paging::PageSize; ++i) {
        if (page.paths.at(i).isEmpty())
            thumbnails_.at(i)->setVisible(false);
    }
    loadPictures();
    for (int i = 0; i < paging::PageSize; ++i) {
        if (!page.paths.at(i).isEmpty())
            thumbnails_.at(i)->setVisible(true);
    }
    finishPageIfComplete();
}

void ThumbnailWindow::onThumbnailClicked(int slot)
{
    const QString path = page_.paths.at(slot);
    if (!path.isEmpty())
        emit thumbnailChosen(path);
}

void ThumbnailWindow::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys that the focused thumbnail leaves to its window.
    static const QHash<int, thumbs::Arrow> arrows { { Qt::Key_Left, thumbs::Arrow::Left },
        { Qt::Key_Right, thumbs::Arrow::Right }, { Qt::Key_Up, thumbs::Arrow::Up },
        { Qt::Key_Down, thumbs::Arrow::Down } };
    const auto focused = std::find(thumbnails_.begin(), thumbnails_.end(), focusWidget());
    const auto arrow = arrows.constFind(event->key());
    if (focused == thumbnails_.end() || arrow == arrows.constEnd()
        || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int from = int(focused - thumbnails_.begin());
    thumbnails_.at(thumbs::movedFocus(page_.paths, from, *arrow))->setFocus(Qt::OtherFocusReason);
    event->accept();
}

void ThumbnailWindow::onResize()
{
    platform::showHourglass(*this);
    const float b = float(platform::geometry(*nextPageButton_).height());
    const QSizeF inner = platform::innerSize(*this);
    const thumbs::Layout layout = thumbs::thumbnailLayout(float(inner.width()), float(inner.height()), b);

    platform::setGeometry(*nextPageButton_, layout.nextPageButton);
    platform::setGeometry(*previousPageButton_, layout.previousPageButton);
    // Hiding the focused thumbnail would pass the focus on to 次; it comes back once shown again.
    QWidget* focused = focusWidget();
    for (int i = 0; i < paging::PageSize; ++i) {
        thumbnails_.at(i)->setVisible(false);
        platform::setGeometry(*thumbnails_.at(i), layout.thumbnails.at(i));
    }
    for (int i = 0; i < paging::PageSize; ++i) {
        if (!page_.paths.at(i).isEmpty())
            thumbnails_.at(i)->setVisible(true);
    }
    if (focused && std::find(thumbnails_.begin(), thumbnails_.end(), focused) != thumbnails_.end()
        && focused->isVisible())
        focused->setFocus(Qt::OtherFocusReason);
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
    bound_ = thumbs::thumbnailBound(float(platform::geometry(*nextPageButton_).height()));
    const thumbs::ThumbnailLoader::PageLoads atHand = loader_.request(page_.paths, bound_);
    for (int i = 0; i < paging::PageSize; ++i) {
        const bool filled = !page_.paths.at(i).isEmpty();
        waiting_.at(i) = filled && !atHand.at(i);
        // Until its own picture comes, a cell shows none: never one of the page before.
        showPicture(i, atHand.at(i).value_or(pictures::PictureLoad {}));
    }
}

void ThumbnailWindow::onPictureLoaded(const QString& path, const pictures::PictureLoad& load)
{
    for (int i = 0; i < paging::PageSize; ++i) {
        if (waiting_.at(i) && page_.paths.at(i) == path) {
            waiting_.at(i) = false;
            showPicture(i, load);
        }
    }
    finishPageIfComplete();
}

void ThumbnailWindow::showPicture(int slot, const pictures::PictureLoad& load)
{
    ThumbnailImage& thumbnail = *thumbnails_.at(slot);
    // A file that does not load leaves a marked cell; the rest of the page still shows.
    thumbnail.setPicture(load.picture);
    const bool failed = !load.ok();
    thumbnail.setFailed(failed);
    // Named by its file, as a reader of the screen sees it; waiting for its picture is not failing.
    const QString path = page_.paths.at(slot);
    thumbnail.setAccessibleName(accessible::pictureName(path));
    thumbnail.setAccessibleDescription(accessible::thumbnailDescription(
        page_.start + slot, int(files_.names().size()), failed && !waiting_.at(slot) && !path.isEmpty()));
}

bool ThumbnailWindow::pageLoading() const
{
    return listing_ || std::any_of(waiting_.begin(), waiting_.end(), [](bool waiting) { return waiting; });
}

void ThumbnailWindow::finishPageIfComplete()
{
    if (pageLoading())
        return;
    platform::showDefaultPointer(*this);
    QStringList around;
    for (const bool forward : { true, false }) {
        const paging::Page page = paging::turnedPage(page_.start, forward, files_.path(), files_.names());
        if (page.start != page_.start)
            around.append(QStringList(page.paths.begin(), page.paths.end()));
    }
    loader_.readAhead(around, bound_);
}
