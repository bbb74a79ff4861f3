// How soon the viewer shows something, whole processes in a private Xvfb, each against a peer measured
// in the same run (startup_peer, built beside this bench):
// - start-up: from the start of the process to its main window mapped, and to that window painted,
//   against a bare Qt main window with the same title, menus and translator;
// - first picture: an 8000 x 6000 24-bit bitmap named on the command line, from the start of the
//   process to its stretched picture on screen, against a plain Qt viewer (QImageReader, then one
//   smooth scale to the window).
// The two sides run in pairs, the order swapped from one pair to the next; one pair is a warm-up that
// is not counted. Prints medians and ratios only; nothing passes or fails.
//
// usage: bench_startup [startup|picture] [pairs]   (PIKOMIRU_BIN_DIR: where pikomiru and the peer are)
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

// The bitmap's centre, where both sides' stretched pictures show this colour.
constexpr quint8 centreRed = 200, centreGreen = 30, centreBlue = 160;

// 8000 x 6000.
void writeBitmap(const QString& path)
{
    if (!bench::writePatternBitmap(path, 8000, 6000, { centreRed, centreGreen, centreBlue }))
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

class Bench
{
public:
    Bench(XServer& x, const QString& home)
        : x_(x)
        , home_(home)
    {
    }

    // Starts argv, measures, ends it. shown says when the centre pixel counts as what is awaited.
    template <typename Shown> Run measure(const std::vector<std::string>& argv, Shown shown)
    {
        if (!bench::resetViewerSettings(home_))
            fail("cannot write the settings");
        // The last run's process has gone; let the machine and the server settle before this one.
        usleep(100 * 1000);
        x_.settle();
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv)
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
        const std::optional<xcb_window_t> window = x_.waitMapped(QByteArrayLiteral("ピコミル"), 30000, start);
        if (window) {
            run.mappedMs = msSince(start);
            run.mappedCpuMs = cpuMs(child);
            while (msSince(start) < 30000) {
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
        if (run.shownMs < 0)
            fail("a window never showed what was awaited");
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

struct Side
{
    const char* name;
    std::vector<std::string> argv;
    std::vector<Run> runs;
};

// Pairs of runs, A B then B A, after one warm-up pair.
template <typename Shown> void alternate(Bench& bench, Side& a, Side& b, int pairs, Shown shown)
{
    bench.measure(a.argv, shown);
    bench.measure(b.argv, shown);
    for (int i = 0; i < pairs; ++i) {
        Side& first = i % 2 ? b : a;
        Side& second = i % 2 ? a : b;
        first.runs.push_back(bench.measure(first.argv, shown));
        second.runs.push_back(bench.measure(second.argv, shown));
    }
}

// Each block of two pairs, A B then B A, gives one ratio (A1 + A2) / (B1 + B2): a run that is slower
// for coming first or second in its pair counts on both sides.
void report(const char* what, const Side& a, const Side& b, double Run::*field, const char* target)
{
    std::vector<double> av, bv, ratios;
    for (size_t i = 0; i < a.runs.size(); ++i) {
        av.push_back(a.runs[i].*field);
        bv.push_back(b.runs[i].*field);
        if (i % 2)
            ratios.push_back((av[i - 1] + av[i]) / (bv[i - 1] + bv[i]));
    }
    std::printf("  %-26s %-22s median %7.1f ms  (min %6.1f, max %6.1f)\n", what, a.name, median(av),
        *std::min_element(av.begin(), av.end()), *std::max_element(av.begin(), av.end()));
    std::printf("  %-26s %-22s median %7.1f ms  (min %6.1f, max %6.1f)\n", "", b.name, median(bv),
        *std::min_element(bv.begin(), bv.end()), *std::max_element(bv.begin(), bv.end()));
    std::printf("  ratio %s / %s, %s: %.3f, median of %zu blocks (medians %.1f / %.1f = %.3f)  target %s\n",
        a.name, b.name, what, median(ratios), ratios.size(), median(av), median(bv), median(av) / median(bv),
        target);
}

int cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Whole blocks of two pairs.
    const int pairs = argc > 2 ? std::max(1, (std::atoi(argv[2]) + 1) / 2) * 2 : 16;
    QString bin = qEnvironmentVariable("PIKOMIRU_BIN_DIR");
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath();
    const std::string viewer = (bin + QStringLiteral("/pikomiru")).toStdString();
    const std::string peer = (bin + QStringLiteral("/startup_peer")).toStdString();
    if (access(viewer.c_str(), X_OK) != 0 || access(peer.c_str(), X_OK) != 0)
        fail("pikomiru or startup_peer missing beside the bench (build the benchmarks target)");

    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(
        home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    XServer x;
    Bench bench(x, home.path());
    std::printf("bench_startup: %d pairs on %d cores, Xvfb 1920x1080, medians\n", pairs, cores());

    if (which.isEmpty() || which == QLatin1String("startup")) {
        Side viewerSide { "pikomiru", { viewer }, {} };
        Side peerSide { "bare Qt main window", { peer }, {} };
        // Painted: anything but the black root at the window's centre.
        alternate(bench, viewerSide, peerSide, pairs, [](quint32 pixel) { return pixel != 0; });
        std::printf("start-up, no file:\n");
        report("to window mapped", viewerSide, peerSide, &Run::mappedMs, "<= 1.10");
        report("processor time to mapped", viewerSide, peerSide, &Run::mappedCpuMs, "(what the start does)");
        report("to window painted", viewerSide, peerSide, &Run::shownMs, "<= 1.10");
    }
    if (which.isEmpty() || which == QLatin1String("picture")) {
        const QString path = home.filePath(QStringLiteral("large.bmp"));
        writeBitmap(path);
        const std::string file = path.toStdString();
        Side viewerSide { "pikomiru", { viewer, file }, {} };
        Side peerSide { "plain Qt viewer", { peer, "--view", file }, {} };
        const auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
        alternate(bench, viewerSide, peerSide, pairs, [&](quint32 pixel) {
            return near(int(pixel >> 16), centreRed) && near(int((pixel >> 8) & 0xff), centreGreen)
                && near(int(pixel & 0xff), centreBlue);
        });
        std::printf("first picture, 8000x6000 24-bit bitmap on the command line:\n");
        report("to picture on screen", viewerSide, peerSide, &Run::shownMs, "<= 0.50");
    }
    return 0;
}
