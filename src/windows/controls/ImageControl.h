#pragma once

#include "platform/Platform.h"
#include "windows/controls/Surface.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

// An image control: with stretch on it scales its picture to its whole area, aspect ratio not
// kept; with stretch off it shows the picture at its own size in the top-left corner.
// The scaled picture is made once per size and reused, so repaints cost no rescale. While the size
// keeps changing (a window corner being dragged) it is scaled fast, and smoothly once it settles.
class ImageControl : public Surface<ImageControl, QWidget>
{
    Q_OBJECT
public:
    explicit ImageControl(QWidget* parent = nullptr);

    // A picture larger than the largest screen is kept reduced to it: stretched, it looks the same.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    // The largest picture worth keeping: the largest screen, in device pixels.
    static QSize pictureBound();

    void setStretch(bool on);
    bool stretch() const { return stretch_; }

signals:
    void clicked();
    void dropped(const platform::DroppedData& data);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Where the picture is stretched to: the whole control, unless a derived control keeps an edge
    // for something of its own.
    virtual QRect pictureArea() const { return rect(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    const QPixmap& scaledFor(const QSize& devicePixels);

    QImage picture_;
    QPixmap scaled_;
    bool scaledSmooth_ = false;
    QElapsedTimer sinceResize_;
    bool resizing_ = false;
    QTimer settle_;
    bool stretch_ = false;
};
