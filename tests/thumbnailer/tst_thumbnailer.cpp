// The thumbnailer command as a file manager runs it: its size rule, its pixels (the thumbnail
// window's reduced decode), and one line and a status for everything it refuses.
#include "bmpwrite/BmpWriter.h"
#include "core/FittedPicture.h"
#include "platform/Paths.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The defaults stand for a command that did not end normally: -1 matches none of the statuses the
// tests expect, so such a run fails its test.
struct Run
{
    int status = -1;
    QByteArray err;
};

// Runs the built command and waits for its end. A command that cannot be started, crashes or is
// still running after 30 seconds yields the default Run, without what it had printed.
Run thumbnail(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(PIKOMIRU_BIN_DIR "/pikomiru-thumbnailer"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardError() };
}

// A picture whose every pixel differs from its neighbours, so that sampling the wrong row or column
// shows.
QImage pattern(const QSize& size)
{
    // The masks keep each channel within 0 to 255: at x = 37 red is 259 & 0xff = 3. One step
    // sideways changes red by 7 and one step down changes green by 13, modulo 256, so neighbours
    // differ even where a value wraps.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, ((x + y) * 3) & 0xff));
    return image;
}

} // namespace

// The tests share one folder but write under names of their own: in.bmp and out.png, uri.png,
// kept.png. The rows of a test reuse those names, so each row first puts its output file into a
// known state.
class TestThumbnailer : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, Qt Test skips the test functions, so none of them writes to a folder that
    // does not exist.
    void initTestCase() { QVERIFY(dir_.isValid()); }
    // QTemporaryDir leaves names that are not UTF-8.
    void cleanupTestCase() { fixtures::removeTree(dir_.path()); }

    // The rows pin down the size rule: the longer side is brought down to the bound, 256 unless
    // given, and the other side follows in proportion. 800 x 600 gives 600 * 256 / 800 = 192 rows.
    void fits_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("landscape, default 256") << QSize(800, 600) << QStringList() << QSize(256, 192);
        QTest::newRow("portrait, -s 128") << QSize(600, 800) << QStringList { "-s", "128" } << QSize(96, 128);
        QTest::newRow("--size=") << QSize(600, 800) << QStringList { "--size=64" } << QSize(48, 64);
        // 10 * 100 / 300 is 3.33, rounded to 3.
        QTest::newRow("rounded side") << QSize(300, 10) << QStringList { "-s", "100" } << QSize(100, 3);
        // In proportion this would be 0.26 of a row, and the column below 0.28 of a column. A side
        // never drops to 0, which would be no image at all.
        QTest::newRow("a line keeps one row") << QSize(1000, 1) << QStringList() << QSize(256, 1);
        QTest::newRow("a column keeps one column")
            << QSize(2, 900) << QStringList { "-s", "128" } << QSize(1, 128);
        // The boundary between reducing and leaving alone: a picture whose longer side equals the
        // bound keeps its size.
        QTest::newRow("exactly the size") << QSize(256, 100) << QStringList() << QSize(256, 100);
        QTest::newRow("tiny, never enlarged") << QSize(40, 30) << QStringList() << QSize(40, 30);
        QTest::newRow("tiny at a large -s") << QSize(3, 2) << QStringList { "-s", "1024" } << QSize(3, 2);
        // The shorter side, 20 / 50 = 0.4, is held at 1 here too.
        QTest::newRow("-s 1") << QSize(50, 20) << QStringList { "-s", "1" } << QSize(1, 1);
    }
    void fits()
    {
        QFETCH(QSize, picture);
        QFETCH(QStringList, options);
        QFETCH(QSize, expected);
        const QString in = dir_.filePath(QStringLiteral("in.bmp"));
        const QString out = dir_.filePath(QStringLiteral("out.png"));
        // A thumbnail made before is replaced.
        fixtures::writeFile(out, "earlier thumbnail");
        QVERIFY(bmpwrite::writeFile(in, bmpwrite::rgb24(pattern(picture))));

        const Run run = thumbnail(options + QStringList { in, out });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        // The format is named so that a file in another format, merely called out.png, does not
        // load and fails the size check.
        const QImage written(out, "PNG");
        QCOMPARE(written.size(), expected);
        // The thumbnail window's decode at that bound, pixel for pixel.
        const pictures::PictureLoad reference = pictures::loadPicture({ in, expected });
        QVERIFY(reference.ok());
        // Both sides are brought to one format, so that only the pixels count and not the format
        // the PNG reader or the decoder happens to choose.
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32),
            reference.picture.convertToFormat(QImage::Format_RGB32));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir_.path()).entryList({ QStringLiteral("out.png*") }, QDir::Files),
            QStringList { "out.png" });
    }

    // File managers pass %u as a URI, its bytes percent-encoded, names that are not UTF-8 included.
    void fileUris_data()
    {
        // The names are bytes, not QString: a Shift_JIS name is not valid UTF-8 and would not
        // survive an ordinary conversion.
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("space and Japanese") << QByteArray("写真 1.bmp");
        QTest::newRow("Shift_JIS bytes") << QByteArray(fixtures::shiftJisBmpName);
    }
    void fileUris()
    {
        QFETCH(QByteArray, name);
        const QByteArray folder = QFile::encodeName(dir_.path());
        // An empty result counts as a file that was not written, which would otherwise show up
        // later as a refusal by the command.
        QVERIFY(!fixtures::writeFile(
            platform::pathFromBytes(folder + '/' + name), bmpwrite::rgb24(pattern(QSize(512, 256))))
                     .isEmpty());
        const QString out = dir_.filePath(QStringLiteral("uri.png"));
        // The earlier row's thumbnail has the same size, so if it stayed, it could pass for the
        // result of this one.
        QFile::remove(out);
        const QString uri = QString::fromLatin1("file://" + (folder + '/' + name).toPercentEncoding("/"));
        const Run run = thumbnail({ uri, out });
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(QImage(out, "PNG").size(), QSize(256, 128));
    }

    // Each refusal: its status, one line naming what failed, and an output left as it was.
    void refusals_data()
    {
        // Status 1 is for files that cannot be read or written, 2 for a command line that cannot
        // be understood. The third column is a piece of text that the error output must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("named");
        const QString good = dir_.filePath(QStringLiteral("good.bmp"));
        // A sound picture, so that the rows using it can only fail for their output or their
        // options.
        bmpwrite::writeFile(good, bmpwrite::rgb24(pattern(QSize(64, 48))));
        const QString text
            = fixtures::writeFile(dir_.filePath(QStringLiteral("text.bmp")), "not a picture\n");
        // The header promises more rows than the file holds.
        QByteArray cut = bmpwrite::rgb24(pattern(QSize(300, 300)));
        // A row of 300 pixels takes 900 bytes, so the header announces 270000 bytes of pixels and
        // only about half of them remain.
        cut.chop(cut.size() / 2);
        const QString truncated = fixtures::writeFile(dir_.filePath(QStringLiteral("truncated.bmp")), cut);
        // libpng prints its own complaint about a broken embedded stream; the command still says one line.
        const QString png = fixtures::writeFile(
            dir_.filePath(QStringLiteral("png.bmp")), fixtures::bmpUnreadablePng(QSize(32, 32)));
        const QString missing = dir_.filePath(QStringLiteral("missing.bmp"));
        const QString out = dir_.filePath(QStringLiteral("kept.png"));
        const QString noFolder = dir_.filePath(QStringLiteral("no/such/folder/out.png"));

        QTest::newRow("missing file") << QStringList { missing, out } << 1 << QByteArray("no such file");
        QTest::newRow("not a bitmap") << QStringList { text, out } << 1 << text.toUtf8();
        QTest::newRow("truncated") << QStringList { truncated, out } << 1 << truncated.toUtf8();
        QTest::newRow("broken embedded PNG") << QStringList { png, out } << 1 << png.toUtf8();
        QTest::newRow("a folder") << QStringList { dir_.path(), out } << 1
                                  << QByteArray("not a regular file");
        QTest::newRow("not a local URI")
            << QStringList { "http://example.com/a.bmp", out } << 1 << QByteArray("not a local file URI");
        QTest::newRow("output folder missing") << QStringList { good, noFolder } << 1 << noFolder.toUtf8();
        QTest::newRow("output is a folder") << QStringList { good, dir_.path() } << 1 << dir_.path().toUtf8();
        QTest::newRow("-s 0") << QStringList { "-s", "0", good, out } << 2 << QByteArray("SIZE");
        QTest::newRow("-s not a number") << QStringList { "-s", "big", good, out } << 2 << QByteArray("SIZE");
        QTest::newRow("-s negative") << QStringList { "-s", "-5", good, out } << 2 << QByteArray("SIZE");
        QTest::newRow("-s too large") << QStringList { "-s", "99999", good, out } << 2 << QByteArray("SIZE");
        // The option stands last, so that nothing follows it that could be taken for its value.
        QTest::newRow("-s without a value") << QStringList { good, out, "-s" } << 2 << QByteArray("SIZE");
        QTest::newRow("no output") << QStringList { good } << 2 << QByteArray("OUTPUT");
        QTest::newRow("three operands") << QStringList { good, out, out } << 2 << QByteArray("too many");
        QTest::newRow("unknown option")
            << QStringList { "-x", good, out } << 2 << QByteArray("unknown option");
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, named);
        const QString out = dir_.filePath(QStringLiteral("kept.png"));
        // Known contents, written anew for each row, make it visible below if a refused run has
        // emptied, replaced or removed the output.
        fixtures::writeFile(out, "earlier thumbnail");

        const Run run = thumbnail(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(named), run.err.constData());
        QVERIFY2(run.err.startsWith("pikomiru-thumbnailer: "), run.err.constData());
        // One line for a refused file; a usage line follows a bad command line.
        QCOMPARE(run.err.count('\n'), status == 1 ? 1 : 2);
        QCOMPARE(fixtures::readFile(out), QByteArray("earlier thumbnail"));
        // The wildcard also finds a leftover whose name is the output's with something appended,
        // such as a temporary file.
        QCOMPARE(QDir(dir_.path()).entryList({ QStringLiteral("kept.png*") }, QDir::Files),
            QStringList { "kept.png" });
    }

private:
    QTemporaryDir dir_;
};

// Without a GUI application, so the test needs no display: the command runs as a process of its
// own, and QImage works without one.
QTEST_GUILESS_MAIN(TestThumbnailer)
#include "tst_thumbnailer.moc"
