#pragma once

#include "windows/controls/ImageControl.h"

// A thumbnail slot: an image control that can instead show a thin cross, for a file that did
// not load. It takes the keyboard focus, shown as a frame in the selection colour.
class ThumbnailImage : public ImageControl
{
    Q_OBJECT
public:
    explicit ThumbnailImage(QWidget* parent = nullptr);

    void setFailed(bool failed);
    bool failed() const { return failed_; }

    // Device-independent pixels of the focus frame, inside the cell's edges.
    static constexpr int FocusFrameWidth = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool failed_ = false;
};
