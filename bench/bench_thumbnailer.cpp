// Thumbnails of ten 4000 x 3000 bitmaps, process for process, as file managers and users make them:
//
// - ten pikomiru-thumbnailer runs against ten gdk-pixbuf-thumbnailer -s 256 runs, one after another
//   on one core (each child bound to core 0, as taskset -c 0 does);
// - the thumbnail window's page of ten (bench_thumbs' measurement, in its child) against ten
//   ImageMagick convert -thumbnail 256x256 at once on all cores.
//
// Each figure warm (the files in the page cache) and disk-cold (each file dropped from it with
// POSIX_FADV_DONTNEED just before the clock starts, what stays checked with mincore() and printed).
// The sides alternate in rounds, each round in the other order; the figures are medians.
#include "PageCache.h"
#include "bmpwrite/BmpWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Files = 10;
constexpr int Pages = 3; // bench_thumbs' child pages twice
constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int Rounds = 5;
const char Screen[] = R"({"screens":[{"name":"S","x":0,"y":0,"width":1024,"height":768,)"
                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

struct Setup
{
    QString folder; // ends with '/'
    QStringList pictures; // the first page's files
    QString out; // thumbnails are written here
    QString binDir;
    QString gdk;
    QString convert;
    QString screen;
    QString runtime;
};

// A picture with detail in both directions and a different colour for each file.
QImage picture(int n)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Width; ++x)
            line[x] = qRgb((x / 8 + n * 20) & 0xff, (y * 255 / Height) & 0xff, ((x * y) >> 9) & 0xff);
    }
    return image;
}

// Starts the command bound to the cores [0, cores) and returns its process id, or -1.
pid_t start(const QStringList& command, int cores)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(command.size()));
    for (const QString& part : command)
        bytes.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& part : bytes)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < cores; ++i)
            CPU_SET(i, &set);
        ::sched_setaffinity(0, sizeof(set), &set);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

bool finished(pid_t pid)
{
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The ten thumbnails made one after another on one core, or all at once on every core.
using Command = std::function<QStringList(const QString& in, const QString& out)>;
bool runTen(const Setup& s, const Command& command, bool parallel)
{
    const int cores = parallel ? QThread::idealThreadCount() : 1;
    std::vector<pid_t> running;
    bool ok = true;
    for (int i = 0; i < Files; ++i) {
        const pid_t pid = start(command(s.pictures[i], s.out + QStringLiteral("/%1.png").arg(i)), cores);
        if (parallel)
            running.push_back(pid);
        else
            ok = finished(pid) && ok;
    }
    for (pid_t pid : running)
        ok = finished(pid) && ok;
    return ok;
}

struct Figure
{
    double ms = -1; // -1: failed
    qint64 leftCached = 0; // bytes still cached when the clock started, disk-cold
};

Figure timed(const Setup& s, bool cold, const std::function<bool()>& work)
{
    Figure f;
    if (cold)
        f.leftCached = pagecache::drop(s.pictures);
    QElapsedTimer timer;
    timer.start();
    if (work())
        f.ms = timer.nsecsElapsed() / 1e6;
    return f;
}

// bench_thumbs' child: the window's page until complete, timed inside; it drops the cache itself.
Figure page(const Setup& s, bool cold)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + s.screen);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s.runtime);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(s.binDir + QStringLiteral("/bench_thumbs"),
        { QStringLiteral("--child"), QStringLiteral("ours"), QString::number(QThread::idealThreadCount()),
            s.folder, cold ? QStringLiteral("cold") : QStringLiteral("warm") });
    child.waitForFinished(-1);
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    Figure f;
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && fields.size() > 1) {
        f.ms = fields.first().toLongLong() / 1e6;
        f.leftCached = cold ? fields.last().toLongLong() : 0;
    }
    return f;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Side
{
    std::vector<double> ms;
    qint64 mostLeft = 0;
    bool ok = true;
    void add(const Figure& f)
    {
        ok = ok && f.ms >= 0;
        ms.push_back(f.ms);
        mostLeft = std::max(mostLeft, f.leftCached);
    }
};

void ratioLine(const char* what, const Side& ours, const Side& peer, double goal)
{
    if (!ours.ok || !peer.ok) {
        std::printf("  %-58s a run failed\n", what);
        return;
    }
    const double a = median(ours.ms), b = median(peer.ms);
    std::printf("  %-58s %8.1f / %8.1f ms = %6.3f  (goal <= %.2f)\n", what, a, b, b > 0 ? a / b : 0.0, goal);
    if (ours.mostLeft != 0 || peer.mostLeft != 0)
        std::printf("    the page cache kept up to %.1f MB of the files when the clock started\n",
            std::max(ours.mostLeft, peer.mostLeft) / 1e6);
}

bool writeFolder(const Setup& s)
{
    for (int n = 0; n < Files; ++n) {
        if (!bmpwrite::writeFile(s.pictures[n], bmpwrite::rgb24(picture(n))))
            return false;
        for (int p = 1; p < Pages; ++p) {
            const QString later
                = s.folder + QStringLiteral("photo%1.bmp").arg(p * Files + n + 1, 2, 10, QLatin1Char('0'));
            if (::link(QFile::encodeName(s.pictures[n]).constData(), QFile::encodeName(later).constData())
                != 0)
                return false;
        }
    }
    QFile screen(s.screen);
    return QDir().mkpath(s.out) && QDir().mkpath(s.runtime)
        && QFile::setPermissions(
            s.runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        && screen.open(QIODevice::WriteOnly) && screen.write(Screen) > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    Setup s;
    s.folder = work.path() + QStringLiteral("/page/");
    s.out = work.path() + QStringLiteral("/out");
    s.screen = work.path() + QStringLiteral("/screen.json");
    s.runtime = work.path() + QStringLiteral("/run");
    s.binDir = QCoreApplication::applicationDirPath();
    for (int n = 0; n < Files; ++n)
        s.pictures.append(s.folder + QStringLiteral("photo%1.bmp").arg(n + 1, 2, 10, QLatin1Char('0')));
    // The real programs, not wrappers that a PATH may put before them.
    s.gdk = QStandardPaths::findExecutable(QStringLiteral("gdk-pixbuf-thumbnailer"));
    s.convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (s.convert.isEmpty())
        s.convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (!work.isValid() || !QDir().mkpath(s.folder) || !writeFolder(s)) {
        std::fprintf(stderr, "bench_thumbnailer: cannot write the pictures\n");
        return 1;
    }

    const QString ours = s.binDir + QStringLiteral("/pikomiru-thumbnailer");
    const Command thumbnailer = [&](const QString& in, const QString& out) {
        return QStringList { ours, QStringLiteral("-s"), QStringLiteral("256"), in, out };
    };
    const Command gdk = [&](const QString& in, const QString& out) {
        return QStringList { s.gdk, QStringLiteral("-s"), QStringLiteral("256"), in, out };
    };
    const Command convert = [&](const QString& in, const QString& out) {
        return QStringList { s.convert, in, QStringLiteral("-thumbnail"), QStringLiteral("256x256"), out };
    };

    std::printf("Thumbnails of %d files of %d x %d, 24-bit, to 256 px; medians of %d rounds, alternated\n",
        Files, Width, Height, Rounds);
    std::printf("one core:  ten pikomiru-thumbnailer -s 256 runs / ten %s -s 256 runs, one after another\n",
        s.gdk.isEmpty() ? "(gdk-pixbuf-thumbnailer: not installed)" : qPrintable(s.gdk));
    std::printf("%d cores: the thumbnail window's page of ten / ten %s -thumbnail 256x256 at once\n",
        QThread::idealThreadCount(),
        s.convert.isEmpty() ? "(convert: not installed)" : qPrintable(s.convert));
    std::printf("disk-cold: each file dropped from the page cache (POSIX_FADV_DONTNEED) before the clock\n");

    // [cold][side]: 0 ours, 1 gdk, 2 page, 3 convert
    Side sides[2][4];
    // Warms the file cache and the programs' own files.
    runTen(s, thumbnailer, false);
    for (int r = 0; r < Rounds; ++r)
        for (int cold = 0; cold < 2; ++cold) {
            const bool ourFirst = (r + cold) % 2 == 0;
            for (int k = 0; k < 2; ++k) {
                if ((k == 0) == ourFirst) {
                    sides[cold][0].add(timed(s, cold, [&] { return runTen(s, thumbnailer, false); }));
                    sides[cold][2].add(page(s, cold));
                } else {
                    if (!s.gdk.isEmpty())
                        sides[cold][1].add(timed(s, cold, [&] { return runTen(s, gdk, false); }));
                    if (!s.convert.isEmpty())
                        sides[cold][3].add(timed(s, cold, [&] { return runTen(s, convert, true); }));
                }
            }
        }
    for (int cold = 0; cold < 2; ++cold) {
        std::printf("\n%s\n", cold ? "disk-cold" : "warm (files in the page cache)");
        if (!s.gdk.isEmpty())
            ratioLine("ten pikomiru-thumbnailer / ten gdk-pixbuf-thumbnailer, 1 core", sides[cold][0],
                sides[cold][1], 0.5);
        if (!s.convert.isEmpty())
            ratioLine("page of ten / ten parallel convert -thumbnail, all cores", sides[cold][2],
                sides[cold][3], 0.5);
    }
    return 0;
}
