#pragma once

#include "windows/controls/ImageControl.h"

// A thumbnail slot: an image control that can instead show a thin cross, for a file that did
// not load.
class ThumbnailImage : public ImageControl
{
    Q_OBJECT
public:
    explicit ThumbnailImage(QWidget* parent = nullptr);

    void setFailed(bool failed);
    bool failed() const { return failed_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool failed_ = false;
};
