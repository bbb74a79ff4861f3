/*
 * Makes the files the tests feed to the program, and reads and removes them again. Pictures are
 * painted in memory, turned into BMP bytes and written out, so writeBitmap is simply picture,
 * bmp24 and writeFile in a row. Names that are not UTF-8 split the code in two: on Windows they
 * travel as UTF-16 through Qt, elsewhere path and name go to the C library as raw bytes. The
 * functions that make something hand the path back, so a call can stand where a path is wanted.
 */
#include "support/Fixtures.h"

#include "bmpwrite/BmpWriter.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#ifdef Q_OS_WIN
#include <cstring>
#include <string>
#include <windows.h>
#else
#include <ftw.h>
#include <sys/stat.h>
#endif

namespace fixtures {

QByteArray bmp24(const QImage& picture)
{
    return bmpwrite::rgb24(picture);
}

QImage picture(const QSize& size, const QColor& colour, bool quadrants)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (quadrants) {
        // Integer halves: the right and lower parts take the odd pixel, so a width of 5 gives
        // columns 0-1 and 2-4. The top left quadrant keeps the fill colour, which should differ
        // from pure red, green and blue for all four to be told apart.
        const int hw = size.width() / 2;
        const int hh = size.height() / 2;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                if (x >= hw && y < hh)
                    image.setPixel(x, y, qRgb(255, 0, 0));
                else if (x < hw && y >= hh)
                    image.setPixel(x, y, qRgb(0, 255, 0));
                else if (x >= hw && y >= hh)
                    image.setPixel(x, y, qRgb(0, 0, 255));
            }
    }
    return image;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // A folder whose name holds raw bytes is not made here: it has to exist already, as makeFolder
    // leaves it. The path comes back even when the file could not be opened.
    const QString folder = QFileInfo(path).absolutePath();
    if (!platform::holdsRawBytes(folder))
        QDir().mkpath(folder);
#ifdef Q_OS_WIN
    // Windows names are UTF-16, which only the wide calls under QFile keep.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
#else
    // By its bytes: the name may not be UTF-8.
    if (std::FILE* file = std::fopen(platform::pathToBytes(path).constData(), "wb")) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    }
#endif
    return path;
}

QByteArray bmpUnreadablePng(const QSize& size)
{
    // The length is given because the text holds NUL bytes, at which a plain C string would end: 8
    // of signature, 4 of chunk length and 4 of chunk name. The filler then stands where the image
    // header belongs, giving a colour type and a compression method of 1, neither of which PNG
    // defines.
    QByteArray stream("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    stream.append(40, '\x01');
    QByteArray out("BM");
    // With a stream of 16 + 40 = 56 bytes the file size is 110, and the pixel data starts at 54,
    // right after both headers.
    bmpwrite::put32(out, quint32(14 + 40 + stream.size()));
    bmpwrite::put32(out, 0);
    bmpwrite::put32(out, 14 + 40);
    bmpwrite::put32(out, 40);
    bmpwrite::put32(out, quint32(size.width()));
    bmpwrite::put32(out, quint32(size.height()));
    bmpwrite::put16(out, 1);
    // The bit count is 0 because the embedded stream states its own depth.
    bmpwrite::put16(out, 0);
    bmpwrite::put32(out, 5); // BI_PNG
    bmpwrite::put32(out, quint32(stream.size()));
    for (int i = 0; i < 4; ++i)
        bmpwrite::put32(out, 0);
    return out + stream;
}

#ifdef Q_OS_WIN
// Windows hands names over as UTF-16: a Shift_JIS name is the text it reads as on Japanese Windows.
QString rawName(const char* bytes)
{
    const int length = int(std::strlen(bytes));
    // The first call only measures. The length leaves out the NUL, so none ends up in the text:
    // the 10 bytes of shiftJisBmpName become 7 units. Bytes that are not valid in the code page
    // give 0 and take the other way.
    const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, nullptr, 0);
    if (units <= 0)
        return platform::pathFromBytes(QByteArray(bytes));
    std::wstring text(std::size_t(units), L'\0');
    MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, text.data(), units);
    return QString::fromStdWString(text);
}
#else
QString rawName(const char* bytes)
{
    return platform::pathFromBytes(QByteArray(bytes));
}
#endif

#ifdef Q_OS_WIN
// Windows names are UTF-16, which Qt passes to the system as they are.
QString makeFolder(const QString& path)
{
    QDir().mkdir(path);
    return path;
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

QString makeFifo(const QString&)
{
    return {};
}
#else
QString makeFolder(const QString& path)
{
    ::mkdir(platform::pathToBytes(path).constData(), 0755);
    return path;
}

void removeTree(const QString& path)
{
    // FTW_DEPTH visits the contents before their folder, which could not be removed while full,
    // and FTW_PHYS removes a symbolic link itself rather than following it out of the tree. A
    // removal that fails returns non-zero, which ends the walk there.
    const auto remove = [](const char* entry, const struct stat*, int, FTW*) { return ::remove(entry); };
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests' own thread only
    ::nftw(platform::pathToBytes(path).constData(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

QString makeFifo(const QString& path)
{
    ::mkfifo(platform::pathToBytes(path).constData(), 0644);
    return path;
}
#endif

QString sharedTestData()
{
    // The environment wins whenever the variable is set: if its folder lacks the index file the
    // result is empty, with no second try at the built-in path.
    const QString folder = qEnvironmentVariableIsSet("PIKOMIRU_TESTDATA")
        ? qEnvironmentVariable("PIKOMIRU_TESTDATA")
        : QStringLiteral(PIKOMIRU_TESTDATA);
    return QFileInfo::exists(folder + QStringLiteral("/bmpsuite/refmap.tsv")) ? folder : QString();
}

QByteArray readFile(const QString& path)
{
#ifdef Q_OS_WIN
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#else
    QByteArray bytes;
    if (std::FILE* file = std::fopen(platform::pathToBytes(path).constData(), "rb")) {
        char buffer[4096];
        // Only the n bytes just read are added, so a file of 5000 bytes arrives as 4096 and then
        // 904. A missing file and an empty one give the same result.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(file);
    }
    return bytes;
#endif
}

QString writeBitmap(const QString& path, const QSize& size, const QColor& colour)
{
    return writeFile(path, bmp24(picture(size, colour)));
}

} // namespace fixtures
