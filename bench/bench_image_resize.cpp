// How long a stretched 8000 x 6000 picture takes to follow a window resize, one size step at a
// time, against rescaling the full picture on every paint (the baseline).
#include "windows/controls/ImageControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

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

    // Baseline: every paint scales the full picture smoothly to the control's size.
    const double baseline = perStep([&](const QSize& size) {
        target = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });

    ImageControl control;
    control.setStretch(true);
    QElapsedTimer load;
    load.start();
    control.setPicture(picture);
    const double setPictureMs = double(load.nsecsElapsed()) / 1e6;
    control.show();

    const auto paintAt = [&](const QSize& size) {
        control.resize(size);
        QImage canvas(size, QImage::Format_RGB32);
        control.render(&canvas);
    };
    const double firstPass = perStep(paintAt);
    // Once the size has settled, one smooth scale at the final size.
    QTest::qWait(400);
    QElapsedTimer settle;
    settle.start();
    {
        QImage canvas(control.size(), QImage::Format_RGB32);
        control.render(&canvas);
    }
    const double settled = double(settle.nsecsElapsed()) / 1e6;
    const double repaint = perStep([&](const QSize&) {
        QImage canvas(control.size(), QImage::Format_RGB32);
        control.render(&canvas);
    });

    const QImage kept = control.picture();
    const double keptScale = perStep([&](const QSize& size) {
        target = kept.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    const double keptFast = perStep([&](const QSize& size) {
        target = kept.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    });

    std::printf(
        "bench_image_resize: 8000x6000 picture, kept copy %dx%d, 60 resize steps 600x450 -> 1308x981\n",
        control.picture().width(), control.picture().height());
    std::printf("  baseline  full picture scaled smoothly on every paint : %8.2f ms per step\n", baseline);
    std::printf("  Image1    setPicture (one reduction to the screen)    : %8.2f ms once\n", setPictureMs);
    std::printf(
        "  Image1    live resize step (fast scale, once per size): %8.2f ms per step (%.1fx faster)\n",
        firstPass, baseline / firstPass);
    std::printf("  Image1    settled: smooth scale at the final size      : %8.2f ms once\n", settled);
    std::printf("  Image1    repaint at an unchanged size                : %8.2f ms\n", repaint);
    std::printf("  without   smooth scale of the kept copy per step      : %8.2f ms per step\n", keptScale);
    std::printf("  alone     fast scale of the kept copy                 : %8.2f ms per step\n", keptFast);
    return 0;
}
