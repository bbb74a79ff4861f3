// bmpdecode IN.bmp [OUT.png]: decodes IN with the program's loader; writes OUT as PNG when given.
// Exit status 0 on success; 1 with the reason on stderr when the file is refused.
#include "decoder/BmpDecoder.h"

#include "platform/Files.h"

#include <QFile>
#include <QImageWriter>
#include <cstdio>
#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Qt's image readers, and libpng under them (which writes its errors to the standard error stream
// itself), report the embedded streams they fail on. The reason this tool prints is the one line its
// caller reads, so the decode runs with that stream sent to the null device.
#ifdef Q_OS_WIN
const char* const nullDevice = "NUL";
int duplicate(int descriptor)
{
    return _dup(descriptor);
}
int duplicateTo(int descriptor, int to)
{
    return _dup2(descriptor, to);
}
int openForWriting(const char* path)
{
    return _open(path, _O_WRONLY);
}
int closeDescriptor(int descriptor)
{
    return _close(descriptor);
}
#else
const char* const nullDevice = "/dev/null";
int duplicate(int descriptor)
{
    return dup(descriptor);
}
int duplicateTo(int descriptor, int to)
{
    return dup2(descriptor, to);
}
int openForWriting(const char* path)
{
    return open(path, O_WRONLY);
}
int closeDescriptor(int descriptor)
{
    return close(descriptor);
}
#endif

class QuietStandardError
{
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        saved_ = duplicate(fileno(stderr));
        const int null = openForWriting(nullDevice);
        if (saved_ >= 0 && null >= 0)
            duplicateTo(null, fileno(stderr));
        if (null >= 0)
            closeDescriptor(null);
    }
    ~QuietStandardError()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            duplicateTo(saved_, fileno(stderr));
            closeDescriptor(saved_);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

bmp::Decoded decodeQuietly(const QString& path)
{
    const QuietStandardError quiet;
    // As the viewer opens a file: anything but a regular file (a FIFO would block the read for good,
    // a device never end) is refused without waiting on it. Unbuffered: the decoder's read buffer is
    // the only one.
    const platform::OpenedFile opened = platform::openRegularFile(path);
    if (!opened.file)
        return { {}, opened.error };
    return bmp::decode(*opened.file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bmpdecode IN.bmp [OUT.png]\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const bmp::Decoded decoded = decodeQuietly(in);
    if (!decoded.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(decoded.error));
        return 1;
    }
    if (argc == 3) {
        QImageWriter writer(QString::fromLocal8Bit(argv[2]), "png");
        if (!writer.write(decoded.image)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
