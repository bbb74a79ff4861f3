/*
 * Drops data on a real MainWindow and checks what it shows, reports and remembers. For each row,
 * drop() writes the sample files, brings the window to a known state with a blue picture, builds
 * the drag data, drops it on the surface of the row's mode and waits for the window to settle. A
 * good bitmap must replace the picture in both controls, and anything else must leave the blue
 * one. In every case the chosen file, the folder, the title and the stored settings must stay as
 * they were.
 */
#include "core/SettingsKeys.h"
#include "platform/Paths.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

// A missing picture gives an invalid colour, which equals no expected colour, so a control that
// lost its picture fails the comparison.
QColor colourOf(const QImage& picture)
{
    return picture.isNull() ? QColor() : QColor(picture.pixel(0, 0));
}

QString inFolder(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// Every kind of file the drop table names, in folder; false when the folder named like a bitmap
// could not be made.
bool writeDropFiles(const QString& folder)
{
    const auto path = [&](const QString& name) { return inFolder(folder, name); };
    fixtures::writeBitmap(path("red.bmp"), QSize(6, 4), Qt::red);
    fixtures::writeBitmap(path("PHOTO.BMP"), QSize(3, 5), Qt::green);
    // This file and photo.dib hold red bitmaps and are to be refused for their names alone. If one
    // were loaded, its red would stand out against the blue of before.bmp.
    fixtures::writeBitmap(path("photo.bmp.txt"), QSize(3, 3), Qt::red);
    fixtures::writeBitmap(path("photo.dib"), QSize(3, 3), Qt::red);
    fixtures::writeBitmap(path("before.bmp"), QSize(2, 2), Qt::blue);
    fixtures::writeFile(path("x.bmp"), "just some text");
    fixtures::writeFile(path("broken.bmp"), fixtures::bmpUnreadablePng(QSize(4, 4)));
    fixtures::writeFile(path("notes.txt"), "notes");
    if (!QDir(folder).mkdir("album.bmp"))
        return false;
    fixtures::writeBitmap(path(fixtures::rawName(fixtures::shiftJisBmpName)), QSize(3, 2), Qt::cyan);
    // Opening a FIFO that has no writer normally blocks, so code that simply opened whatever was
    // dropped could hang on this one.
    fixtures::makeFifo(path("pipe.bmp"));
    return true;
}

// All the settings files' bytes together.
QByteArray settingsText(const QString& settingsFolder)
{
    // Compared as raw bytes before and after a drop, so a change to any key shows, not just to
    // those the test knows.
    QByteArray all;
    QDirIterator it(settingsFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// The dragged data for a row's names: "text:" and "web:" give other data than files.
void fillDragData(QMimeData& mime, const QString& folder, const QStringList& dropped)
{
    // The first name alone decides the kind of data, so dropped must not be empty.
    // "text:/tmp/red.bmp" becomes the plain text /tmp/red.bmp, without its five-character prefix.
    const QString& first = dropped.first();
    if (first.startsWith(QLatin1String("text:"))) {
        mime.setText(first.mid(5));
    } else if (first.startsWith(QLatin1String("web:"))) {
        mime.setUrls({ QUrl(first.mid(4)) });
    } else {
        // As a file manager sends it: each name's bytes, percent-encoded; a path from a Windows drive
        // ("C:/…") gets a slash before it.
        QByteArray list;
        for (const QString& name : dropped) {
            QByteArray encoded = platform::pathToBytes(inFolder(folder, name)).toPercentEncoding("/:");
            if (!encoded.startsWith('/'))
                encoded.prepend('/');
            list += "file://" + encoded + "\r\n";
        }
        mime.setData(QStringLiteral("text/uri-list"), list);
    }
}

} // namespace

// Files dropped on the visible surface, in both display modes.
class TestDrop : public QObject
{
    Q_OBJECT
private slots:
    void drop_data();
    void drop();
};

void TestDrop::drop_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("dropped"); // names in the folder; "text:" / "web:" for other data
    QTest::addColumn<QColor>("shown"); // invalid: the pictures from before stay
    QTest::addColumn<int>("messages");
    for (const char* mode : { "Image", "Picture" }) {
        // Starts a row with its mode already filled in and returns it for the other three columns.
        // The tag tells the modes apart, as in "fit: bitmap" and "actual: bitmap".
        const auto row = [mode](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", mode == QByteArray("Image") ? "fit" : "actual", name)
                << QString::fromLatin1(mode);
        };
        row("bitmap") << QStringList { "red.bmp" } << QColor(Qt::red) << 0;
        row("upper-case name") << QStringList { "PHOTO.BMP" } << QColor(Qt::green) << 0;
        row("text named x.bmp") << QStringList { "x.bmp" } << QColor() << 1;
        row("sound header, unreadable pixels") << QStringList { "broken.bmp" } << QColor() << 1;
        row("photo.bmp.txt") << QStringList { "photo.bmp.txt" } << QColor() << 1;
        row("photo.dib") << QStringList { "photo.dib" } << QColor() << 1;
        row("folder named like a bitmap") << QStringList { "album.bmp" } << QColor() << 1;
        // writeDropFiles makes no gone.bmp, so the path leads nowhere when it is dropped.
        row("file removed") << QStringList { "gone.bmp" } << QColor() << 1;
        row("Shift_JIS name") << QStringList { fixtures::rawName(fixtures::shiftJisBmpName) }
                              << QColor(Qt::cyan) << 0;
        row("FIFO named like a bitmap") << QStringList { "pipe.bmp" } << QColor() << 1;
        // Only the first file counts: the good red.bmp behind notes.txt is not tried, and in the
        // next row the bad x.bmp behind red.bmp brings no message.
        row("first of several is not a bitmap") << QStringList { "notes.txt", "red.bmp" } << QColor() << 1;
        row("first of several is a bitmap") << QStringList { "red.bmp", "x.bmp" } << QColor(Qt::red) << 0;
        // Data that is not a file list is turned down as a drop, so there is no message either.
        row("plain text") << QStringList { "text:/tmp/red.bmp" } << QColor() << 0;
        row("web link") << QStringList { "web:http://example.com/red.bmp" } << QColor() << 0;
    }
}

void TestDrop::drop()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, dropped);
    QFETCH(QColor, shown);
    QFETCH(int, messages);

    QTemporaryDir dir;
    const auto path = [&](const QString& name) { return inFolder(dir.path(), name); };
    QVERIFY(writeDropFiles(dir.path()));

    TestPlatform platform;
    // Stored before the window is built, so that it starts in the row's mode.
    platform.setStored(settings::Target, mode);
    MainWindow window(platform);
    // A file chosen before, since gone: the window keeps it, and its folder, as the choice.
    const QString chosen = QDir::toNativeSeparators(QStringLiteral("/chosen/file.bmp"));
    window.openFile(chosen);
    QVERIFY(settled(window));
    // Discards whatever opening the missing file reported, so that the count checked at the end
    // belongs to the drop.
    platform.messages.clear();
    // Differs from the chosen file's folder on purpose: if the drop made the window read this
    // setting again, currentFolder() would no longer be /chosen/.
    platform.setStored(settings::Folder, QStringLiteral("/remembered/"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives both controls the blue picture that a refused drop has to leave in place.
    QVERIFY(loadAndWait(window, path("before.bmp")));
    // The cast gives both branches one type; pointers to two different widget classes have no
    // common type of their own.
    QWidget* surface = mode == QLatin1String("Image")
        ? static_cast<QWidget*>(child<ImageControl>(window, "Image1"))
        : child<PictureBox>(window, "Picture1");
    QVERIFY(surface->isVisible());
    // Taken after the setup's own writes, so that any difference later comes from the drop.
    const QByteArray settingsBefore = settingsText(platform.settingsFolder());

    QMimeData mime;
    fillDragData(mime, dir.path(), dropped);
    const QString first = dropped.first();
    const DropOutcome outcome = dropOn(*surface, mime);
    QVERIFY(settled(window));

    // A colon appears only in the "text:" and "web:" entries of the table, so it separates them
    // from file names.
    const bool fileList = !first.contains(QLatin1Char(':'));
    // Acceptance depends on the kind of data, not on what the file holds: x.bmp is accepted as a
    // drop and then answered with a message.
    QCOMPARE(outcome.accepted, fileList);
    if (fileList)
        QCOMPARE(outcome.action, Qt::CopyAction); // never a move: the source keeps its file
    const QColor expected = shown.isValid() ? shown : QColor(Qt::blue);
    // Both controls are checked whichever is visible, so the hidden one may not fall behind.
    QCOMPARE(colourOf(child<PictureBox>(window, "Picture1")->picture()), expected);
    QCOMPARE(colourOf(child<ImageControl>(window, "Image1")->picture()), expected);
    QCOMPARE(platform.messages.size(), messages);
    if (messages)
        QCOMPARE(platform.messages.first().text, QStringLiteral("BMPファイルではありません"));
    QCOMPARE(window.chosenFile(), chosen);
    QCOMPARE(window.currentFolder(), QDir::toNativeSeparators(QStringLiteral("/chosen/")));
    QCOMPARE(settingsText(platform.settingsFolder()), settingsBefore);
    QCOMPARE(window.windowTitle(), QStringLiteral("ピコミル"));
    // At actual size the whole picture must have arrived, for example 6 x 4 for red.bmp. Qt's own
    // reader supplies the expected size.
    if (shown.isValid() && mode == QLatin1String("Picture"))
        QCOMPARE(child<PictureBox>(window, "Picture1")->picture().size(),
            QImage::fromData(fixtures::readFile(path(dropped.first()))).size());
    fixtures::removeTree(dir.path());
}

QTEST_MAIN(TestDrop)
#include "tst_drop.moc"
