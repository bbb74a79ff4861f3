// How long the main window stands frozen while a file loads from slow storage (every call on the file
// sleeps, through the slow-storage shim): the longest time the GUI thread's event loop did not turn,
// from the user's action until the picture is in. For a thumbnail click, a drop, File, Open and the
// scroll view, against the baseline of the same load done on the GUI thread (as the window once did).
// Goal: no stall over 100 ms. The sides alternate, the order swapped from one round to the next;
// medians only.
//
// bench_stall [rounds]   (re-starts itself with the shim preloaded)
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPromise>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr int GoalMs = 100;

// Never blocks: modal windows close at once, as by their close box; messages are counted.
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
        std::fprintf(stderr, "bench_stall: message: %s\n", qPrintable(text));
        return platform::MessageAnswer::Ok;
    }
    void showModal(QDialog&) override { }
};

enum class Action { Thumbnail, Drop, Open, ScrollView };

struct Case
{
    Action action;
    const char* name;
};

constexpr Case Cases[] = {
    { Action::Thumbnail, "thumbnail click" },
    { Action::Drop, "drop" },
    { Action::Open, "File, Open" },
    { Action::ScrollView, "scroll view" },
};

class Bench
{
public:
    explicit Bench(const QString& root)
        : root_(root)
        , slowFile_(root + QStringLiteral("/slowfs-200ms/a.bmp"))
        , plainFile_(root + QStringLiteral("/plain/a.bmp"))
    {
        fixtures::writeBitmap(slowFile_, QSize(1200, 900), Qt::red);
        fixtures::writeBitmap(plainFile_, QSize(40, 30), Qt::blue);
    }

    // The window's longest stall from the action until the picture is in, in ms.
    qint64 window(Action action) const
    {
        QTemporaryDir settings;
        BenchPlatform platform(settings.path());
        platform.settings().save(settings::Application, settings::Section, settings::Target,
            action == Action::ScrollView ? settings::TargetPicture : settings::TargetImage);
        MainWindow main(platform);
        main.show();
        prepare(main, platform, action);
        StallMeter meter;
        meter.start();
        switch (action) {
        case Action::Thumbnail:
            emit main.thumbnailWindow()->thumbnailChosen(slowFile_); // as a click on its cell reports it
            break;
        case Action::Drop:
            dropFiles(*main.findChild<ImageControl*>(QStringLiteral("Image1")), { slowFile_ });
            break;
        case Action::Open:
            main.findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
            break;
        case Action::ScrollView:
            QTest::mouseClick(main.findChild<PictureBox*>(QStringLiteral("Picture1")), Qt::LeftButton);
            break;
        }
        while (main.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        meter.stop();
        return meter.longestStallMs();
    }

    // The same load on the GUI thread.
    qint64 baseline(Action action) const
    {
        StallMeter meter;
        meter.start();
        QCoreApplication::processEvents();
        if (action == Action::ScrollView) {
            const pictures::PictureLoad loaded = pictures::loadPicture({ slowFile_ });
            Q_UNUSED(loaded);
        } else {
            pictures::PictureFile file(slowFile_);
            const pictures::PictureLoad decoded = file.decode();
            Q_UNUSED(decoded);
        }
        QCoreApplication::processEvents();
        meter.stop();
        return meter.longestStallMs();
    }

private:
    // Everything before the action, none of it reading the slow file.
    void prepare(MainWindow& main, BenchPlatform& platform, Action action) const
    {
        if (action == Action::Thumbnail) {
            platform.settings().save(
                settings::Application, settings::Section, settings::Preview, settings::PreviewOn);
            main.findChild<QAction*>(QStringLiteral("mnuPreview"))->setChecked(true);
            main.openFile(plainFile_);
        } else if (action != Action::Drop) {
            // The command line's way, with a picture at hand: the slow file is the chosen one.
            QPromise<pictures::PictureLoad> decoding;
            decoding.start();
            main.openFileWhenDecoded(slowFile_, decoding.future());
            decoding.addResult(
                pictures::PictureLoad { fixtures::picture(QSize(4, 3), Qt::gray), {}, slowFile_, {} });
            decoding.finish();
            while (main.chosenFile() != slowFile_)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The chooser opens elsewhere.
            platform.settings().save(
                settings::Application, settings::Section, settings::Folder, root_ + "/plain/");
        }
        while (main.busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QString root_;
    QString slowFile_;
    QString plainFile_;
};

double median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Starts the program again with the shim preloaded, unless it is.
void preloadShim(char** argv)
{
    const QByteArray shim(PIKOMIRU_SLOWFS_LIB);
    if (qgetenv("LD_PRELOAD").contains(shim))
        return;
    qputenv("LD_PRELOAD", shim);
    ::execv("/proc/self/exe", argv);
    std::perror("bench_stall: execv");
    std::exit(1); // NOLINT(concurrency-mt-unsafe): before any thread
}

} // namespace

int main(int argc, char** argv)
{
    preloadShim(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const Bench bench(dir.path());
    std::printf("bench_stall: longest GUI-thread stall while a file loads, every call on it 200 ms late\n");
    for (const Case& c : Cases) {
        std::vector<qint64> ours;
        std::vector<qint64> synchronous;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                synchronous.push_back(bench.baseline(c.action));
                ours.push_back(bench.window(c.action));
            } else {
                ours.push_back(bench.window(c.action));
                synchronous.push_back(bench.baseline(c.action));
            }
        }
        const double window = median(ours);
        const double baseline = median(synchronous);
        std::printf("%-16s stall %6.0f ms, load on the GUI thread (baseline) %6.0f ms: ratio %.3f, goal <= "
                    "%d ms: %s\n",
            c.name, window, baseline, window / std::max(1.0, baseline), GoalMs,
            window <= GoalMs ? "met" : "MISSED");
    }
    return 0;
}
