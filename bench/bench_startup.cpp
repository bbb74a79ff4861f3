// How soon the viewer shows something, whole processes in a private Xvfb:
// - start-up: from the start of the process to its main window mapped, and to that window painted,
//   against a bare Qt main window with the same title, menus and translator (startup_peer, built beside
//   this bench): the floor of a Qt program's start, not a peer viewer;
// - first picture: a 24-bit bitmap of 8000 x 6000 and one of 16000 x 12000 named on the command line,
//   from the start of the process to its picture on screen (the colour of the picture's centre read at
//   the window's centre), against the peer viewers feh and gpicview (each fitting the picture to its
//   window; skipped, and said so, when not installed) and, as an extra line, a plain Qt reader
//   (startup_peer --view: QImageReader, then one smooth scale). Once on a quiet machine, once with as
//   many busy-loop processes as there are cores.
// The sides run in rounds, each side once a round, the order reversed from one round to the next; one
// round is a warm-up that is not counted. Prints medians and ratios with their goals; nothing passes
// or fails.
//
// usage: bench_startup [startup|picture] [rounds] [quiet|busy]
//        (PIKOMIRU_BIN_DIR: where pikomiru and startup_peer are; PIKOMIRU_BASELINE: another build's
//        pikomiru, timed beside it for a before and after)
#include "PatternBitmap.h"
#include "ViewerSettings.h"
#include "XServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using benchx::Clock;
using benchx::msSince;
using benchx::XServer;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what);
    std::exit(1); // NOLINT(concurrency-mt-unsafe): the benchmark's one thread gives up
}

// The bitmap's centre, where every side's fitted picture shows this colour.
constexpr quint8 centreRed = 200, centreGreen = 30, centreBlue = 160;

void writeBitmap(const QString& path, int width, int height)
{
    if (!bench::writePatternBitmap(path, width, height, { centreRed, centreGreen, centreBlue }))
        fail("cannot write the bitmap");
}

struct Run
{
    double mappedMs = -1;
    double mappedCpuMs = -1; // processor time of all the process's threads until then
    double shownMs = -1; // painted (start-up) or the picture on screen
};

// Processor time a process's threads have used so far (the scheduler's own account, in nanoseconds).
double cpuMs(pid_t pid)
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList threads = QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        QFile stat(tasks + QLatin1Char('/') + thread + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// Which top-level window is a side's: by its title, or by the program's name in WM_CLASS for a peer
// whose title names the file.
struct WindowOf
{
    QByteArray title;
    QByteArray instance;
    bool operator()(const QByteArray& t, const QByteArray& i) const
    {
        return title.isEmpty() ? i == instance : t == title;
    }
};

struct Side
{
    std::string name;
    std::vector<std::string> argv;
    WindowOf window;
    std::vector<Run> runs;
};

class Bench
{
public:
    Bench(XServer& x, const QString& home)
        : x_(x)
        , home_(home)
    {
    }

    // Starts the side's program, measures, ends it. shown says when the centre pixel counts as what is
    // awaited.
    template <typename Shown> Run measure(const Side& side, Shown shown)
    {
        if (!bench::resetViewerSettings(home_))
            fail("cannot write the settings");
        // The last run's process has gone; let the machine and the server settle before this one.
        usleep(100 * 1000);
        x_.settle();
        std::vector<char*> args;
        args.reserve(side.argv.size() + 1);
        for (const std::string& a : side.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> env = environment();
        pid_t child = -1;
        const Clock::time_point start = Clock::now();
        if (posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data()) != 0)
            fail("cannot start a program");
        posix_spawn_file_actions_destroy(&actions);

        Run run;
        const std::optional<xcb_window_t> window = x_.waitMappedWhere(side.window, 60000, start);
        if (window) {
            run.mappedMs = msSince(start);
            run.mappedCpuMs = cpuMs(child);
            while (msSince(start) < 60000) {
                const std::optional<quint32> pixel = x_.centrePixel(*window);
                if (!pixel)
                    break;
                if (shown(*pixel)) {
                    run.shownMs = msSince(start);
                    break;
                }
                usleep(500);
            }
        }
        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
        if (run.shownMs < 0) {
            std::fprintf(stderr, "bench_startup: %s never showed what was awaited\n", side.name.c_str());
            std::exit(1); // NOLINT(concurrency-mt-unsafe): the benchmark's one thread gives up
        }
        return run;
    }

private:
    std::vector<char*> environment()
    {
        strings_.clear();
        static const char* const replaced[] = { "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=",
            "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=" };
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            if (std::none_of(std::begin(replaced), std::end(replaced),
                    [&](const char* name) { return entry.rfind(name, 0) == 0; }))
                strings_.push_back(entry);
        }
        const std::string home = home_.toStdString();
        strings_.push_back("DISPLAY=" + x_.display());
        strings_.push_back("HOME=" + home);
        strings_.push_back("XDG_CONFIG_HOME=" + home + "/config");
        strings_.push_back("XDG_RUNTIME_DIR=" + home + "/run");
        // GTK would look for an accessibility bus that a private X server has not got, and wait for it.
        strings_.push_back("NO_AT_BRIDGE=1");
        std::vector<char*> env;
        for (std::string& s : strings_)
            env.push_back(s.data());
        env.push_back(nullptr);
        return env;
    }

    XServer& x_;
    QString home_;
    std::vector<std::string> strings_;
};

// Rounds of every side once, the order reversed from one round to the next, after one warm-up round.
template <typename Shown> void alternate(Bench& bench, std::vector<Side>& sides, int rounds, Shown shown)
{
    for (const Side& side : sides)
        bench.measure(side, shown);
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[i % 2 ? sides.size() - 1 - k : k];
            side.runs.push_back(bench.measure(side, shown));
        }
    }
}

void printTimes(const char* what, const Side& side, double Run::*field)
{
    std::vector<double> values;
    for (const Run& run : side.runs)
        values.push_back(run.*field);
    std::printf("  %-26s %-30s median %7.1f ms  (min %6.1f, max %6.1f)\n", what, side.name.c_str(),
        median(values), *std::min_element(values.begin(), values.end()),
        *std::max_element(values.begin(), values.end()));
}

// Each block of two rounds (one in each order) gives one ratio (A1 + A2) / (B1 + B2): a run that is
// slower for where it came in its round counts on both sides.
void printRatio(const char* what, const Side& a, const Side& b, double Run::*field, const char* goal)
{
    std::vector<double> av, bv, ratios;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        av.push_back(a.runs[i].*field);
        bv.push_back(b.runs[i].*field);
        if (i % 2)
            ratios.push_back((av[i - 1] + av[i]) / (bv[i - 1] + bv[i]));
    }
    std::printf("  ratio %s / %s, %s: %.3f, median of %zu blocks (medians %.1f / %.1f = %.3f)  goal %s\n",
        a.name.c_str(), b.name.c_str(), what, median(ratios), ratios.size(), median(av), median(bv),
        median(av) / median(bv), goal);
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// A program on the PATH, or empty.
std::string onPath(const char* program)
{
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        std::string path = (folder + QLatin1Char('/') + QString::fromLatin1(program)).toStdString();
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Processes that only spin, one a core, as other users' work would keep the machine busy. Each ends
// itself after a bound even if this program dies, and dies with it; all are ended with the object.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                alarm(1800);
                for (volatile unsigned long spin = 0;; spin = spin + 1) { }
            }
            if (pid > 0)
                pids_.push_back(pid);
        }
        usleep(200 * 1000);
    }
    ~BusyLoops()
    {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Whole blocks of two rounds.
    const int rounds = argc > 2 ? std::max(1, (std::atoi(argv[2]) + 1) / 2) * 2 : 0;
    const QString loads = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QString bin = qEnvironmentVariable("PIKOMIRU_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    const std::string viewer = (bin + QStringLiteral("/pikomiru")).toStdString();
    const std::string peer = (bin + QStringLiteral("/startup_peer")).toStdString();
    if (access(viewer.c_str(), X_OK) != 0 || access(peer.c_str(), X_OK) != 0)
        fail("pikomiru or startup_peer missing beside the bench (build the benchmarks target)");
    // Another build of the viewer to time beside this one in the same rounds (before and after a change).
    const std::string baseline = qEnvironmentVariable("PIKOMIRU_BASELINE").toStdString();
    if (!baseline.empty() && access(baseline.c_str(), X_OK) != 0)
        fail("PIKOMIRU_BASELINE is not a program");

    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    XServer x;
    Bench bench(x, home.path());
    const WindowOf ours { QByteArrayLiteral("ピコミル"), {} };
    std::printf("bench_startup: %d cores, Xvfb 1920x1080, medians; load average %.1f at the start\n", cores(),
        loadAverage());

    if (which.isEmpty() || which == QLatin1String("startup")) {
        std::vector<Side> sides { { "pikomiru", { viewer }, ours, {} },
            { "bare Qt main window", { peer }, ours, {} } };
        // Painted: anything but the black root at the window's centre.
        alternate(bench, sides, rounds ? rounds : 16, [](quint32 pixel) { return pixel != 0; });
        std::printf("start-up, no file (%zu rounds; the bare window is a floor, not a peer viewer):\n",
            sides[0].runs.size());
        for (double Run::*field : { &Run::mappedMs, &Run::mappedCpuMs, &Run::shownMs }) {
            const char* what = field == &Run::mappedMs ? "to window mapped"
                : field == &Run::shownMs               ? "to window painted"
                                                       : "processor time to mapped";
            printTimes(what, sides[0], field);
            printTimes("", sides[1], field);
            printRatio(what, sides[0], sides[1], field,
                field == &Run::mappedCpuMs ? "none (what the start does)" : "<= 1.10");
        }
    }
    if (which.isEmpty() || which == QLatin1String("picture")) {
        const std::string feh = onPath("feh"), gpicview = onPath("gpicview");
        if (feh.empty())
            std::printf("  feh not installed (scripts/install-deps bench): its lines are left out\n");
        if (gpicview.empty())
            std::printf("  gpicview not installed (scripts/install-deps bench): its lines are left out\n");
        const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        const auto centreShown = [&](quint32 pixel) {
            return near(int(pixel >> 16), centreRed) && near(int((pixel >> 8) & 0xff), centreGreen)
                && near(int(pixel & 0xff), centreBlue);
        };
        const struct
        {
            int width, height;
        } sizes[] = { { 8000, 6000 }, { 16000, 12000 } };
        for (const auto& size : sizes) {
            const QString path = home.filePath(QStringLiteral("large.bmp"));
            writeBitmap(path, size.width, size.height);
            const std::string file = path.toStdString();
            for (const bool busy : { false, true }) {
                if (!loads.isEmpty() && loads != QLatin1String(busy ? "busy" : "quiet"))
                    continue;
                std::vector<Side> sides { { "pikomiru", { viewer, file }, ours, {} } };
                if (!baseline.empty())
                    sides.push_back({ "pikomiru (baseline build)", { baseline, file }, ours, {} });
                const size_t viewers = sides.size();
                // Both fit the picture to the window, as the viewer's stretched mode does; feh in a
                // window of the viewer's size (a third of the screen).
                if (!feh.empty())
                    sides.push_back({ "feh", { feh, "--scale-down", "--geometry", "640x360", file },
                        { {}, QByteArrayLiteral("feh") }, {} });
                if (!gpicview.empty())
                    sides.push_back(
                        { "gpicview", { gpicview, file }, { {}, QByteArrayLiteral("gpicview") }, {} });
                sides.push_back({ "Qt reader (not a peer viewer)", { peer, "--view", file }, ours, {} });
                const double loadBefore = loadAverage();
                {
                    std::optional<BusyLoops> loops;
                    if (busy)
                        loops.emplace(cores());
                    alternate(bench, sides, rounds ? rounds : 10, centreShown);
                }
                std::printf("first picture, %dx%d 24-bit bitmap on the command line, %s (%zu rounds; load "
                            "average %.1f before, %.1f after):\n",
                    size.width, size.height,
                    busy ? qPrintable(QStringLiteral("%1 busy loops").arg(cores())) : "no busy loops",
                    sides[0].runs.size(), loadBefore, loadAverage());
                for (const Side& side : sides)
                    printTimes("to picture on screen", side, &Run::shownMs);
                for (size_t v = 0; v < viewers; ++v) {
                    for (size_t k = viewers; k < sides.size(); ++k) {
                        const bool peerViewer = k + 1 < sides.size();
                        printRatio("to picture on screen", sides[v], sides[k], &Run::shownMs,
                            peerViewer ? "<= 0.35" : "none (internal yardstick)");
                    }
                }
                if (viewers > 1)
                    printRatio(
                        "to picture on screen", sides[0], sides[1], &Run::shownMs, "(this build / baseline)");
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
