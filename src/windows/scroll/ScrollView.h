#pragma once

#include "core/PictureLoader.h"

#include <QDialog>

class PictureBox;
class QScrollBar;
struct ViewerState;
namespace platform {
class Platform;
}

// The scroll view: selectedFile at its own size, with scroll bars where it does not fit.
class ScrollView : public QDialog
{
    Q_OBJECT
public:
    ScrollView(ViewerState& state, platform::Platform& platform, QWidget* parent = nullptr);
    // shown: the picture the main window shows; when it is selectedFile's, unchanged since, the view
    // shows those pixels instead of decoding the file again.
    ScrollView(ViewerState& state, platform::Platform& platform, const pictures::PictureLoad& shown,
        QWidget* parent = nullptr);
    ~ScrollView() override;

    // The viewport, clipping picture, which holds the picture and is moved by the bars.
    PictureBox* viewport = nullptr;
    PictureBox* picture = nullptr;
    QScrollBar* horizontalBar = nullptr;
    QScrollBar* verticalBar = nullptr;

    void onLoad();
    void onHorizontalBarChanged();
    void onVerticalBarChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();

    ViewerState& state_;
    platform::Platform& platform_;
    pictures::PictureLoad shown_;
    bool loaded_ = false;
};
