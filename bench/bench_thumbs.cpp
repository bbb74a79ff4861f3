// A page of the thumbnail window against the plain way of making the same ten thumbnails (each file
// read whole by QImageReader and scaled smoothly to the same bound as ours, as many files at once as
// there are cores) and, where it is installed, against ten runs of gdk-pixbuf-thumbnailer -s 256 on the
// same cores.
//
// Ours is measured as a user meets it, in one process: the window's Load until its page is complete
// (the program-cold page: nothing in the program's cache), then 次 pressed at once, then, once the
// background work has settled, 次 again (the warm 次, whose page was read ahead while the previous one
// was on screen). Later pages are hard links to the first page's files, so every page costs the same to
// decode and no page is cached by the program before it is asked for.
//
// Each page is measured twice: with the files warm in the system's file cache, and disk-cold, each file
// dropped from the page cache (posix_fadvise POSIX_FADV_DONTNEED) just before the clock starts. What
// stays resident is checked with mincore() and printed when the cache could not be dropped.
//
// Each measurement runs in a child process of its own, so that its peak memory is its own; the sides
// alternate in rounds, each round in another order, and the figures are medians.
//
// bench_thumbs                                 the table, for two cores and for all of them
// bench_thumbs --child MODE CORES FOLDER DISK  one measurement (MODE: ours, naive or gdk;
//                                              DISK: warm or cold)
#include "PageCache.h"
#include "base/StoragePool.h"
#include "bmpwrite/BmpWriter.h"
#include "core/ThumbnailLoader.h"
#include "platform/Platform.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailImage.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PageFiles = 10;
constexpr int Pages = 3;
constexpr int PictureWidth = 4000;
constexpr int PictureHeight = 3000;
constexpr int Pairs = 7;
constexpr qint64 GiveUpMs = 120000;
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

// Peak of the process's private (anonymous) resident memory, sampled every half millisecond. VmHWM
// also counts the pages of the shared libraries, which both sides map alike.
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

// Starts the high-water mark afresh from what is resident now, so that start-up peaks do not count.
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

// The bound ours reduces to; the naive side scales to the same.
QSize thumbnailSize()
{
    return thumbs::thumbnailBound(255);
}

QStringList pageNames(const QString& folder)
{
    QStringList names = QDir(folder).entryList({ QStringLiteral("*.bmp") }, QDir::Files, QDir::Name);
    return names.mid(0, PageFiles);
}

// Runs work(i) for i in [0, count) on `threads` threads, each taking the next i when it is free.
template <typename Work> void onThreads(int threads, int count, Work work)
{
    std::atomic<int> next { 0 };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(std::min(threads, count)));
    for (int t = 0; t < std::min(threads, count); ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (std::thread& thread : pool)
        thread.join();
}

// The plain way: every file of the first page read whole by Qt's reader and scaled, on as many threads
// as ours may use.
bool loadNaive(const QString& folder, int cores)
{
    const QSize bound = thumbnailSize();
    const QStringList names = pageNames(folder);
    std::vector<QImage> thumbnails(size_t(names.size()));
    onThreads(cores, int(names.size()), [&](int i) {
        QImageReader reader(folder + names[i]);
        const QImage full = reader.read();
        if (!full.isNull())
            thumbnails[size_t(i)] = full.scaled(bound, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    return thumbnails.size() == PageFiles
        && std::all_of(
            thumbnails.begin(), thumbnails.end(), [&](const QImage& t) { return t.size() == bound; });
}

const char GdkThumbnailer[] = "gdk-pixbuf-thumbnailer";

QString gdkThumbnailer()
{
    return QStandardPaths::findExecutable(QString::fromLatin1(GdkThumbnailer));
}

// The page as a file manager makes it: one gdk-pixbuf-thumbnailer -s 256 per file, as many at once as
// there are cores.
bool loadGdk(const QString& folder, int cores)
{
    const QString program = gdkThumbnailer();
    QTemporaryDir out;
    const QStringList names = pageNames(folder);
    std::atomic<int> made { 0 };
    onThreads(cores, int(names.size()), [&](int i) {
        const QString png = out.filePath(QStringLiteral("%1.png").arg(i));
        QProcess run;
        run.start(program, { QStringLiteral("-s"), QStringLiteral("256"), folder + names[i], png });
        if (run.waitForFinished(GiveUpMs) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0
            && QFile::exists(png))
            ++made;
    });
    return made == PageFiles;
}

// Drops the page's files from the page cache (the later pages are links to them); the bytes that stay.
qint64 dropFromPageCache(const QString& folder)
{
    QStringList paths;
    for (const QString& name : pageNames(folder))
        paths.append(folder + name);
    return pagecache::drop(paths);
}

// Runs the event loop until the window's pointer is no longer the hourglass: its page is complete.
// The loop sleeps between events (a spinning wait would take a core from the decodes); the timer only
// makes sure it wakes to give up.
bool waitForPage(const ThumbnailWindow& window)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(100);
    while (window.cursor().shape() == Qt::WaitCursor) {
        if (timer.elapsed() > GiveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop until no worker has been busy for a while: the background work is done.
void waitForQuiet()
{
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (workers::StoragePool::helpers().busy() || workers::StoragePool::decodes().busy()
            || workers::StoragePool::looks().busy())
            quiet.restart();
        QThread::msleep(1);
    }
}

// Every cell of the page is shown, with its thumbnail.
bool pageShown(const ThumbnailWindow& window)
{
    const QList<ThumbnailImage*> cells = window.findChildren<ThumbnailImage*>();
    return cells.size() == PageFiles
        && std::all_of(cells.begin(), cells.end(), [&](const ThumbnailImage* cell) {
               return cell->isVisibleTo(&window) && cell->picture().size() == thumbnailSize();
           });
}

struct ChildFigures
{
    qint64 coldNs = 0;
    qint64 atOnceNs = 0; // 次 as soon as the first page is complete
    qint64 warmNs = 0; // 次 once the background work has settled
    long startKb = 0; // resident at the start of the load
    long hwmKb = 0; // whole-process resident peak until the cold page is complete
    long startAnonKb = 0;
    long anonPeakKb = 0; // whole-process private peak until the cold page is complete
    long hwmAfterKb = 0; // whole-process resident peak by the end, read-ahead and cache included
    bool peakReset = false;
    qint64 residentAfterDrop = -1; // page bytes still cached when the clock started; -1: not dropped
};

int child(int argc, char* argv[])
{
    const QByteArray mode = argv[2];
    const int cores = atoi(argv[3]);
    const QString folder = QString::fromLocal8Bit(argv[4]);
    const bool diskCold = QByteArray(argv[5]) == "cold";
    pinToCores(cores);
    QApplication app(argc, argv);

    QTemporaryDir settingsFolder;
    platform::Platform platform { platform::SettingsStore(settingsFolder.path()) };
    MainWindow main(platform);

    ChildFigures f;
    f.startKb = statusKb("VmRSS");
    f.startAnonKb = statusKb("RssAnon");
    f.peakReset = resetPeak();
    if (diskCold)
        f.residentAfterDrop = dropFromPageCache(folder);
    AnonymousPeak anonymous;
    QElapsedTimer timer;
    bool ok = false;
    if (mode == "ours") {
        timer.start();
        ThumbnailWindow thumbnails(platform, folder, &main);
        auto* next = thumbnails.findChild<QPushButton*>(QStringLiteral("Command1_0"));
        ok = waitForPage(thumbnails) && next;
        f.coldNs = timer.nsecsElapsed();
        f.hwmKb = statusKb("VmHWM");
        f.anonPeakKb = anonymous.stop();
        ok = ok && pageShown(thumbnails);

        timer.start();
        next->click();
        ok = ok && waitForPage(thumbnails);
        f.atOnceNs = timer.nsecsElapsed();
        ok = ok && pageShown(thumbnails);

        waitForQuiet();
        timer.start();
        next->click();
        ok = ok && waitForPage(thumbnails);
        f.warmNs = timer.nsecsElapsed();
        ok = ok && pageShown(thumbnails);
        f.hwmAfterKb = statusKb("VmHWM");
    } else {
        timer.start();
        ok = mode == "gdk" ? loadGdk(folder, cores) : loadNaive(folder, cores);
        f.coldNs = timer.nsecsElapsed();
        f.hwmKb = statusKb("VmHWM");
        f.anonPeakKb = anonymous.stop();
        f.hwmAfterKb = f.hwmKb;
    }
    std::printf("%lld %lld %lld %ld %ld %ld %ld %ld %d %d %dx%d %lld\n", f.coldNs, f.atOnceNs, f.warmNs,
        f.startKb, f.hwmKb, f.startAnonKb, f.anonPeakKb, f.hwmAfterKb, int(f.peakReset),
        QThread::idealThreadCount(), thumbnailSize().width(), thumbnailSize().height(), f.residentAfterDrop);
    return ok ? 0 : 1;
}

struct Measure
{
    double coldMs = 0;
    double atOnceMs = 0;
    double warmMs = 0;
    double startMb = 0;
    double processMb = 0; // whole-process VmHWM during the cold page
    double privateMb = 0; // whole-process private peak during the cold page
    double afterMb = 0;
    int threads = 0;
    QByteArray bound;
    qint64 residentAfterDrop = -1;
    bool ok = false;
};

Measure measure(const QString& self, const char* mode, int cores, const QString& folder, const char* disk,
    const QString& screen, const QString& runtime)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self,
        { QStringLiteral("--child"), QString::fromLatin1(mode), QString::number(cores), folder,
            QString::fromLatin1(disk) });
    process.waitForFinished(-1);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    Measure m;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || fields.size() != 12
        || fields[8].toInt() != 1)
        return m;
    m.coldMs = fields[0].toLongLong() / 1e6;
    m.atOnceMs = fields[1].toLongLong() / 1e6;
    m.warmMs = fields[2].toLongLong() / 1e6;
    m.startMb = fields[3].toLong() / 1024.0;
    m.processMb = fields[4].toLong() / 1024.0;
    m.privateMb = fields[6].toLong() / 1024.0;
    m.afterMb = fields[7].toLong() / 1024.0;
    m.threads = fields[9].toInt();
    m.bound = fields[10];
    m.residentAfterDrop = fields[11].toLongLong();
    m.ok = true;
    return m;
}

double medianOf(const std::vector<Measure>& runs, double Measure::*field)
{
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Measure& r : runs)
        values.push_back(r.*field);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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

void ratioLine(const char* what, double ours, double baseline, const char* unit)
{
    std::printf("  %-48s %9.1f / %9.1f %-2s = %6.3f\n", what, ours, baseline, unit,
        baseline > 0 ? ours / baseline : 0.0);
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
    for (int n = 0; n < PageFiles; ++n) {
        const QString first = folder + QStringLiteral("photo%1.bmp").arg(n + 1, 2, 10, QLatin1Char('0'));
        if (!bmpwrite::writeFile(first, bmpwrite::rgb24(testPicture(n)))) {
            std::fprintf(stderr, "bench_thumbs: cannot write %s\n", qPrintable(first));
            return 1;
        }
        for (int page = 1; page < Pages; ++page) {
            const QString later = folder
                + QStringLiteral("photo%1.bmp").arg(page * PageFiles + n + 1, 2, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(first).constData(), QFile::encodeName(later).constData()) != 0) {
                std::fprintf(stderr, "bench_thumbs: cannot link %s\n", qPrintable(later));
                return 1;
            }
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

    const bool withGdk = !gdkThumbnailer().isEmpty();
    std::printf("Thumbnail page: %d files of %d x %d, 24-bit; screen 1024 x 768\n", PageFiles, PictureWidth,
        PictureHeight);
    std::printf("ours  = the thumbnail window's Load until its page is complete, reduced to the bound\n");
    std::printf("naive = QImageReader full reads, each QImage::scaled (smooth) to the same bound, as many\n"
                "        files at once as there are cores, measured in the same kind of child\n");
    if (withGdk)
        std::printf("gdk   = ten runs of %s -s 256, as many at once as there are cores\n", GdkThumbnailer);
    else
        std::printf("gdk   = not measured: %s is not installed\n", GdkThumbnailer);
    std::printf("program-cold page: nothing in the program's cache, the files warm in the file cache\n");
    std::printf("disk-cold page:    the files also dropped from the page cache (POSIX_FADV_DONTNEED)\n");
    std::printf("peak  = whole process: VmHWM (resident, shared library pages included) and private\n");
    std::printf("        (anonymous resident, sampled every 0.5 ms), both from the start of the load\n");
    std::printf("medians of %d rounds, the sides alternating\n", Pairs);

    std::vector<const char*> modes = { "ours", "naive" };
    if (withGdk)
        modes.push_back("gdk");
    bool allOk = true;
    for (int cores : coreCounts) {
        // runs[disk][mode]
        std::vector<std::vector<std::vector<Measure>>> runs(
            2, std::vector<std::vector<Measure>>(modes.size()));
        for (int r = 0; r < Pairs; ++r)
            for (int disk = 0; disk < 2; ++disk)
                for (size_t k = 0; k < modes.size(); ++k) {
                    const size_t mode = (k + size_t(r)) % modes.size();
                    runs[size_t(disk)][mode].push_back(
                        measure(self, modes[mode], cores, folder, disk ? "cold" : "warm", screen, runtime));
                }
        bool ok = true;
        int notDropped = 0;
        qint64 mostLeft = 0;
        for (const auto& disk : runs)
            for (const auto& side : disk)
                for (const Measure& m : side)
                    ok = ok && m.ok;
        for (const auto& side : runs[1])
            for (const Measure& m : side)
                if (m.residentAfterDrop != 0) {
                    ++notDropped;
                    mostLeft = std::max(mostLeft, m.residentAfterDrop);
                }
        if (!ok) {
            std::printf("\n%d cores: a measurement failed\n", cores);
            allOk = false;
            continue;
        }
        const std::vector<Measure>& ourRuns = runs[0][0];
        const std::vector<Measure>& naiveRuns = runs[0][1];
        const auto ours = [&ourRuns](double Measure::*field) { return medianOf(ourRuns, field); };
        const auto naive = [&naiveRuns](double Measure::*field) { return medianOf(naiveRuns, field); };
        const auto cold = [&runs](size_t mode) { return medianOf(runs[1][mode], &Measure::coldMs); };
        std::printf("\n%d cores, %d pool threads, thumbnails of %s (naive: %s)       ours      baseline\n",
            cores, ourRuns.front().threads, ourRuns.front().bound.constData(),
            naiveRuns.front().bound.constData());
        ratioLine(
            "program-cold page, time: ours / naive", ours(&Measure::coldMs), naive(&Measure::coldMs), "ms");
        if (withGdk)
            ratioLine("program-cold page, time: ours / gdk", ours(&Measure::coldMs),
                medianOf(runs[0][2], &Measure::coldMs), "ms");
        ratioLine("disk-cold page, time: ours / naive", cold(0), cold(1), "ms");
        if (withGdk)
            ratioLine("disk-cold page, time: ours / gdk", cold(0), cold(2), "ms");
        ratioLine("  (disk-cold / program-cold page, ours)", cold(0), ours(&Measure::coldMs), "ms");
        if (notDropped > 0)
            std::printf("  the page cache could not be dropped in %d disk-cold runs: up to %.1f MB stayed\n",
                notDropped, mostLeft < 0 ? 0.0 : mostLeft / 1e6);
        ratioLine("program-cold page, peak VmHWM: ours / naive", ours(&Measure::processMb),
            naive(&Measure::processMb), "MB");
        ratioLine("  (floor: resident at start / naive)", naive(&Measure::startMb),
            naive(&Measure::processMb), "MB");
        ratioLine("program-cold page, private peak: ours / naive", ours(&Measure::privateMb),
            naive(&Measure::privateMb), "MB");
        ratioLine(
            "warm 次 (read ahead) / program-cold page", ours(&Measure::warmMs), ours(&Measure::coldMs), "ms");
        ratioLine("次 at once after the page / program-cold page", ours(&Measure::atOnceMs),
            ours(&Measure::coldMs), "ms");
        ratioLine("peak VmHWM after 3 pages: ours / naive page", ours(&Measure::afterMb),
            naive(&Measure::processMb), "MB");
    }
    return allOk ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 6 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    return parent(QCoreApplication::applicationFilePath());
}
