// How long the thumbnail window's GUI thread stands frozen on slow storage: a folder whose every open,
// stat, read and listing call takes 100 ms (the slow-storage shim, preloaded into a child process),
// as a sleeping disk or a network share does.
//
// Ours is the window as a user meets it: opened on the folder until its first page is complete and
// the pages either side are read ahead, 次 to the page read ahead, and 前 back to the kept first page.
// The baseline is the same work done in place on the GUI thread, as the window did it before: the
// folder listed, and each kept file of a page looked at (opened and its identity read) before the page
// is shown. Each figure is the longest time the event loop went without turning; the goal is no stall
// over 0.1 s.
//
// bench_thumbs_stall                   the table (medians of a few rounds, each in a child process)
// bench_thumbs_stall --child FOLDER    one round on FOLDER, whose name marks it slow
#include "bmpwrite/BmpWriter.h"
#include "core/PictureLoader.h"
#include "platform/Platform.h"
#include "support/StallMeter.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailFileList.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Files = 25; // two full pages and a part
constexpr int DelayMs = 100;
constexpr int Rounds = 3;
constexpr qint64 GiveUpMs = 300000;
constexpr double GoalMs = 100;
const char Screen[] = R"({"screens":[{"name":"S","x":0,"y":0,"width":1024,"height":768,)"
                      R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";

// Runs the event loop until done() holds; false when it never does.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > GiveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The longest stall while step runs from the event loop and until done() holds.
qint64 stallOf(const std::function<void()>& step, const std::function<bool()>& done, bool& ok)
{
    StallMeter meter;
    meter.start();
    QTimer::singleShot(0, step);
    // One turn of the loop at least, so that the step has run before done() is asked.
    QCoreApplication::processEvents();
    ok = runUntil(done) && ok;
    meter.stop();
    return meter.longestStallMs();
}

int child(int argc, char* argv[])
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    QTemporaryDir settingsFolder;
    platform::Platform platform { platform::SettingsStore(settingsFolder.path()) };
    MainWindow main(platform);

    bool ok = true;
    ThumbnailWindow* window = nullptr;
    std::unique_ptr<QSignalSpy> readingDone;
    auto pageComplete = [&] { return window && window->cursor().shape() != Qt::WaitCursor; };
    auto settled = [&] { return pageComplete() && readingDone && !readingDone->isEmpty(); };
    auto button = [&](const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); };

    const qint64 open = stallOf(
        [&] {
            window = new ThumbnailWindow(platform, folder, &main);
            readingDone = std::make_unique<QSignalSpy>(window, &ThumbnailWindow::readingDone);
        },
        settled, ok);
    readingDone->clear();
    const qint64 turn = stallOf([&] { button("Command1_0")->click(); }, pageComplete, ok);
    ok = runUntil(settled) && ok;
    readingDone->clear();
    const qint64 back = stallOf([&] { button("Command1_1")->click(); }, pageComplete, ok);
    ok = runUntil(settled) && ok;

    // The same work in place, as before.
    bool listed = false;
    QStringList names;
    const qint64 listing = stallOf(
        [&] {
            names = thumbs::ThumbnailFileList::read(folder, QStringLiteral("*.bmp"));
            listed = true;
        },
        [&] { return listed; }, ok);
    bool looked = false;
    const qint64 looking = stallOf(
        [&] {
            for (int i = 0; i < paging::PageSize && i < names.size(); ++i)
                ok = pictures::fileIdentity(folder + names.at(i)).known() && ok;
            looked = true;
        },
        [&] { return looked; }, ok);
    ok = ok && names.size() == Files;

    std::printf("%lld %lld %lld %lld %lld\n", open, turn, back, listing, looking);
    std::fflush(stdout);
    // Nothing to wait for: the window's workers may still be in a slow call.
    std::_Exit(ok ? 0 : 1);
}

struct Round
{
    double open = 0, turn = 0, back = 0, listing = 0, looking = 0;
    bool ok = false;
};

Round measure(const QString& self, const QString& folder, const QString& screen, const QString& runtime)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PIKOMIRU_SLOWFS_LIB));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self, { QStringLiteral("--child"), folder });
    process.waitForFinished(-1);
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    Round r;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || fields.size() != 5)
        return r;
    r.open = fields[0].toDouble();
    r.turn = fields[1].toDouble();
    r.back = fields[2].toDouble();
    r.listing = fields[3].toDouble();
    r.looking = fields[4].toDouble();
    r.ok = true;
    return r;
}

double medianOf(std::vector<Round> rounds, double Round::*field)
{
    std::sort(
        rounds.begin(), rounds.end(), [&](const Round& a, const Round& b) { return a.*field < b.*field; });
    const size_t n = rounds.size();
    return n % 2 ? rounds[n / 2].*field : (rounds[n / 2 - 1].*field + rounds[n / 2].*field) / 2;
}

void ratioLine(const char* what, double ours, double baseline)
{
    std::printf("  %-58s %8.0f / %8.0f ms = %6.3f  (goal: ours <= %.0f ms: %s)\n", what, ours, baseline,
        baseline > 0 ? ours / baseline : 0.0, GoalMs, ours <= GoalMs ? "met" : "NOT MET");
}

int parent(const QString& self)
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    const QString plain = work.path() + QStringLiteral("/plain/");
    QDir().mkpath(plain);
    for (int n = 0; n < Files; ++n) {
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 37 % 360, 200, 200));
        if (!bmpwrite::writeFile(plain + QStringLiteral("p%1.bmp").arg(n + 1, 2, 10, QLatin1Char('0')),
                bmpwrite::rgb24(picture)))
            return 1;
    }
    const QString slow = work.path() + QStringLiteral("/slowfs-%1ms").arg(DelayMs);
    if (!QFile::link(plain, slow))
        return 1;
    const QString screen = work.path() + QStringLiteral("/screen.json");
    {
        QFile file(screen);
        if (!file.open(QIODevice::WriteOnly) || file.write(Screen) < 0)
            return 1;
    }
    const QString runtime = work.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    std::vector<Round> rounds;
    for (int r = 0; r < Rounds; ++r) {
        rounds.push_back(measure(self, slow + QLatin1Char('/'), screen, runtime));
        if (!rounds.back().ok) {
            std::printf("bench_thumbs_stall: a round failed\n");
            return 1;
        }
    }
    std::printf("Thumbnail window on slow storage: %d files of 640 x 480, every call on them %d ms\n", Files,
        DelayMs);
    std::printf("ours     = the window: open until read ahead, 次 to the page read ahead, 前 back\n");
    std::printf("baseline = in place on the GUI thread, as before: the folder listed; a kept page's ten\n"
                "           files each opened and their identity read before the page shows\n");
    std::printf("figures  = the longest GUI-thread stall, medians of %d rounds\n", Rounds);
    const auto median = [&](double Round::*field) { return medianOf(rounds, field); };
    ratioLine("open the window: ours / listing in place", median(&Round::open), median(&Round::listing));
    ratioLine(
        "次 to the page read ahead: ours / looks in place", median(&Round::turn), median(&Round::looking));
    ratioLine("前 back to a kept page: ours / looks in place", median(&Round::back), median(&Round::looking));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    return parent(QCoreApplication::applicationFilePath());
}
