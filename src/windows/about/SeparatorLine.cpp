/*
 * Draws a line as a filled widget: setEnds() sizes it to the line, and paintEvent() fills all of
 * it with the colour setColor() stored.
 */
#include "windows/about/SeparatorLine.h"

#include "platform/Twips.h"
#include "platform/Window.h"
#include "windows/controls/Accessibility.h"

#include <QPainter>

SeparatorLine::SeparatorLine(QWidget* parent)
    : QWidget(parent)
{
    accessibility::registerRoles();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeparatorLine::setEnds(const QPointF& from, const QPointF& to, int widthPixels)
{
    // Geometry is in twips. The height of to is ignored, so the line stays horizontal.
    const double thickness = widthPixels * platform::twipsPerPixel();
    platform::setGeometry(*this, QRectF(from.x(), from.y(), to.x() - from.x(), thickness));
}

void SeparatorLine::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void SeparatorLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}
