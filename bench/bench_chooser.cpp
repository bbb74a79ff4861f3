// The chooser opening in a large folder: from the dialog's Load until its file list holds every
// bitmap, against the named baseline QDir::entryList (the "*.bmp" files, sorted by name) followed by
// QListWidget::addItems, at 100, 10 000 and 50 000 files. The sides alternate; medians only. Also the
// growth exponent between the two larger sizes, and the longest GUI-thread stall while the chooser
// reads the largest folder.
//
// Then folders of 200 000 and 1 000 000 files, listed by a folder source that makes up their names
// (no disk holds that many here): the longest GUI-thread stall from Load until the list holds them all
// (the floor to stay under: 50 ms), against QListWidget::addItems of the same names.
//
// With the slow-storage shim at hand (a Linux build), a child run under it opens a folder holding a
// link that takes 2 s to follow and prints the longest GUI-thread stall meanwhile.
//
// bench_chooser [--slow]
#include "core/SettingsKeys.h"
#include "platform/Platform.h"
#include "support/StallMeter.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/FolderChooser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Also becomes part of the link's name in slowChild(), slowfs-2000ms.
constexpr int SlowMs = 2000;

// The wait cursor is the one sign of reading the benchmark goes by, so the chooser must hold it
// until its list is filled.
bool busy(const QWidget& window)
{
    return window.cursor().shape() == Qt::WaitCursor;
}

// Returns once the chooser has shown what it read.
void waitUntilRead(const FolderChooser& chooser)
{
    while (busy(chooser))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

struct Ours
{
    double ms = 0;
    int listed = 0;
    qint64 stallMs = 0;
};

Ours openChooser(platform::Platform& platform)
{
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    FolderChooser chooser(platform);
    // Shown, as the user sees it: its lists are laid out and painted too.
    chooser.show();
    waitUntilRead(chooser);
    // Until the lines read are painted.
    QCoreApplication::processEvents();
    Ours ours;
    ours.ms = double(clock.nsecsElapsed()) / 1e6;
    meter.stop();
    ours.stallMs = meter.longestStallMs();
    ours.listed = chooser.findChild<FileListBox*>(QStringLiteral("File1"))->count();
    return ours;
}

// The list is never shown, so no painting is timed, and it is counted after the clock is read.
double baseline(const QString& folder, int& listed)
{
    QElapsedTimer clock;
    clock.start();
    QListWidget list;
    list.addItems(
        QDir(folder).entryList({ QStringLiteral("*.bmp") }, QDir::Files, QDir::Name | QDir::IgnoreCase));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    listed = list.count();
    return ms;
}

// A folder source that lists a made-up folder of `count` files instead of the disk's.
class MadeUpFolders : public platform::FolderSource
{
public:
    MadeUpFolders(QString folder, QStringList names)
        : folder_(std::move(folder))
        , names_(std::move(names))
    {
    }
    std::optional<platform::FolderEntries> readFolder(const QString& folder) override
    {
        if (folder != folder_)
            return FolderSource::readFolder(folder);
        return platform::FolderEntries { {}, names_ };
    }

private:
    QString folder_;
    QStringList names_;
};

class MadeUpPlatform : public platform::Platform
{
public:
    using Platform::Platform;
    std::shared_ptr<platform::FolderSource> source;
    std::shared_ptr<platform::FolderSource> folderSource() override { return source; }
};

QStringList madeUpNames(int count)
{
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("img%1.bmp").arg(i, 7, 10, QLatin1Char('0')));
    return names;
}

void largeFolders(const QString& settings, const QString& folder)
{
    std::printf("Chooser opening in a made-up folder: the longest GUI stall until the list holds it all\n");
    std::printf("floor 50 ms; peer = QListWidget::addItems of the names         ours     peer (stall, ms)\n");
    for (const int n : { 200000, 1000000 }) {
        MadeUpPlatform platform { platform::SettingsStore(settings) };
        const QStringList names = madeUpNames(n);
        platform.source = std::make_shared<MadeUpFolders>(QDir::toNativeSeparators(folder), names);
        platform.settings().save(settings::Application, settings::Section, settings::Folder, folder);
        qint64 worst = 0;
        int listed = 0;
        for (int round = 0; round < 3; ++round) {
            const Ours one = openChooser(platform);
            worst = std::max(worst, one.stallMs);
            listed = one.listed;
        }
        QElapsedTimer clock;
        clock.start();
        {
            QListWidget list;
            list.setUniformItemSizes(true);
            list.addItems(names);
        }
        const qint64 peer = clock.elapsed();
        if (listed != n) {
            std::fprintf(stderr, "bench_chooser: listed %d of %d\n", listed, n);
            std::exit(1); // NOLINT(concurrency-mt-unsafe): single-threaded here
        }
        std::printf("  n = %-8d                                               %6lld %8lld\n", n, worst, peer);
    }
}

// Takes a copy to sort. The middle element is the true median for an odd count, such as index 4 of
// 9 or 2 of 5; values must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The files stay empty, since only their names are listed. Five padded digits (img00000 to
// img49999) keep name order and number order the same.
void makeFiles(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/img%1.bmp").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "bench_chooser: cannot write %s\n", qPrintable(file.fileName()));
            std::exit(1); // NOLINT(concurrency-mt-unsafe): set-up, before any thread
        }
    }
}

// Runs in the process main() starts with --slow, and prints one line of the parent's report.
int slowChild()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pics"));
    makeFiles(folder, 10);
    QFile::link(dir.path(), folder + QStringLiteral("/slowfs-%1ms").arg(SlowMs));
    platform::Platform platform { platform::SettingsStore(dir.filePath(QStringLiteral("settings"))) };
    platform.settings().save(settings::Application, settings::Section, settings::Folder, folder);
    const Ours ours = openChooser(platform);
    // The link goes before dir cleans up after itself, so that the removal does not meet it.
    QFile::remove(folder + QStringLiteral("/slowfs-%1ms").arg(SlowMs));
    std::printf("  %-62s %6lld ms (%.0f ms to read)\n",
        "longest GUI stall, folder with a link slow to follow", ours.stallMs, ours.ms);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--slow")
        return slowChild();

    QTemporaryDir dir;
    platform::Platform platform { platform::SettingsStore(dir.filePath(QStringLiteral("settings"))) };
    std::printf("Chooser opening in a folder of n bitmaps: Load until the file list holds them all\n");
    std::printf("baseline = QDir::entryList(\"*.bmp\", Files, Name | IgnoreCase) + QListWidget::addItems\n");
    std::printf("medians, the sides alternating                                ours   baseline   ratio\n");
    const std::vector<int> sizes { 100, 10000, 50000 };
    std::vector<double> oursMs;
    std::vector<double> baseMs;
    qint64 stallMs = 0;
    for (const int n : sizes) {
        const QString folder = dir.filePath(QStringLiteral("n%1").arg(n));
        makeFiles(folder, n);
        platform.settings().save(settings::Application, settings::Section, settings::Folder, folder);
        const int rounds = n >= 50000 ? 5 : 9;
        std::vector<double> ours;
        std::vector<double> base;
        int listedOurs = 0;
        int listedBase = 0;
        openChooser(platform); // warm both the file cache and the code
        baseline(folder, listedBase);
        for (int round = 0; round < rounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            if (!oursFirst)
                base.push_back(baseline(folder, listedBase));
            const Ours one = openChooser(platform);
            ours.push_back(one.ms);
            listedOurs = one.listed;
            if (n == sizes.back())
                stallMs = std::max(stallMs, one.stallMs);
            if (oursFirst)
                base.push_back(baseline(folder, listedBase));
        }
        if (listedOurs != n || listedBase != n) {
            std::fprintf(stderr, "bench_chooser: listed %d and %d of %d\n", listedOurs, listedBase, n);
            return 1;
        }
        oursMs.push_back(median(ours));
        baseMs.push_back(median(base));
        std::printf("  n = %-6d                                              %8.1f %8.1f ms = %6.3f\n", n,
            oursMs.back(), baseMs.back(), oursMs.back() / baseMs.back());
    }
    const double growth = std::log(double(sizes[2]) / sizes[1]);
    std::printf("  exponent, 10 000 to 50 000 files (1 = linear)              %8.2f %8.2f\n",
        std::log(oursMs[2] / oursMs[1]) / growth, std::log(baseMs[2] / baseMs[1]) / growth);
    std::printf("  %-62s %6lld ms\n", "longest GUI stall, 50 000 files", stallMs);
    const QString empty = dir.filePath(QStringLiteral("large"));
    QDir().mkpath(empty);
    largeFolders(dir.filePath(QStringLiteral("settings")), empty);

#ifdef PIKOMIRU_SLOWFS_LIBRARY
    std::fflush(stdout);
    if (QFile::exists(QStringLiteral(PIKOMIRU_SLOWFS_LIBRARY))) {
        QProcess slow;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PIKOMIRU_SLOWFS_LIBRARY));
        slow.setProcessEnvironment(env);
        slow.setProcessChannelMode(QProcess::ForwardedChannels);
        slow.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--slow") });
        slow.waitForFinished(60000);
    }
#endif
    return 0;
}
