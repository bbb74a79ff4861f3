#include "windows/thumbs/ThumbnailImage.h"

#include <QPainter>

ThumbnailImage::ThumbnailImage(QWidget* parent)
    : ImageControl(parent)
{
}

void ThumbnailImage::setFailed(bool failed)
{
    failed_ = failed;
    update();
}

void ThumbnailImage::paintEvent(QPaintEvent* event)
{
    ImageControl::paintEvent(event);
    if (!failed_ || width() < 2 || height() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}
