#pragma once

#include "windows/controls/ImageControl.h"

// A thumbnail slot: an image control that can instead show a thin cross, for a file that did
// not load. It takes the keyboard focus, shown as a frame in the selection colour around the picture.
class ThumbnailImage : public ImageControl
{
    Q_OBJECT
public:
    explicit ThumbnailImage(QWidget* parent = nullptr);

    void setFailed(bool failed);
    bool failed() const { return failed_; }

    // Device-independent pixels of the focus frame, along the cell's edges: the picture of a focused
    // cell is stretched to the area inside it, whole.
    static constexpr int FocusFrameWidth = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    QRect pictureArea() const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int focusEdge() const;

    bool failed_ = false;
};
