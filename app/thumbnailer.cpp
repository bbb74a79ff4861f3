// pikomiru-thumbnailer [-s SIZE] INPUT OUTPUT.png: the thumbnail of a bitmap as file managers ask for
// it (a .thumbnailer entry runs it), made by the viewer's own decoder. The larger side is SIZE pixels
// (256 when not given), the shape kept; a smaller picture keeps its size. INPUT is a path or a file://
// URI. Exit status 0 when the PNG is written; 1, with one line on stderr, when the file is refused or
// the PNG cannot be written; 2 for a command line it cannot use.
#include "core/FittedPicture.h"
#include "core/Version.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int DefaultSize = 256;
constexpr int LargestSize = 16384;
const char Usage[] = "usage: pikomiru-thumbnailer [-s SIZE] INPUT OUTPUT.png";

// Where this program's own lines go. Qt's readers, and libpng under them, print about the embedded
// streams they fail on; a file manager reads one line, so the standard error stream is sent to the
// null device for the decode and only these lines reach it.
FILE* messages = stderr;

void quietStandardError()
{
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
        ::fcntl(saved, F_SETFD, FD_CLOEXEC);
        if (FILE* kept = ::fdopen(saved, "w"); kept && ::dup2(null, STDERR_FILENO) >= 0)
            messages = kept;
    }
    if (null >= 0)
        ::close(null);
}

int fail(const char* what, const QString& why)
{
    std::fprintf(messages, "pikomiru-thumbnailer: %s: %s\n", what, qPrintable(why));
    return 1;
}

int usage(const char* problem)
{
    std::fprintf(messages, "pikomiru-thumbnailer: %s\n%s\n", problem, Usage);
    return 2;
}

// The file INPUT names: a path as the system gave its bytes, or the local path of a file:// URI
// (percent-encoded bytes, as file managers pass %u).
QString inputPath(const QByteArray& argument, QString& error)
{
    // scheme:// begins a URI; a path with a colon further on stays a path.
    const qsizetype colon = argument.indexOf("://");
    const bool uri = colon > 0 && std::all_of(argument.begin(), argument.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
    if (!uri)
        return platform::pathFromBytes(argument);
    const QUrl url = QUrl::fromEncoded(argument, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()
        || !(url.host().isEmpty() || url.host() == QLatin1String("localhost"))) {
        error = QStringLiteral("not a local file URI");
        return {};
    }
    return platform::localFilePath(url);
}

// The PNG written whole or not at all: a half-written thumbnail would be taken for a picture. It is
// not synced to disk (what QSaveFile does): a thumbnail lost in a crash is made again, and the sync
// would cost more than the thumbnail.
QString writePng(const QImage& image, const QString& path)
{
    // PNG is Qt's own: looking through the image plugins for it would take longer than the writing.
    QCoreApplication::setLibraryPaths({});
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QImageWriter writer(&file, "png");
    // zlib's fastest level (Qt's PNG writer maps quality 80 to it): a detailed thumbnail is written in a
    // third of the default's time, for 5 % more bytes.
    writer.setQuality(80);
    if (!file.open())
        return file.errorString();
    if (!writer.write(image))
        return writer.errorString();
    if (!file.flush())
        return file.errorString();
    // rename(2), which replaces a thumbnail made before (QFile::rename would not).
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return qt_error_string(errno);
    file.setAutoRemove(false);
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    int size = DefaultSize;
    QByteArrayList operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (optionsEnded || argument.size() < 2 || !argument.startsWith('-')) {
            operands.append(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            std::printf("%s\n", Usage);
            return 0;
        } else if (argument == "--version") {
            std::printf("pikomiru-thumbnailer %s\n", ProgramVersionText);
            return 0;
        } else if (argument == "-s" || argument.startsWith("--size")) {
            QByteArray value;
            if (argument.startsWith("--size="))
                value = argument.mid(7);
            else if (argument == "-s" || argument == "--size")
                value = i + 1 < argc ? QByteArray(argv[++i]) : QByteArray();
            else
                return usage("unknown option");
            bool number = false;
            size = value.toInt(&number);
            if (!number || size < 1 || size > LargestSize)
                return usage("SIZE must be a whole number from 1 to 16384");
        } else {
            return usage("unknown option");
        }
    }
    if (operands.size() != 2)
        return usage(operands.size() < 2 ? "INPUT and OUTPUT are needed" : "too many arguments");

    quietStandardError();
    QString error;
    const QString input = inputPath(operands[0], error);
    if (!error.isEmpty())
        return fail(operands[0].constData(), error);
    const pictures::PictureLoad load = pictures::loadFitted(input, size);
    if (!load.ok()) {
        // The loader refuses anything but a regular file alike; a file manager's user wants to know
        // the file has gone.
        const bool missing = ::access(platform::pathToBytes(input).constData(), F_OK) != 0 && errno == ENOENT;
        return fail(operands[0].constData(), missing ? QStringLiteral("no such file") : load.error);
    }
    // Qt writes the file: the name goes through its own encoding, as a cache's name is plain text.
    if (const QString written = writePng(load.picture, QFile::decodeName(operands[1])); !written.isEmpty())
        return fail(operands[1].constData(), written);
    return 0;
}
