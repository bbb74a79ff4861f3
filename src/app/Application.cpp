#include "app/Application.h"

#include "core/Module1.h"
#include "core/Version.h"
#include "platform/Platform.h"
#include "windows/main/Form1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts without a display; say what is missing instead.
bool haveDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int runViewer(int argc, char* argv[])
{
    if (!haveDisplay()) {
        std::fprintf(stderr,
            "pikomiru: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
            "to run it without one: xvfb-run -a %s\n",
            argc > 0 ? argv[0] : "pikomiru");
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(settings::Application);
    QApplication::setApplicationDisplayName(platform::Platform::applicationTitle());
    QApplication::setApplicationVersion(QString::fromLatin1(ProgramVersionText));

    // The program speaks Japanese whatever the user's locale, Qt's own buttons included.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Module1 module;
    platform::Platform platform;
    Form1 main(module, platform);
    main.show();
    return app.exec();
}
