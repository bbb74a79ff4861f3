#pragma once

#include "platform/Platform.h"
#include "windows/controls/Surface.h"

#include <QFrame>
#include <QImage>

// A picture box: shows its picture at the picture's own size (one picture pixel per
// device-independent pixel) in its top-left corner, clipped by its own edges and clipping its
// children. With auto-size on it takes the picture's size (plus its border); with no picture it
// keeps its size.
class PictureBox : public Surface<PictureBox, QFrame>
{
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

    void setAutoSize(bool on);
    bool autoSize() const { return autoSize_; }

    // Fixed single border (true) or none.
    void setBorder(bool fixedSingle);

signals:
    void clicked();
    void dropped(const platform::DroppedData& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fitToPicture();

    QImage picture_;
    bool autoSize_ = false;
};
