// How long a stretched 8000 x 6000 picture takes to follow a window resize, one size step at a
// time, against a plain stretching widget that scales the full picture on every paint (the baseline).
// Both are painted through render() at the same steps with the same filter: fast while the size
// changes. The sides run in alternated rounds; each figure is the median
// over the rounds, each ratio line names its two medians. An internal regression check, not a peer ratio:
// the baseline is a naive widget of this program's own.
#include "windows/controls/ImageControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QImage bigPicture()
{
    QImage picture(8000, 6000, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), Qt::darkCyan);
    for (int i = 0; i < 60; ++i)
        painter.fillRect(i * 130, i * 97, 900, 700, QColor::fromHsv((i * 37) % 360, 200, 230));
    return picture;
}

// Sizes a user passes through while dragging the window's corner.
QList<QSize> resizeSteps()
{
    QList<QSize> sizes;
    for (int i = 0; i < 60; ++i)
        sizes.append(QSize(600 + 12 * i, 450 + 9 * i));
    return sizes;
}

constexpr int rounds = 5;

// The plain way to stretch a picture: the full picture scaled to the widget on every paint, then drawn
// as the control draws its copy.
class FullPictureStretch : public QWidget
{
public:
    explicit FullPictureStretch(const QImage& picture)
        : picture_(picture)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(
            0, 0, QPixmap::fromImage(picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }

private:
    QImage picture_;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double perStep(const std::function<void(const QSize&)>& step)
{
    const QList<QSize> sizes = resizeSteps();
    QElapsedTimer timer;
    timer.start();
    for (const QSize& size : sizes)
        step(size);
    return double(timer.nsecsElapsed()) / 1e6 / double(sizes.size());
}

} // namespace

int main(int argc, char* argv[])
{
    // A 4K screen: the largest copy the control keeps is then 3840 x 2160.
    QTemporaryDir dir;
    const QString screen = dir.filePath(QStringLiteral("screen.json"));
    QFile file(screen);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens":[{"name":"S","x":0,"y":0,"width":3840,"height":2160,"logicalDpi":96,)"
                   R"("logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toLocal8Bit());
    QApplication app(argc, argv);

    const QImage picture = bigPicture();
    QImage target;

    ImageControl control;
    control.setStretch(true);
    QElapsedTimer load;
    load.start();
    control.setPicture(picture);
    const double setPictureMs = double(load.nsecsElapsed()) / 1e6;
    control.show();
    const QImage kept = control.picture();

    FullPictureStretch plain(picture);
    plain.show();
    const auto paintAt = [&](const QSize& size) {
        control.resize(size);
        QImage canvas(size, QImage::Format_RGB32);
        control.render(&canvas);
    };
    const auto baselineStep = [&](const QSize& size) {
        plain.resize(size);
        QImage canvas(size, QImage::Format_RGB32);
        plain.render(&canvas);
    };
    const auto paintUnchanged = [&] {
        QImage canvas(control.size(), QImage::Format_RGB32);
        control.render(&canvas);
    };
    std::vector<double> baseline, live, settled, repaint, keptScale, keptFast;
    for (int round = 0; round < rounds; ++round) {
        // Each control pass starts settled, so its first step is drawn smoothly as a user's first is.
        const auto livePass = [&] {
            QTest::qWait(400);
            live.push_back(perStep(paintAt));
        };
        if (round % 2) {
            livePass();
            baseline.push_back(perStep(baselineStep));
        } else {
            baseline.push_back(perStep(baselineStep));
            livePass();
        }
        // Once the size has settled, one smooth scale at the final size; then repaints at that size.
        QTest::qWait(400);
        QElapsedTimer settle;
        settle.start();
        paintUnchanged();
        settled.push_back(double(settle.nsecsElapsed()) / 1e6);

        repaint.push_back(perStep([&](const QSize&) { paintUnchanged(); }));

        const auto smoothKept = [&](const QSize& size) {
            target = kept.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        };
        const auto fastKept = [&](const QSize& size) {
            target = kept.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        };
        if (round % 2) {
            keptFast.push_back(perStep(fastKept));
            keptScale.push_back(perStep(smoothKept));
        } else {
            keptScale.push_back(perStep(smoothKept));
            keptFast.push_back(perStep(fastKept));
        }
    }
    const double baselineMs = median(baseline), liveMs = median(live), keptScaleMs = median(keptScale),
                 keptFastMs = median(keptFast), settledMs = median(settled);

    std::printf(
        "bench_image_resize: 8000x6000 picture, kept copy %dx%d, 60 resize steps 600x450 -> 1308x981, "
        "medians of %d alternated rounds\n",
        control.picture().width(), control.picture().height(), rounds);
    std::printf("  baseline  live resize step (fast scale of the full)   : %8.2f ms per step\n", baselineMs);
    std::printf("  Image1    setPicture (one reduction to the screen)    : %8.2f ms once\n", setPictureMs);
    std::printf("  Image1    live resize step (fast scale, once per size): %8.2f ms per step\n", liveMs);
    std::printf("  Image1    settled: smooth scale at the final size      : %8.2f ms once\n", settledMs);
    std::printf("  Image1    repaint at an unchanged size                : %8.2f ms\n", median(repaint));
    std::printf("  without   smooth scale of the kept copy per step      : %8.2f ms per step\n", keptScaleMs);
    std::printf("  alone     fast scale of the kept copy                 : %8.2f ms per step\n", keptFastMs);
    std::printf("  ratio live resize step/baseline      live/baseline = %7.2f / %7.2f = %5.3f  goal <= 0.20 "
                "(internal regression, not a peer ratio)\n",
        liveMs, baselineMs, liveMs / baselineMs);
    std::printf("  ratio fast/smooth scale of the kept copy fast/smooth = %7.2f / %7.2f = %5.3f  goal none "
                "(what the live resize saves)\n",
        keptFastMs, keptScaleMs, keptFastMs / keptScaleMs);
    return 0;
}
