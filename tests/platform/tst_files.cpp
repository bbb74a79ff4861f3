/*
 * Checks how the platform layer opens, lists and resolves files, against one temporary folder that
 * the setup slot fills with bitmaps, links, a FIFO and a folder. Qt Test runs the slots in the
 * order they are declared, so the opening test sees the folder as set up, and the listing test
 * then adds its own entries before comparing whole lists. Picture loads go through a helper that
 * gives up after a time limit, so an open that blocks is reported as a failure. The path test does
 * not use the folder; it builds its expectations from the process's current folder.
 */
#include "core/PictureLoader.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

// Files by the exact path kept: what may be opened, what a folder lists, and names that are not UTF-8.
class TestFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs once after the last test, while dir_ still exists; QTemporaryDir's own removal would
    // come only when the test object is destroyed.
    void cleanupTestCase() { fixtures::removeTree(dir_.path()); }
    void onlyRegularFilesOpen_data();
    void onlyRegularFilesOpen();
    void listingKeepsEveryName();
    void absolutePath_data();
    void absolutePath();

private:
    QTemporaryDir dir_;
};

namespace {

// Runs load on a thread of its own and waits at most a few seconds: a load that blocks (a FIFO
// opened to read) fails the test instead of hanging it. A thread still blocked is left behind; the
// process ends with the test.
std::optional<pictures::PictureLoad> loadWithin(const QString& path, bool scaled)
{
    // Shared ownership keeps both objects alive for a thread that is still blocked after this
    // function has returned; locals captured by reference would dangle then.
    auto result = std::make_shared<pictures::PictureLoad>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([=] {
        pictures::PictureRequest request { path };
        if (scaled)
            request.bound = QSize(8, 8);
        *result = pictures::loadPicture(request);
        // Set only after the picture is stored. The atomic store and load order the two threads,
        // so a waiter that sees true also sees the finished result.
        done->store(true);
    }).detach();
    // 500 rounds of 10 ms make about 5 seconds, and a load that finishes sooner ends the wait at
    // the next check.
    for (int i = 0; i < 500 && !done->load(); ++i)
        QTest::qWait(10);
    // On a timeout the result must not be read, as the thread may still write to it.
    if (!done->load())
        return std::nullopt;
    return *result;
}

} // namespace

void TestFiles::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString base = dir_.path() + QLatin1Char('/');
    fixtures::writeBitmap(base + "red.bmp", QSize(4, 3), Qt::red);
    // Another colour than red.bmp, so that opening the wrong file shows up in the pixel check.
    fixtures::writeBitmap(base + fixtures::rawName(fixtures::shiftJisBmpName), QSize(4, 3), Qt::blue);
#ifndef Q_OS_WIN
    // Windows has no FIFOs among its files, and QFile::link makes a shell shortcut there, which is a
    // regular file to the system.
    fixtures::makeFifo(base + "pipe.bmp");
    QVERIFY(QFile::link(base + "red.bmp", base + "link.bmp"));
    // Reading /dev/zero never reaches an end, so a loader that read it as a file would not come
    // back.
    QVERIFY(QFile::link("/dev/zero", base + "zero.bmp"));
    QVERIFY(QFile::link(base + "pipe.bmp", base + "link-to-pipe.bmp"));
    // gone.bmp is never created: this link has no target, and the "missing" row uses the same
    // name.
    QVERIFY(QFile::link(base + "gone.bmp", base + "dangling.bmp"));
#endif
    // A folder with a picture's suffix, so that the name alone cannot decide what is opened.
    QVERIFY(QDir(dir_.path()).mkdir("album.bmp"));
}

void TestFiles::onlyRegularFilesOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("regular");
    QTest::addColumn<QColor>("colour"); // of the loaded picture; invalid when it must fail
    QTest::newRow("bitmap") << "red.bmp" << true << QColor(Qt::red);
    QTest::newRow("Shift_JIS name") << fixtures::rawName(fixtures::shiftJisBmpName) << true
                                    << QColor(Qt::blue);
#ifdef Q_OS_WIN
    QTest::newRow("device") << "\\\\.\\NUL" << false << QColor();
#else
    // A link counts as what it points to: this one opens like red.bmp, while the links to a FIFO,
    // a device or nothing are refused.
    QTest::newRow("link to a bitmap") << "link.bmp" << true << QColor(Qt::red);
    QTest::newRow("FIFO") << "pipe.bmp" << false << QColor();
    QTest::newRow("link to a FIFO") << "link-to-pipe.bmp" << false << QColor();
    QTest::newRow("link to a device") << "zero.bmp" << false << QColor();
    QTest::newRow("device") << "/dev/null" << false << QColor();
    QTest::newRow("dangling link") << "dangling.bmp" << false << QColor();
#endif
    QTest::newRow("folder") << "album.bmp" << false << QColor();
    QTest::newRow("missing") << "gone.bmp" << false << QColor();
}

void TestFiles::onlyRegularFilesOpen()
{
    QFETCH(QString, name);
    QFETCH(bool, regular);
    QFETCH(QColor, colour);
    // /dev/null and the Windows device name are absolute and must be used as they stand; the other
    // names lie in the temporary folder.
    const QString path = QDir::isAbsolutePath(name) ? name : dir_.path() + QLatin1Char('/') + name;
    QCOMPARE(platform::isRegularFile(path), regular);
    QCOMPARE(platform::openRegularFile(path).file != nullptr, regular);
    // Loads with and without a size bound must agree on what can be opened, so both are tried on
    // every row.
    for (const bool scaled : { false, true }) {
        const auto load = loadWithin(path, scaled);
        // QVERIFY2 leaves the test when it fails, so load is dereferenced below only when it holds
        // a result.
        QVERIFY2(load.has_value(), "the load blocked");
        QCOMPARE(load->ok(), colour.isValid());
        if (colour.isValid())
            QCOMPARE(load->picture.pixelColor(0, 0), colour);
        else
            QVERIFY(load->picture.isNull());
    }
}

void TestFiles::listingKeepsEveryName()
{
    const QString base = dir_.path() + QLatin1Char('/');
    const QString rawFolder = fixtures::rawName("\x8e\xca\x90\x5e"); // 写真 in Shift_JIS
    fixtures::makeFolder(base + rawFolder);
    fixtures::makeFolder(base + ".hidden");
    fixtures::writeFile(base + ".hidden.bmp", "x");

    QStringList files = platform::fileNames(dir_.path());
    // The lists are compared sorted, so the order in which the system returns names does not
    // matter.
    files.sort();
#ifdef Q_OS_WIN
    QStringList expected = { "red.bmp", fixtures::rawName(fixtures::shiftJisBmpName) };
#else
    // Listing does not filter by what can be opened: the FIFO and the dangling link are expected
    // here although opening them fails. The hidden file and the folders are left out.
    QStringList expected = { "dangling.bmp", "link-to-pipe.bmp", "link.bmp", "pipe.bmp", "red.bmp",
        "zero.bmp", fixtures::rawName(fixtures::shiftJisBmpName) };
#endif
    expected.sort();
    QCOMPARE(files, expected);

    QStringList folders = platform::subFolderNames(dir_.path());
    folders.sort();
    // This literal is not sorted by the code, so it has to be written in sorted order.
    QCOMPARE(folders, QStringList({ "album.bmp", rawFolder }));
    QVERIFY(platform::isUsableFolder(base + rawFolder));
    QVERIFY(platform::fileNames(base + rawFolder).isEmpty());
    // A folder that does not exist gives an empty list, just like the empty folder above.
    QVERIFY(platform::fileNames(base + "gone").isEmpty());
}

void TestFiles::absolutePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // "." stands for the current folder, "D:" for its drive
#ifdef Q_OS_WIN
    QTest::newRow("absolute") << "C:\\a\\b.bmp"
                              << "C:\\a\\b.bmp";
    QTest::newRow("absolute, untidy") << "C:/a//c/../b.bmp"
                                      << "C:\\a\\b.bmp";
    QTest::newRow("from the drive's root") << "\\a\\b.bmp"
                                           << "D:\\a\\b.bmp";
    QTest::newRow("network share") << "\\\\srv\\share\\b.bmp"
                                   << "\\\\srv\\share\\b.bmp";
#else
    QTest::newRow("absolute") << "/a/b.bmp"
                              << "/a/b.bmp";
    QTest::newRow("absolute, untidy") << "/a//c/../b.bmp"
                                      << "/a/b.bmp";
#endif
    QTest::newRow("relative") << "b.bmp"
                              << "./b.bmp";
    // The folder x and the ".." after it cancel out, which leaves the file directly in the current
    // folder.
    QTest::newRow("relative with dots") << "x/../b.bmp"
                                        << "./b.bmp";
    QTest::newRow("relative, raw bytes") << fixtures::rawName(
        fixtures::shiftJisBmpName) << QStringLiteral("./") + fixtures::rawName(fixtures::shiftJisBmpName);
}

void TestFiles::absolutePath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The placeholder is resolved at run time: with /work as current folder, "./b.bmp" loses its
    // first two characters and becomes "/work/b.bmp".
    if (expected.startsWith(QLatin1String("./")))
        expected = QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator() + expected.mid(2);
    // A path from the drive's root takes the current drive: with the current folder on C:,
    // "D:\a\b.bmp" becomes "C:\a\b.bmp".
    if (expected.startsWith(QLatin1String("D:")))
        expected = QDir::currentPath().left(2) + expected.mid(2);
    QCOMPARE(platform::absolutePath(path), expected);
    QCOMPARE(platform::pathToBytes(platform::absolutePath(path)), platform::pathToBytes(expected));
}

QTEST_MAIN(TestFiles)
#include "tst_files.moc"
