#include "windows/controls/ImageControl.h"

#include "core/PictureLoader.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

QSize ImageControl::pictureBound()
{
    QSize largest(0, 0);
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        largest = largest.expandedTo(pixels);
    }
    return largest;
}

namespace {
// Resizes closer together than this are one live resize; this long after the last, it has settled.
constexpr int liveResizeMs = 150;
} // namespace

ImageControl::ImageControl(QWidget* parent)
    : Surface(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(liveResizeMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        resizing_ = false;
        update();
    });
}

void ImageControl::setPicture(const QImage& picture)
{
    const QSize screen = pictureBound();
    const QSize kept(std::min(picture.width(), screen.width()), std::min(picture.height(), screen.height()));
    // Reduced as the decoder reduces, which reads the picture in its own format: a scale by Qt would
    // first convert a three-byte picture whole to 32 bits.
    if (!picture.isNull() && !screen.isEmpty() && kept != picture.size())
        picture_ = pictures::reduced(picture, kept);
    else
        picture_ = picture;
    scaled_ = QPixmap();
    update();
}

void ImageControl::setStretch(bool on)
{
    stretch_ = on;
    update();
}

const QPixmap& ImageControl::scaledFor(const QSize& devicePixels)
{
    const bool smooth = !resizing_;
    if (scaled_.size() != devicePixels || (smooth && !scaledSmooth_)) {
        scaled_ = QPixmap::fromImage(picture_.scaled(
            devicePixels, Qt::IgnoreAspectRatio, smooth ? Qt::SmoothTransformation : Qt::FastTransformation));
        scaledSmooth_ = smooth;
    }
    return scaled_;
}

void ImageControl::paintEvent(QPaintEvent*)
{
    if (picture_.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    if (!stretch_) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    const QRect area = pictureArea();
    if (area.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize devicePixels(qRound(area.width() * ratio), qRound(area.height() * ratio));
    QPixmap pixmap = scaledFor(devicePixels);
    pixmap.setDevicePixelRatio(ratio);
    painter.drawPixmap(area.topLeft(), pixmap);
}

void ImageControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A single resize is drawn smoothly at once; only a quick succession counts as live.
    if (sinceResize_.isValid() && sinceResize_.elapsed() < liveResizeMs)
        resizing_ = true;
    sinceResize_.start();
    if (resizing_)
        settle_.start();
}
