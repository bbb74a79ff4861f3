#pragma once

#include "core/PictureLoader.h"

#include <QDialog>

class PictureBox;
class QScrollBar;
namespace platform {
class Platform;
}

// The scroll view: the chosen file's picture at its own size, with scroll bars where it does not fit.
class ScrollView : public QDialog
{
    Q_OBJECT
public:
    // file: the chosen file, empty when there is none (the view opens empty). loaded: file's picture,
    // read before the view opens (off the GUI thread: pictures::loadPictureInBackground); a failed load
    // opens the view empty, with the not-a-bitmap message.
    ScrollView(platform::Platform& platform, const QString& file, const pictures::PictureLoad& loaded,
        QWidget* parent = nullptr);
    ~ScrollView() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The wheel over the picture, which ignores it: the vertical bar, with Shift the horizontal one.
    void wheelEvent(QWheelEvent* event) override;

private:
    void onLoad();
    void onHorizontalBarChanged();
    void onVerticalBarChanged();
    void placeControls();
    // Moves a shown bar by a wheel turn of delta (eighths of a degree, positive away from the user).
    void turnBar(QScrollBar& bar, int delta, double& turned);

    platform::Platform& platform_;
    QString file_;
    // The viewport, clipping picture, which holds the picture and is moved by the bars.
    PictureBox* viewport_ = nullptr;
    PictureBox* picture_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    pictures::PictureLoad loaded_;
    bool laidOut_ = false;
    // Bar values turned by the wheel but not yet a whole one (a touchpad turns in small parts).
    double horizontalTurned_ = 0;
    double verticalTurned_ = 0;
};
