// What a huge picture costs in memory, and that keeping it small costs no painting time:
// - peak: the real program in a private Xvfb with a 16000 x 12000 24-bit bitmap on the command line, its
//   peak resident memory (VmHWM) once the picture is on screen, against 3 bytes a pixel plus 80 MiB;
// - painting: the same picture decoded, shown by the picture box at its own size and by the image
//   control stretched (reduced to the screen, scaled, painted), against the same pixels in 32-bit RGB,
//   the format pictures were kept in before, painted the same way. The sides alternate; medians.
// Replacing one such picture by another is measured by bench_replace. Nothing passes or fails.
//
// usage: bench_memory [runs]   (PIKOMIRU_BIN_DIR: where pikomiru is)
#include "PatternBitmap.h"
#include "ViewerSettings.h"
#include "XServer.h"
#include "decoder/BmpDecoder.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"

#include "core/PictureLoader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Width = 16000;
constexpr int Height = 12000;
constexpr double MiB = 1024.0 * 1024.0;
// The picture's colour at its centre, where the stretched picture shows it.
constexpr int centreRed = 30, centreGreen = 200, centreBlue = 120;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_memory: %s\n", what);
    std::exit(1); // NOLINT(concurrency-mt-unsafe): the benchmark gives up
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void writeBitmap(const QString& path)
{
    if (!bench::writePatternBitmap(path, Width, Height, { centreRed, centreGreen, centreBlue }))
        fail("cannot write the bitmap");
}

long statusKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The viewer's peak, in bytes, with the bitmap shown stretched.
double viewerPeak(benchx::XServer& x, const QString& viewer, const QString& bitmap, const QString& home)
{
    if (!bench::resetViewerSettings(home))
        fail("cannot write the settings");
    x.settle();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(x.display()));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const benchx::Clock::time_point start = benchx::Clock::now();
    process.start(viewer, { bitmap });
    if (!process.waitForStarted())
        fail("cannot start pikomiru");
    const std::optional<xcb_window_t> window = x.waitMapped(QByteArrayLiteral("ピコミル"), 60000, start);
    bool shown = false;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    while (window && !shown && benchx::msSince(start) < 60000) {
        const std::optional<quint32> pixel = x.centrePixel(*window);
        if (!pixel)
            break;
        shown = near(int(*pixel >> 16), centreRed) && near(int((*pixel >> 8) & 0xff), centreGreen)
            && near(int(*pixel & 0xff), centreBlue);
        if (!shown)
            QThread::msleep(5);
    }
    // Whatever the window does once the picture is up counts: the whole picture decoded after the first
    // look, the stretched copy made, the events after. The peak has settled once it stays for half a
    // second.
    long peakKiB = statusKiB(process.processId(), "VmHWM:");
    for (int still = 0; still < 5 && benchx::msSince(start) < 60000;) {
        QThread::msleep(100);
        const long now = statusKiB(process.processId(), "VmHWM:");
        still = now == peakKiB ? still + 1 : 0;
        peakKiB = now;
    }
    process.kill();
    process.waitForFinished();
    if (!shown || peakKiB <= 0)
        fail("the picture never came on screen");
    return double(peakKiB) * 1024;
}

struct PaintTimes
{
    std::vector<double> stretched, actual;
};

// The picture shown as the main window shows it: reduced to the screen and stretched by the image
// control, whole in the picture box; each painted once into its window.
void showOnce(const QImage& picture, ImageControl& stretched, PictureBox& actual, PaintTimes& times)
{
    QElapsedTimer timer;
    timer.start();
    stretched.setPicture(pictures::reduced(picture, QSize(1920, 1080)));
    stretched.repaint();
    times.stretched.push_back(double(timer.nsecsElapsed()) / 1e6);
    timer.start();
    actual.setPicture(picture);
    actual.repaint();
    times.actual.push_back(double(timer.nsecsElapsed()) / 1e6);
    stretched.setPicture({});
    actual.setPicture({});
}

void ratioLine(
    const char* what, const std::vector<double>& ours, const std::vector<double>& before, const char* target)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / before[i]);
    std::printf("  %-34s RGB888 median %7.2f ms, RGB32 %7.2f ms\n", what, median(ours), median(before));
    std::printf("  ratio RGB888 / RGB32 (before), %s: %.3f  target %s\n", what, median(ratios), target);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QString bin = qEnvironmentVariable("PIKOMIRU_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    const QString viewer = bin + QStringLiteral("/pikomiru");
    if (!QFile::exists(viewer))
        fail("pikomiru missing beside the bench (build the benchmarks target)");

    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString bitmap = home.filePath(QStringLiteral("huge.bmp"));
    writeBitmap(bitmap);
    const double pixels = double(Width) * Height;
    const double goal = 3 * pixels + 80 * MiB;

    std::printf("bench_memory: %dx%d 24-bit bitmap, %d runs, medians\n", Width, Height, runs);
    {
        benchx::XServer x;
        std::vector<double> peaks;
        peaks.reserve(size_t(runs));
        for (int i = 0; i < runs; ++i)
            peaks.push_back(viewerPeak(x, viewer, bitmap, home.path()));
        const double peak = median(peaks);
        std::printf("  pikomiru, picture on screen: peak %.0f MiB (max %.0f), %.2f bytes a pixel in all\n",
            peak / MiB, *std::max_element(peaks.begin(), peaks.end()) / MiB, peak / pixels);
        std::printf("  ratio peak / (3 x pixels + 80 MiB = %.0f MiB): %.3f  target <= 1.00\n", goal / MiB,
            peak / goal);
    }

    // Painting: the same pixels in both formats, shown alternately.
    QFile file(bitmap);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        fail("cannot read the bitmap");
    const QImage ours = bmp::decode(file).image;
    if (ours.isNull())
        fail("the bitmap did not decode");
    const QImage before = ours.convertToFormat(QImage::Format_RGB32);
    ImageControl stretched;
    stretched.setStretch(true);
    PictureBox actual;
    for (QWidget* w : std::initializer_list<QWidget*> { &stretched, &actual }) {
        w->resize(1900, 1000);
        w->show();
    }
    QCoreApplication::processEvents();
    PaintTimes oursTimes, beforeTimes;
    constexpr int rounds = 10;
    PaintTimes warmUp;
    showOnce(ours, stretched, actual, warmUp);
    showOnce(before, stretched, actual, warmUp);
    for (int i = 0; i < rounds; ++i) {
        if (i % 2) {
            showOnce(before, stretched, actual, beforeTimes);
            showOnce(ours, stretched, actual, oursTimes);
        } else {
            showOnce(ours, stretched, actual, oursTimes);
            showOnce(before, stretched, actual, beforeTimes);
        }
    }
    std::printf("painting, window 1900x1000, %d rounds alternated:\n", rounds);
    ratioLine("stretched (reduced, scaled, painted)", oursTimes.stretched, beforeTimes.stretched, "<= 1.00");
    ratioLine("own size (the part on screen)", oursTimes.actual, beforeTimes.actual, "<= 1.00");
    return 0;
}
