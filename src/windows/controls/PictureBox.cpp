#include "windows/controls/PictureBox.h"

#include "platform/Twips.h"
#include "platform/Window.h"

#include <QPaintEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : Surface(parent)
{
    setBorder(true);
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    if (autoSize_)
        fitToPicture();
    update();
}

void PictureBox::setAutoSize(bool on)
{
    autoSize_ = on;
    if (autoSize_)
        fitToPicture();
}

void PictureBox::setBorder(bool fixedSingle)
{
    setFrameStyle(fixedSingle ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    setLineWidth(fixedSingle ? 1 : 0);
    if (autoSize_)
        fitToPicture();
}

void PictureBox::fitToPicture()
{
    if (picture_.isNull())
        return;
    const int border = 2 * frameWidth();
    // Through the twip geometry, so that the place kept in twips stays and the size reads back
    // exactly as the picture's.
    const QSizeF size
        = platform::twipsFromPixels(QSizeF(picture_.width() + border, picture_.height() + border));
    platform::setGeometry(*this, QRectF(platform::geometry(*this).topLeft(), size));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (picture_.isNull())
        return;
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.setClipRect(inside & event->rect());
    // Only the exposed part is drawn: a huge picture costs what is on screen, not its whole size.
    const QRect target = QRect(inside.topLeft(), picture_.size()) & inside & event->rect();
    if (target.isEmpty())
        return;
    painter.drawImage(target, picture_, target.translated(-inside.topLeft()));
}
