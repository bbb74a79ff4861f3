// Moving a large picture in the scroll view: what each bar change paints and costs, against a
// picture only just larger than the view (baseline) and against drawing the whole large picture once.
// An internal regression check, not a peer ratio: both sides are this program's own scroll view.

#include "core/PictureLoader.h"
#include "platform/Platform.h"
#include "windows/controls/PictureBox.h"
#include "windows/scroll/ScrollView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Times each paint of the watched box and adds up the area it was asked to paint.
class PaintMeter : public QObject
{
public:
    // NOLINTBEGIN(misc-non-private-member-variables-in-classes): readings, read off as they are
    int paints = 0;
    qint64 pixels = 0;
    qint64 largest = 0;
    qint64 nanoseconds = 0;
    // NOLINTEND(misc-non-private-member-variables-in-classes)

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || inside_)
            return false;
        qint64 area = 0;
        for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
            area += qint64(rect.width()) * rect.height();
        QElapsedTimer timer;
        timer.start();
        inside_ = true;
        watched->event(event);
        inside_ = false;
        nanoseconds += timer.nsecsElapsed();
        ++paints;
        pixels += area;
        largest = std::max(largest, area);
        return true;
    }

private:
    bool inside_ = false;
};

// Never blocks on a message box; a load failure ends the run.
class BenchPlatform : public platform::Platform
{
public:
    platform::MessageAnswer messageBox(const QString& text, const QString&, platform::MessageIcon,
        platform::MessageButtons, QWidget*) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        std::exit(1); // NOLINT(concurrency-mt-unsafe): on the GUI thread, where message boxes are
    }
};

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Milliseconds per move.
double run(const char* name, const QString& path)
{
    BenchPlatform platform;
    ScrollView view(platform, path, pictures::loadPicture({ path }));
    auto* picture = view.findChild<PictureBox*>(QStringLiteral("Picture2"));
    auto* viewport = view.findChild<PictureBox*>(QStringLiteral("Picture1"));
    auto* horizontalBar = view.findChild<QScrollBar*>(QStringLiteral("HScroll1"));
    auto* verticalBar = view.findChild<QScrollBar*>(QStringLiteral("VScroll1"));
    view.show();
    settle(200);

    PaintMeter meter;
    picture->installEventFilter(&meter);
    const long before = residentKiB();
    QElapsedTimer total;
    total.start();
    int steps = 0;
    for (QScrollBar* bar : { horizontalBar, verticalBar }) {
        for (int value = 2; value <= 100; value += 2) {
            const int paintsBefore = meter.paints;
            bar->setValue(value);
            // Wait for the repaint the move asked for.
            QElapsedTimer wait;
            wait.start();
            while (meter.paints == paintsBefore && wait.elapsed() < 200)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            ++steps;
        }
    }
    const double ms = total.nsecsElapsed() / 1e6;
    const long after = residentKiB();
    const QSize size = picture->picture().size();
    std::printf("%-30s picture %5dx%-5d viewport %dx%d px: %d moves, %.2f ms per move (paint %.3f ms), "
                "%lld px painted per move (largest %lld, picture %lld), resident memory %+ld KiB\n",
        name, size.width(), size.height(), viewport->width(), viewport->height(), steps, ms / steps,
        meter.nanoseconds / 1e6 / std::max(1, meter.paints), meter.pixels / std::max(1, meter.paints),
        meter.largest, qint64(size.width()) * size.height(), after - before);
    return ms / steps;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt's reader refuses pictures over 128 MB unless told otherwise.
    QImageReader::setAllocationLimit(0);
    QTemporaryDir dir;

    QImage large(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    const QString largePath = dir.filePath(QStringLiteral("large.bmp"));
    const QString smallPath = dir.filePath(QStringLiteral("baseline.bmp"));
    large.save(largePath, "BMP");
    large.copy(0, 0, 1200, 900).save(smallPath, "BMP");

    const double small = run("baseline: 1200x900 picture", smallPath);
    const double largeMs = run("8000x6000 picture", largePath);
    std::printf(
        "ratio per move 8000x6000 / 1200x900 (internal regression, not a peer ratio): %.3f  goal <= 1.20 "
        "(a large picture moves as a small one)\n",
        largeMs / small);

    // What painting the whole picture on every move would cost.
    QElapsedTimer timer;
    timer.start();
    QImage whole(large.size(), QImage::Format_RGB32);
    {
        QPainter painter(&whole);
        painter.drawImage(0, 0, large);
    }
    std::printf("%-30s %.2f ms and %lld KiB for one full draw\n", "whole 8000x6000 picture",
        timer.nsecsElapsed() / 1e6, qint64(whole.sizeInBytes()) / 1024);
    return 0;
}
