#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/PlatformSetup.h"
#include "core/PathRules.h"
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "core/Version.h"
#include "platform/Files.h"
#include "platform/Icon.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Process.h"
#include "windows/controls/ImageControl.h"
#include "windows/main/MainWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

namespace {

// How long the end of the program waits for the workers to finish what they have started.
constexpr int QuitGraceMs = 300;

// Qt aborts without a display; say what is missing instead.
bool haveDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): asked once at start-up, before any thread exists
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

// Runs work once the window has been on screen for a moment (its first paint and the window system's
// own work go first), or after a while should it never be exposed (a window that starts minimised).
void afterFirstExpose(QWidget& window, std::function<void()> work)
{
    class Watcher : public QObject
    {
    public:
        Watcher(QWidget& window, std::function<void()> work)
            : QObject(&window)
            , work_(std::move(work))
        {
            if (QWindow* handle = window.windowHandle())
                handle->installEventFilter(this);
            QTimer::singleShot(1000, this, [this] { run(); });
        }

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && !exposed_) {
                exposed_ = true;
                QTimer::singleShot(200, this, [this] { run(); });
            }
            return false;
        }

    private:
        void run()
        {
            if (!work_)
                return;
            const auto work = std::move(work_);
            work_ = nullptr;
            deleteLater();
            work();
        }

        std::function<void()> work_;
        bool exposed_ = false;
    };
    new Watcher(window, std::move(work));
}

} // namespace

bool installQtJapanese(QTranslator& translator)
{
    if (!translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&translator);
}

namespace {

// --version and --help answer without a display; without one nothing else can run. The exit code
// then, or none when the viewer is to start.
std::optional<int> answerBeforeStart(int argc, char* argv[], const QString& program)
{
    const CommandLine early = parseCommandLine(platform::commandLineArguments(argc, argv));
    if (early.version) {
        std::printf("%s %s\n", qPrintable(program), ProgramVersionText);
        return 0;
    }
    if (early.help) {
        std::printf("%s\n", qPrintable(usageLine(program)));
        return 0;
    }
    if (!haveDisplay()) {
        std::fprintf(stderr,
            "%s: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
            "to run it without one: xvfb-run -a %s\n",
            qPrintable(program), argc > 0 ? argv[0] : "pikomiru");
        return 1;
    }
    return std::nullopt;
}

void setUpApplication(QTranslator& qtTranslator, const QString& program)
{
    QApplication::setApplicationName(settings::Application);
    // The desktop entry's name: Wayland's app_id, by which docks find the entry and its icon (on X11
    // they match WM_CLASS, "Pikomiru" from the application name, to its StartupWMClass).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.pikomiru.Pikomiru"));
    // No display name: Qt would add it to every window's caption, and a caption such as the scroll
    // view's chosen path is shown exactly as the window sets it.
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersionText));

    // The program speaks Japanese whatever the user's locale, Qt's own buttons included.
    if (!installQtJapanese(qtTranslator))
        std::fprintf(stderr, "%s: Qt's Japanese texts (qtbase_ja) not found; its buttons stay in English\n",
            qPrintable(program));
}

// The file the command line names, as an absolute path, or empty; unknown options are reported.
QString commandLineFile(int argc, char* argv[], const QString& program)
{
    // Qt has taken its own options (-platform, -style ...) out of argc and argv by now.
    const CommandLine line = parseCommandLine(platform::commandLineArguments(argc, argv));
    if (!line.unknownOptions.isEmpty()) {
        std::fprintf(stderr, "%s: unknown option %s; %s\n", qPrintable(program),
            qPrintable(line.unknownOptions.join(QLatin1Char(' '))), qPrintable(usageLine(program)));
    }
    return fileToOpen(line.file);
}

// Opens file as a file chosen through File, Open, once the window is up (and its picture decoded,
// when decoding is under way).
void openWhenUp(MainWindow& main, const QString& file, const pictures::StagedLoad& decoding)
{
    if (decoding.whole.isValid())
        main.openFileWhenDecoded(file, decoding);
    else if (!file.isEmpty())
        QTimer::singleShot(0, &main, [&main, file] { main.openFile(file); });
}

// Ends the event loop once the main window has closed: the program ends with it, whatever other
// top-level window the system or Qt may still count as open.
void quitWhenClosed(QWidget& window)
{
    class Watcher : public QObject
    {
    public:
        explicit Watcher(QWidget* window)
            : QObject(window)
        {
            window->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // Looked at once the close has been handled: a close the window refuses leaves it shown.
            if (event->type() == QEvent::Close) {
                auto* window = static_cast<QWidget*>(watched);
                QTimer::singleShot(0, this, [window] {
                    if (!window->isVisible())
                        QCoreApplication::quit();
                });
            }
            return false;
        }
    };
    new Watcher(&window);
}

} // namespace

int runViewer(int argc, char* argv[])
{
    const QString program
        = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("pikomiru");
    if (const std::optional<int> exitCode = answerBeforeStart(argc, argv, program))
        return *exitCode;

    platform::markRunning();
    platform::prepareFonts();
    platform::useUtf8Locale();
    QApplication app(argc, argv);
    QTranslator qtTranslator;
    setUpApplication(qtTranslator, program);

    const QString file = commandLineFile(argc, argv, program);
    platform::Platform platform;
    setUpPlatform(platform);
    // The command line's picture is decoded while the window is made and first painted, what the window
    // shows of it first.
    pictures::StagedLoad decoding;
    if (isBitmapName(file)) {
        using Kind = pictures::FirstLook::Kind;
        const Kind kind = MainWindow::opensStretched(platform) ? Kind::Reduced : Kind::Corner;
        decoding = pictures::loadPictureInStages(file, { kind, ImageControl::pictureBound() });
    }
    int exitCode = 0;
    {
        MainWindow main(platform);
        quitWhenClosed(main);
        main.show();
        // Reading the icon's sizes would cost a tenth of the start-up; the window gets them once it
        // is on screen.
        afterFirstExpose(main, [] { QApplication::setWindowIcon(platform::programIcon()); });
        openWhenUp(main, file, std::exchange(decoding, {}));
        exitCode = QApplication::exec();
    }
    // The command line's decode, and any other, stops between rows. A worker may still be inside a
    // read that never returns (a dead network share): the process ends without it rather than wait,
    // as nothing is left unsaved (settings are written when changed). Ending it the normal way would
    // run the destructors of what that thread may still use. Where the system's and Qt's own clean-up
    // can wait without end (Windows), the process always ends so.
    pictures::stopBackgroundLoads();
    if (!pictures::backgroundWorkEnded(QuitGraceMs) || !platform::cleanUpAtExitEnds())
        platform::endProcess(exitCode);
    return exitCode;
}
