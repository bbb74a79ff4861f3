#include "windows/scroll/ScrollView.h"

#include "core/AccessibleNames.h"
#include "core/PictureLoader.h"
#include "core/ScrollRules.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/controls/DialogSetup.h"
#include "windows/controls/Messages.h"
#include "windows/controls/PictureBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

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
    bar->setAccessibleName(
        orientation == Qt::Horizontal ? QStringLiteral("横スクロール") : QStringLiteral("縦スクロール"));
    // Without tracking, a dragged thumb changes the value only when it is released.
    bar->setTracking(false);
    bar->setFocusPolicy(Qt::StrongFocus);
    return bar;
}

} // namespace

namespace {

// Where the view first stands and its controls' places before Load lays them out, in twips.
constexpr struct
{
    QRectF window { 1470, 1515, 4875, 3165 };
    QRectF viewport { 120, 120, 3375, 1935 };
    QRectF picture { 480, 480, 1815, 1095 };
    QRectF horizontalBar { 240, 2160, 1815, 495 };
    QRectF verticalBar { 3720, 240, 495, 975 };
} Design;

} // namespace

ScrollView::ScrollView(
    platform::Platform& platform, const QString& file, const pictures::PictureLoad& loaded, QWidget* parent)
    : QDialog(parent)
    , platform_(platform)
    , file_(file)
    , loaded_(loaded)
{
    // Only the close box closes the view.
    prepareFixedDialog(
        *this, "Form4", Design.window.size(), QStringLiteral("Form4"), DialogEscape::Swallowed);
    // Before its first show the window has no frame, so this is also the inner area.
    platform::setOuterGeometry(*this, Design.window);

    viewport_ = new PictureBox(this);
    viewport_->setObjectName(QStringLiteral("Picture1"));
    viewport_->setAccessibleName(QStringLiteral("表示領域"));
    platform::setGeometry(*viewport_, Design.viewport);
    picture_ = new PictureBox(viewport_);
    picture_->setObjectName(QStringLiteral("Picture2"));
    platform::setGeometry(*picture_, Design.picture);
    // Created after the viewport, the bars lie above it where they share a strip.
    horizontalBar_ = makeBar(Qt::Horizontal, "HScroll1", this);
    platform::setGeometry(*horizontalBar_, Design.horizontalBar);
    verticalBar_ = makeBar(Qt::Vertical, "VScroll1", this);
    platform::setGeometry(*verticalBar_, Design.verticalBar);

    connect(horizontalBar_, &QScrollBar::valueChanged, this, &ScrollView::onHorizontalBarChanged);
    connect(verticalBar_, &QScrollBar::valueChanged, this, &ScrollView::onVerticalBarChanged);

    onLoad();
}

ScrollView::~ScrollView() = default;

void ScrollView::onLoad()
{
    platform::setCaption(*this, file_);
    platform::setOuterSize(
        *this, QSizeF(platform::screenWidthTwips() / 2, platform::screenHeightTwips() / 2));

    picture_->setBorder(false);
    moveTo(*picture_, 0, 0);
    // Only the surface keeps the picture.
    const pictures::PictureLoad loaded = std::exchange(loaded_, {});
    if (!loaded.ok()) {
        // A file removed or damaged since it was chosen: the view opens empty, as with no file.
        messages::showNotBitmap(platform_, parentWidget());
    }
    picture_->setPicture(loaded.picture);
    picture_->setAccessibleName(accessible::pictureName(loaded.ok() ? file_ : QString()));
    picture_->setAutoSize(true);

    viewport_->setBorder(false);
    moveTo(*viewport_, 0, 0);

    placeControls();
    for (QScrollBar* bar : { horizontalBar_, verticalBar_ }) {
        bar->setMaximum(scroll::BarMaximum);
        bar->setMinimum(scroll::BarMinimum);
        bar->setValue(0);
        bar->setPageStep(scroll::LargeChange);
        bar->setSingleStep(scroll::SmallChange);
    }
    laidOut_ = true;
}

void ScrollView::placeControls()
{
    const QSizeF inner = platform::innerSize(*this);
    const scroll::Layout layout = scroll::layoutFor(inner, platform::geometry(*picture_).size());
    resizeTo(*viewport_, layout.viewport);
    horizontalBar_->setVisible(layout.hscrollVisible);
    verticalBar_->setVisible(layout.vscrollVisible);
    platform::setGeometry(*horizontalBar_, layout.hscroll);
    platform::setGeometry(*verticalBar_, layout.vscroll);
}

void ScrollView::onHorizontalBarChanged()
{
    const QRectF place = platform::geometry(*picture_);
    const double left = scroll::pictureOffset(
        place.width(), platform::geometry(*viewport_).width(), horizontalBar_->value());
    moveTo(*picture_, left, place.top());
}

void ScrollView::onVerticalBarChanged()
{
    const QRectF place = platform::geometry(*picture_);
    const double top = scroll::pictureOffset(
        place.height(), platform::geometry(*viewport_).height(), verticalBar_->value());
    moveTo(*picture_, place.left(), top);
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The user cannot resize the frame, but the window system adds the frame only at the first
    // show and the inner area shrinks by it: lay the controls out again for the area there is.
    if (!laidOut_)
        return;
    placeControls();
    onHorizontalBarChanged();
    onVerticalBarChanged();
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A plain wheel turns up and down; Shift, or a wheel that tilts sideways, moves across.
    if (event->modifiers() & Qt::ShiftModifier) {
        turnBar(*horizontalBar_, delta.y() != 0 ? delta.y() : delta.x(), horizontalTurned_);
    } else {
        turnBar(*verticalBar_, delta.y(), verticalTurned_);
        turnBar(*horizontalBar_, delta.x(), horizontalTurned_);
    }
    event->accept();
}

void ScrollView::turnBar(QScrollBar& bar, int delta, double& turned)
{
    // A bar that is not shown has nothing to scroll: the picture fits that way.
    if (delta == 0 || !bar.isVisibleTo(this))
        return;
    // One notch moves as far as the wheel over the bar itself does.
    turned += -double(delta) / QWheelEvent::DefaultDeltasPerStep * QApplication::wheelScrollLines()
        * bar.singleStep();
    const int whole = int(turned);
    turned -= whole;
    const int value = std::clamp(bar.value() + whole, bar.minimum(), bar.maximum());
    if (value == bar.minimum() || value == bar.maximum())
        turned = 0;
    // Through the bar's value, so that its Change places the picture.
    bar.setValue(value);
}

void ScrollView::closeEvent(QCloseEvent* event)
{
    done(QDialog::Rejected);
    event->accept();
}
