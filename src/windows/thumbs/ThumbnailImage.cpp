#include "windows/thumbs/ThumbnailImage.h"

#include <QPainter>
#include <algorithm>

ThumbnailImage::ThumbnailImage(QWidget* parent)
    : ImageControl(parent)
{
    // Reached by Tab and the arrow keys, where Space or Enter clicks it.
    setFocusPolicy(Qt::StrongFocus);
}

void ThumbnailImage::setFailed(bool failed)
{
    failed_ = failed;
    update();
}

void ThumbnailImage::paintEvent(QPaintEvent* event)
{
    ImageControl::paintEvent(event);
    if (width() < 2 || height() < 2)
        return;
    QPainter painter(this);
    if (failed_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        const QRectF box = QRectF(pictureArea()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
    if (hasFocus()) {
        // Around the picture, in the selection colour: a thumbnail has no frame of its own to light
        // up, and the gutters between cells are too narrow for one.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        const QRect all = rect();
        const int edge = focusEdge();
        painter.drawRect(QRect(all.topLeft(), QSize(all.width(), edge)));
        painter.drawRect(QRect(QPoint(all.left(), all.bottom() - edge + 1), QSize(all.width(), edge)));
        painter.drawRect(QRect(all.topLeft(), QSize(edge, all.height())));
        painter.drawRect(QRect(QPoint(all.right() - edge + 1, all.top()), QSize(edge, all.height())));
    }
}

int ThumbnailImage::focusEdge() const
{
    return std::min({ FocusFrameWidth, width() / 2, height() / 2 });
}

QRect ThumbnailImage::pictureArea() const
{
    if (!hasFocus())
        return rect();
    const int edge = focusEdge();
    return rect().adjusted(edge, edge, -edge, -edge);
}

void ThumbnailImage::focusInEvent(QFocusEvent* event)
{
    ImageControl::focusInEvent(event);
    update();
}

void ThumbnailImage::focusOutEvent(QFocusEvent* event)
{
    ImageControl::focusOutEvent(event);
    update();
}
