// A page of the thumbnail window: the time for its Load with all ten slots set, and the memory it
// needs, against the plain way (each file read whole, one after another, and scaled to the cell).
// Each measurement runs in a child process of its own so that its peak memory is its own.
//
// bench_thumbs                 the table, for two cores and for all of them
// bench_thumbs --child MODE CORES FOLDER   one measurement (MODE: ours or naive)
#include "bmpwrite/BmpWriter.h"
#include "core/ViewerState.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "core/ThumbnailLayout.h"
#include "windows/thumbs/ThumbnailLoader.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

constexpr int FileCount = 10;
constexpr int PictureWidth = 4000;
constexpr int PictureHeight = 3000;
constexpr int Rounds = 3;
const char Screen[] = R"({"screens":[{"name":"S","x":0,"y":0,"width":1024,"height":768,)"
                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

// A field of /proc/self/status, in kB.
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Peak of the process's private (anonymous) resident memory while it runs, sampled every half
// millisecond: unlike VmHWM it leaves out file pages mapped for reading, which the kernel can drop.
class AnonymousPeak
{
public:
    AnonymousPeak()
        : peakKb_(statusKb("RssAnon"))
        , sampler_([this] {
            while (!stop_) {
                const long kb = statusKb("RssAnon");
                long seen = peakKb_;
                while (kb > seen && !peakKb_.compare_exchange_weak(seen, kb)) { }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        })
    {
    }
    ~AnonymousPeak() { stop(); }
    long stop()
    {
        stop_ = true;
        if (sampler_.joinable())
            sampler_.join();
        return peakKb_;
    }

private:
    std::atomic<long> peakKb_;
    std::atomic<bool> stop_ { false };
    std::thread sampler_;
};

// Starts the high-water mark afresh from what is resident now, so that it measures the load only.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void pinToCores(int cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < cores; ++i)
        CPU_SET(i, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

QSize designedCellPixels()
{
    const thumbs::Layout layout = thumbs::thumbnailLayout(6135, 2370, 255);
    return { platform::wholePixels(layout.cellWidth), platform::wholePixels(layout.cellHeight) };
}

// The plain way: every file read whole by Qt's reader, one after another, and scaled to the cell.
bool loadNaive(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({ QStringLiteral("*.bmp") }, QDir::Files, QDir::Name);
    const QSize cell = designedCellPixels();
    std::vector<QImage> thumbnails;
    for (const QString& name : names) {
        QImageReader reader(folder + name);
        const QImage full = reader.read();
        if (full.isNull())
            return false;
        thumbnails.push_back(full.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return thumbnails.size() == FileCount;
}

int child(int argc, char* argv[])
{
    const QByteArray mode = argv[2];
    const int cores = atoi(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    pinToCores(cores);
    QApplication app(argc, argv);

    QTemporaryDir settingsFolder;
    ViewerState module;
    module.currentFolder = folder;
    platform::Platform platform { platform::SettingsStore(settingsFolder.path()) };
    MainWindow main(module, platform);

    const long startKb = statusKb("VmRSS");
    const long startAnonKb = statusKb("RssAnon");
    const bool peakReset = resetPeak();
    AnonymousPeak anonymous;
    QElapsedTimer timer;
    timer.start();
    bool complete = false;
    qint64 ns = 0;
    if (mode == "ours") {
        ThumbnailWindow form(module, platform, &main);
        ns = timer.nsecsElapsed();
        complete = true;
        for (int i = 0; i < FileCount; ++i)
            complete = complete && !module.thumbPaths.at(i).isEmpty()
                && !form.thumbnails.at(i)->picture().isNull();
    } else {
        complete = loadNaive(folder);
        ns = timer.nsecsElapsed();
    }
    const long hwmKb = statusKb("VmHWM");
    const long anonKb = anonymous.stop();
    std::printf("%lld %ld %ld %d %d %ld\n", ns, startKb, hwmKb, peakReset, QThread::idealThreadCount(),
        anonKb - startAnonKb);
    return complete ? 0 : 1;
}

struct Measure
{
    double ms = 0;
    double peakMb = 0; // resident peak during the load, above what was resident before it
    double processMb = 0; // resident peak of the whole process
    double anonymousMb = 0; // private resident peak during the load, above what was before it
    int threads = 0;
    bool ok = false;
};

Measure measure(const QString& self, const char* mode, int cores, const QString& folder,
    const QString& screen, const QString& runtime)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(
        self, { QStringLiteral("--child"), QString::fromLatin1(mode), QString::number(cores), folder });
    process.waitForFinished(-1);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    Measure m;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || fields.size() != 6)
        return m;
    m.ms = fields[0].toLongLong() / 1e6;
    const long startKb = fields[1].toLong();
    const long hwmKb = fields[2].toLong();
    m.processMb = hwmKb / 1024.0;
    m.peakMb = fields[3].toInt() ? (hwmKb - startKb) / 1024.0 : -1;
    m.threads = fields[4].toInt();
    m.anonymousMb = fields[5].toLong() / 1024.0;
    m.ok = true;
    return m;
}

// Median time and median peak of several runs.
Measure median(std::vector<Measure> runs)
{
    Measure m;
    auto middle = [&runs](auto field) {
        std::vector<double> values;
        for (const Measure& r : runs)
            values.push_back(r.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    m.ms = middle(&Measure::ms);
    m.peakMb = middle(&Measure::peakMb);
    m.processMb = middle(&Measure::processMb);
    m.anonymousMb = middle(&Measure::anonymousMb);
    m.threads = runs.front().threads;
    m.ok = std::all_of(runs.begin(), runs.end(), [](const Measure& r) { return r.ok; });
    return m;
}

QImage testPicture(int n)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < PictureHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < PictureWidth; ++x)
            line[x] = qRgb((x * 255 / PictureWidth + n * 25) & 0xff, (y * 255 / PictureHeight) & 0xff,
                ((x ^ y) >> 4) & 0xff);
    }
    return image;
}

int parent(const QString& self)
{
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_thumbs: no temporary folder\n");
        return 1;
    }
    const QString folder = work.path() + QStringLiteral("/page/");
    QDir().mkpath(folder);
    for (int n = 0; n < FileCount; ++n) {
        const QString path = folder + QStringLiteral("photo%1.bmp").arg(n + 1);
        if (!bmpwrite::writeFile(path, bmpwrite::rgb24(testPicture(n)))) {
            std::fprintf(stderr, "bench_thumbs: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString screen = work.path() + QStringLiteral("/screen.json");
    {
        QFile file(screen);
        if (!file.open(QIODevice::WriteOnly) || file.write(Screen) < 0)
            return 1;
    }

    const QString runtime = work.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const int allCores = QThread::idealThreadCount();
    std::vector<int> coreCounts = { 2 };
    if (allCores > 2)
        coreCounts.push_back(allCores);

    std::printf("Thumbnail page Load: %d files of %d x %d, 24-bit; screen 1024 x 768; median of %d runs\n",
        FileCount, PictureWidth, PictureHeight, Rounds);
    std::printf(
        "naive = sequential QImageReader full loads, each QImage::scaled to the %d x %d cell\n", 80, 68);
    std::printf("ours  = thumbnail window constructed (its Load), all ten slots set\n");
    std::printf(
        "peak MB = VmHWM during the load above the resident size before it (mapped file pages count)\n");
    std::printf("anon MB = private resident peak during the load above the start, sampled every 0.5 ms\n\n");
    std::printf("%-5s %-7s %9s %8s %7s | %8s %8s %6s | %8s %8s %6s\n", "cores", "workers", "naive ms",
        "ours ms", "speedup", "naive", "ours", "ratio", "naive", "ours", "ratio");
    std::printf("%-5s %-7s %9s %8s %7s | %8s %8s %6s | %8s %8s %6s\n", "", "", "", "", "", "peak MB",
        "peak MB", "", "anon MB", "anon MB", "");
    bool allOk = true;
    for (int cores : coreCounts) {
        std::vector<Measure> naiveRuns;
        std::vector<Measure> ourRuns;
        for (int r = 0; r < Rounds; ++r) {
            naiveRuns.push_back(measure(self, "naive", cores, folder, screen, runtime));
            ourRuns.push_back(measure(self, "ours", cores, folder, screen, runtime));
        }
        const Measure naive = median(naiveRuns);
        const Measure ours = median(ourRuns);
        if (!naive.ok || !ours.ok) {
            std::printf("%-6d a measurement failed (naive %s, ours %s)\n", cores, naive.ok ? "ok" : "failed",
                ours.ok ? "ok" : "failed");
            allOk = false;
            continue;
        }
        const auto ratio = [](double ours, double naive) { return naive > 0 ? ours / naive : 0.0; };
        std::printf("%-5d %-7d %9.1f %8.1f %6.1fx | %8.1f %8.1f %6.3f | %8.1f %8.1f %6.3f\n", cores,
            ours.threads, naive.ms, ours.ms, naive.ms / ours.ms, naive.peakMb, ours.peakMb,
            ratio(ours.peakMb, naive.peakMb), naive.anonymousMb, ours.anonymousMb,
            ratio(ours.anonymousMb, naive.anonymousMb));
    }
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    return parent(QCoreApplication::applicationFilePath());
}
