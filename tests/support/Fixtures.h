#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Small files the tests make for themselves.
namespace fixtures {

// An uncompressed 24-bit bottom-up BMP of the picture.
QByteArray bmp24(const QImage& picture);
// A picture of one colour, or with a distinct colour in each quadrant when quadrants is set.
QImage picture(const QSize& size, const QColor& colour, bool quadrants = false);
// Writes bytes to path (folders made as needed); returns path.
QString writeFile(const QString& path, const QByteArray& bytes);
// The bytes of the file at path (whose name may hold raw bytes); empty when it cannot be read.
QByteArray readFile(const QString& path);
QString writeBitmap(const QString& path, const QSize& size, const QColor& colour);
// A bitmap of size whose header is sound and whose pixels are an embedded PNG stream that cannot be
// read: it passes every check made on the header and fails only once decoded.
QByteArray bmpUnreadablePng(const QSize& size);

// A name given as the bytes the system would hand over, such as Shift_JIS, in the program's form.
// Windows hands over UTF-16: there it is the text the bytes read as in Shift_JIS.
QString rawName(const char* bytes);
// テスト.bmp in Shift_JIS: a name that is not UTF-8.
inline const char* const shiftJisBmpName = "\x83\x65\x83\x58\x83\x67.bmp";
// A folder (whose name may hold raw bytes) in an existing folder; returns path.
QString makeFolder(const QString& path);
// Removes a folder and all in it, names that are not UTF-8 included (QTemporaryDir leaves those).
void removeTree(const QString& path);
// A FIFO at path; returns path. Nothing ever writes to it: opening it to read would block. Windows has
// no FIFOs among its files: there it makes nothing and returns an empty string.
QString makeFifo(const QString& path);

// The shared test data (the BMP conformance suite): PIKOMIRU_TESTDATA from the environment, else
// the folder beside the source tree. Empty when it is not there.
QString sharedTestData();

} // namespace fixtures

// Skips the test, saying why, on a checkout that has no shared test data beside it. Under CI=true it
// fails instead: there the data is part of the setup, and a run that skipped the suite would pass.
#define SKIP_WITHOUT_SHARED_TESTDATA()                                                                       \
    do {                                                                                                     \
        if (fixtures::sharedTestData().isEmpty()) {                                                          \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                QFAIL("no shared test data, and CI=true (set PIKOMIRU_TESTDATA to the folder holding "       \
                      "bmpsuite/)");                                                                         \
            QSKIP("no shared test data (set PIKOMIRU_TESTDATA to the folder holding bmpsuite/)");            \
        }                                                                                                    \
    } while (false)

namespace fixtures {

} // namespace fixtures
