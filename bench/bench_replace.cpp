// Peak memory when the main window replaces one large picture by another (two 16000 x 12000 24-bit
// bitmaps), against the floor: one picture of that size, in the format the decoder gives it (three bytes
// a pixel), allocated and written once. Each measurement
// is a child process of its own; its peak (VmHWM) is reset once the first picture is on screen, so the
// figure is what the replacement itself needs. Both are counted above the process's memory before any
// picture. The sides alternate, the order swapped from one pair to the next; medians only.
//
// bench_replace [pairs]
// bench_replace --child viewer|floor FIRST SECOND   one measurement; prints the KiB it needed
#include "bmpwrite/BmpWriter.h"
#include "decoder/BmpDecoder.h"
#include "platform/Platform.h"
#include "windows/main/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Width = 16000;
constexpr int Height = 12000;
constexpr double PictureKiB = double(Width) * Height * 3 / 1024;

long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// From now on VmHWM counts from what the process holds now.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A 24-bit bottom-up bitmap with smooth areas and edges; seed makes the two files differ.
void writeBitmap(const QString& path, int seed)
{
    constexpr qint64 stride = (qint64(Width) * 3 + 3) / 4 * 4;
    const QByteArray head = bmpwrite::rgb24Header(Width, Height);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench_replace: cannot write %s\n", qPrintable(path));
        std::exit(1); // NOLINT(concurrency-mt-unsafe): set-up, before any thread
    }
    file.write(head);
    QByteArray row(stride, '\0');
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            char* p = row.data() + x * 3;
            p[0] = char((x / 40 + y / 30 + seed) & 1 ? 200 : 40);
            p[1] = char(y * 255 / Height);
            p[2] = char((x * 255 / Width + seed * 60) & 0xff);
        }
        file.write(row);
    }
}

// Never blocks on a message box: a failed load ends the measurement.
class BenchPlatform : public platform::Platform
{
public:
    explicit BenchPlatform(const QString& folder)
        : Platform(platform::SettingsStore(folder))
    {
    }
    platform::MessageAnswer messageBox(const QString& text, const QString&, platform::MessageIcon,
        platform::MessageButtons, QWidget*) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        std::exit(1); // NOLINT(concurrency-mt-unsafe): on the GUI thread, where message boxes are
    }
};

// The picture at path put on the window's surfaces, its file read on the window's workers.
bool loadAndWait(MainWindow& window, const QString& path)
{
    bool loaded = false;
    bool done = false;
    window.loadIntoSurfaces(path, [&](bool ok) {
        loaded = ok;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return loaded;
}

int child(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const QString first = QString::fromLocal8Bit(argv[3]);
    const QString second = QString::fromLocal8Bit(argv[4]);
    QTemporaryDir settings;
    BenchPlatform platform(settings.path());
    MainWindow window(platform);
    window.show();
    QCoreApplication::processEvents();
    const long base = statusKiB("VmRSS:");
    long peak = 0;
    if (mode == QLatin1String("viewer")) {
        if (!loadAndWait(window, first))
            return 1;
        QCoreApplication::processEvents();
        if (!resetPeak())
            return 2;
        if (!loadAndWait(window, second))
            return 1;
        QCoreApplication::processEvents();
        peak = statusKiB("VmHWM:");
    } else {
        if (!resetPeak())
            return 2;
        QImage picture(Width, Height, bmp::pictureFormat(false));
        picture.fill(0xff204060u);
        peak = statusKiB("VmHWM:");
    }
    std::printf("%ld\n", peak - base);
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.bmp"));
    const QString second = dir.filePath(QStringLiteral("second.bmp"));
    writeBitmap(first, 0);
    writeBitmap(second, 1);

    // The children touch nothing of the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString run = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const auto measure = [&](const char* mode) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--child"), QString::fromLatin1(mode), first, second });
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            std::fprintf(stderr, "bench_replace: the %s measurement failed\n", mode);
            std::exit(1); // NOLINT(concurrency-mt-unsafe): the parent runs no threads of its own
        }
        return process.readAllStandardOutput().trimmed().toDouble();
    };
    std::vector<double> viewer, floor, ratios;
    for (int i = 0; i < pairs; ++i) {
        if (i % 2) {
            floor.push_back(measure("floor"));
            viewer.push_back(measure("viewer"));
        } else {
            viewer.push_back(measure("viewer"));
            floor.push_back(measure("floor"));
        }
        ratios.push_back(viewer.back() / floor.back());
    }
    std::printf("bench_replace: %d pairs; one %dx%d picture's 24-bit pixels: %.0f MiB\n", pairs, Width,
        Height, PictureKiB / 1024);
    std::printf(
        "  replacing one picture by another, peak above the start: median %.0f MiB (%.3f x a picture)\n",
        median(viewer) / 1024, median(viewer) / PictureKiB);
    std::printf(
        "  floor, one picture allocated and written:               median %.0f MiB (%.3f x a picture)\n",
        median(floor) / 1024, median(floor) / PictureKiB);
    std::printf(
        "  ratio replace / floor: %.3f (median of medians %.0f / %.0f MiB = %.3f)  target <= 1.25 plus a "
        "fixed overhead\n",
        median(ratios), median(viewer) / 1024, median(floor) / 1024, median(viewer) / median(floor));
    return 0;
}
