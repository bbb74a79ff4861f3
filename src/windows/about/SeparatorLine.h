#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

// A horizontal line control: from one point to another at a width in pixels, in one colour.
class SeparatorLine : public QWidget
{
    Q_OBJECT
public:
    explicit SeparatorLine(QWidget* parent = nullptr);

    // Ends in twips; the line's pixels lie below and right of its start.
    void setEnds(const QPointF& from, const QPointF& to, int widthPixels);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_ = Qt::black;
};
