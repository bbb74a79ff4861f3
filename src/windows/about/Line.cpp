/*
 * Shows a horizontal line as a widget filled with one colour; setEnds makes the widget exactly as
 * large as the line.
 */
#include "windows/about/Line.h"

#include "platform/Twips.h"
#include "platform/Window.h"

#include <QPainter>

Line::Line(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only the x of to is used, so the line stays level.
void Line::setEnds(const QPointF& from, const QPointF& to, int widthPixels)
{
    const double thickness = widthPixels * platform::twipsPerPixel();
    platform::setGeometry(*this, QRectF(from.x(), from.y(), to.x() - from.x(), thickness));
}

void Line::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}
