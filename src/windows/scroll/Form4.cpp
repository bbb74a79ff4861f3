#include "windows/scroll/Form4.h"

#include "core/Module1.h"
#include "platform/Picture.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/ScrollRules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

void moveTo(QWidget& control, double left, double top)
{
    QRectF place = platform::geometry(control);
    place.moveTopLeft(QPointF(left, top));
    platform::setGeometry(control, place);
}

void resizeTo(QWidget& control, const QSizeF& size)
{
    QRectF place = platform::geometry(control);
    place.setSize(size);
    platform::setGeometry(control, place);
}

QScrollBar* makeBar(Qt::Orientation orientation, const char* name, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(QString::fromLatin1(name));
    // Without tracking, a dragged thumb changes the value only when it is released.
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}

} // namespace

Form4::Form4(Module1& module, platform::Platform& platform, QWidget* parent)
    : QDialog(parent)
    , module_(module)
    , platform_(platform)
{
    setObjectName(QStringLiteral("Form4"));
    platform_.windowLoaded(*this);
    // Fixed frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Form4"));
    setFixedSize(platform::wholePixels(4875), platform::wholePixels(3165));
    // Before its first show the window has no frame, so this is also the inner area.
    platform::setOuterGeometry(*this, QRectF(1470, 1515, 4875, 3165));

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    platform::setGeometry(*Picture1, QRectF(120, 120, 3375, 1935));
    Picture2 = new PictureBox(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    platform::setGeometry(*Picture2, QRectF(480, 480, 1815, 1095));
    // Created after the viewport, the bars lie above it where they share a strip.
    HScroll1 = makeBar(Qt::Horizontal, "HScroll1", this);
    platform::setGeometry(*HScroll1, QRectF(240, 2160, 1815, 495));
    VScroll1 = makeBar(Qt::Vertical, "VScroll1", this);
    platform::setGeometry(*VScroll1, QRectF(3720, 240, 495, 975));

    connect(HScroll1, &QScrollBar::valueChanged, this, &Form4::HScroll1_Change);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form4::VScroll1_Change);

    Form_Load();
}

Form4::~Form4() = default;

void Form4::Form_Load()
{
    platform::setCaption(*this, module_.SelectedFile);
    platform::setOuterSize(
        *this, QSizeF(platform::screenWidthTwips() / 2, platform::screenHeightTwips() / 2));

    Picture2->setBorder(false);
    moveTo(*Picture2, 0, 0);
    const platform::PictureLoad loaded = platform::loadPicture(module_.SelectedFile);
    if (!loaded.ok()) {
        // A file removed or damaged since it was chosen: the view opens empty, as with no file.
        ShowNotBmpMessage(platform_, parentWidget());
    }
    Picture2->setPicture(loaded.picture);
    Picture2->setAutoSize(true);

    Picture1->setBorder(false);
    moveTo(*Picture1, 0, 0);

    placeControls();
    for (QScrollBar* bar : { HScroll1, VScroll1 }) {
        bar->setMaximum(scroll::BarMaximum);
        bar->setMinimum(scroll::BarMinimum);
        bar->setValue(0);
        bar->setPageStep(scroll::LargeChange);
        bar->setSingleStep(scroll::SmallChange);
    }
    loaded_ = true;
}

void Form4::placeControls()
{
    const QSizeF inner = platform::innerSize(*this);
    const scroll::Layout layout = scroll::layoutFor(inner, platform::geometry(*Picture2).size());
    resizeTo(*Picture1, layout.viewport);
    HScroll1->setVisible(layout.hscrollVisible);
    VScroll1->setVisible(layout.vscrollVisible);
    platform::setGeometry(*HScroll1, layout.hscroll);
    platform::setGeometry(*VScroll1, layout.vscroll);
}

void Form4::HScroll1_Change()
{
    const QRectF picture = platform::geometry(*Picture2);
    const double left
        = scroll::pictureOffset(picture.width(), platform::geometry(*Picture1).width(), HScroll1->value());
    moveTo(*Picture2, left, picture.top());
}

void Form4::VScroll1_Change()
{
    const QRectF picture = platform::geometry(*Picture2);
    const double top
        = scroll::pictureOffset(picture.height(), platform::geometry(*Picture1).height(), VScroll1->value());
    moveTo(*Picture2, picture.left(), top);
}

void Form4::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The user cannot resize the frame, but the window system adds the frame only at the first
    // show and the inner area shrinks by it: lay the controls out again for the area there is.
    if (!loaded_)
        return;
    placeControls();
    HScroll1_Change();
    VScroll1_Change();
}

void Form4::keyPressEvent(QKeyEvent* event)
{
    // Only the close box closes the view.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form4::closeEvent(QCloseEvent* event)
{
    platform_.unload(*this);
    event->accept();
}
