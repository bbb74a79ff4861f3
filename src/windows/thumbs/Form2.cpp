/*
 * Shows a folder's bitmaps ten to a page and passes a clicked one to the main window. Form_Load
 * lists the folder and fills ThumbPaths, Command1_Click refills it from PageStart, and both then
 * call loadPictures, which holds the GUI thread until the page is read. PageStart and ThumbPaths
 * live in the shared Module1, not in the window. An empty path marks an unused slot, and clicks,
 * resizing and loading all go by it.
 */
#include "windows/thumbs/Form2.h"

#include "core/Module1.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/main/Form1.h"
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

Form2::Form2(Module1& module, platform::Platform& platform, Form1& main)
    : module_(module)
    , platform_(platform)
    , main_(main)
{
    setObjectName(QStringLiteral("Form2"));
    // Closing deletes the window, so it must be made with new, and no pointer to it may be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt holds a hidden widget's resize event back until it is shown, so Form_Resize first runs
    // when the buttons and cells it uses exist.
    setGeometry(platform::wholePixels(DesignLeft), platform::wholePixels(DesignTop),
        platform::wholePixels(DesignWidth), platform::wholePixels(DesignHeight));

    for (int i = 0; i < 2; ++i) {
        Command1.at(i) = new QPushButton(this);
        Command1.at(i)->setObjectName(QStringLiteral("Command1_%1").arg(i));
        platform::setGeometry(*Command1.at(i), QRectF(0, 0, thumbs::ButtonWidth, thumbs::ButtonHeight));
        connect(Command1.at(i), &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    for (int i = 0; i < 10; ++i) {
        Image1.at(i) = new ThumbnailImage(this);
        Image1.at(i)->setObjectName(QStringLiteral("Image1_%1").arg(i));
        platform::setGeometry(*Image1.at(i), QRectF(0, 0, ThumbnailWidth, ThumbnailHeight));
        connect(Image1.at(i), &ImageControl::clicked, this, [this, i] { Image1_Click(i); });
    }

    platform_.windowLoaded(*this);
    Form_Load();
}

Form2::~Form2() = default;

void Form2::Form_Load()
{
    setWindowTitle(module_.CurrentFolder);

    File1.setPath(module_.CurrentFolder);
    File1.setPattern(QStringLiteral("*.bmp"));
    File1.refresh();

    Command1.at(0)->setText(QStringLiteral("次"));
    if (File1.listCount() <= 10)
        Command1.at(0)->setEnabled(false);

    Command1.at(1)->setText(QStringLiteral("前"));
    Command1.at(1)->setEnabled(false);

    module_.PageStart = 0;

    platform::showHourglass(*this);
    for (int i = 0; i < 10; ++i) {
        Image1.at(i)->setStretch(true);
        // With 3 files, slots 0 to 2 get paths and 3 to 9 are cleared and hidden; an empty list
        // clears all ten.
        if (i > File1.listCount() - 1) {
            module_.ThumbPaths.at(i).clear();
            Image1.at(i)->setVisible(false);
        } else {
            module_.ThumbPaths.at(i) = File1.path() + File1.list(i);
        }
    }
    loadPictures();
    platform::showDefaultPointer(*this);
}

void Form2::Command1_Click(int index)
{
    platform::showHourglass(*this);
    // Paging only reaches what the list holds (at most 32767 files), so this stays in 16 bits.
    module_.PageStart = qint16(index == 0 ? module_.PageStart + 10 : module_.PageStart - 10);

    // Both go on first, and the checks below switch off what does not apply: with 25 files, next
    // from 10 gives 20, slots 0 to 4 take files 20 to 24, and the slots past the end turn next
    // off.
    Command1.at(0)->setEnabled(true);
    Command1.at(1)->setEnabled(true);
    if (module_.PageStart < 1) {
        module_.PageStart = 0;
        Command1.at(1)->setEnabled(false);
    }

    for (int i = 0; i < 10; ++i) {
        const int n = module_.PageStart + i;
        if (n > File1.listCount() - 1) {
            module_.ThumbPaths.at(i).clear();
            Image1.at(i)->setVisible(false);
            Command1.at(0)->setEnabled(false);
        } else {
            module_.ThumbPaths.at(i) = File1.path() + File1.list(n);
        }
    }
    loadPictures();
    // Cells hidden by a short page come back only now, with their new pictures already set, so no
    // older one flashes up.
    for (int i = 0; i < 10; ++i) {
        if (!module_.ThumbPaths.at(i).isEmpty())
            Image1.at(i)->setVisible(true);
    }
    platform::showDefaultPointer(*this);
}

void Form2::Image1_Click(int index)
{
    const QString path = module_.ThumbPaths.at(index);
    if (path.isEmpty())
        return;
    if (!main_.LoadIntoSurfaces(path))
        ShowNotBmpMessage(platform_, this);
}

void Form2::Form_Resize()
{
    platform::showHourglass(*this);
    const float b = float(platform::geometry(*Command1.at(0)).height());
    const QSizeF inner = platform::innerSize(*this);
    const thumbs::Layout layout = thumbs::thumbnailLayout(float(inner.width()), float(inner.height()), b);

    platform::setGeometry(*Command1.at(0), layout.Command1.at(0));
    platform::setGeometry(*Command1.at(1), layout.Command1.at(1));
    // Visibility is rebuilt from ThumbPaths after the move, so a resize never uncovers an unused
    // slot.
    for (int i = 0; i < 10; ++i) {
        Image1.at(i)->setVisible(false);
        platform::setGeometry(*Image1.at(i), layout.Image1.at(i));
    }
    for (int i = 0; i < 10; ++i) {
        if (!module_.ThumbPaths.at(i).isEmpty())
            Image1.at(i)->setVisible(true);
    }
    platform::showDefaultPointer(*this);
}

void Form2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form2::loadPictures()
{
    // The bound covers the largest cell on the current screens, so a resize can stretch these
    // pictures without reading the files again.
    const QSize bound = thumbs::thumbnailBound(float(platform::geometry(*Command1.at(0)).height()));
    const std::array<platform::PictureLoad, 10> loads = thumbs::loadThumbnails(module_.ThumbPaths, bound);
    for (int i = 0; i < 10; ++i) {
        const platform::PictureLoad& load = loads.at(i);
        // A file that does not load leaves a marked cell; the rest of the page still shows.
        Image1.at(i)->setPicture(load.picture);
        // Set for every slot on each page, which also clears a cross left by the page before; an
        // empty slot has no file to fail.
        Image1.at(i)->setFailed(!module_.ThumbPaths.at(i).isEmpty() && !load.ok());
    }
}
