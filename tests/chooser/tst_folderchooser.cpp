/*
 * Drives the folder chooser against folders made on disk and checks what its drive, folder and
 * file lists show, what it reports as chosen and how it behaves while a folder is still being
 * read. A test builds a Tree where it needs files, stores a start folder in a TestPlatform, builds
 * the chooser and waits until it is ready before looking at the lists, because the reading is done
 * in the background. chosenFile() has three outcomes that the tests keep apart: no value when
 * nothing was chosen, an empty string after 取消, and the path of the clicked file. The later tests
 * use folders whose reading is slowed by a preloaded library and are skipped without it.
 */
#include "core/PathRules.h"
#include "core/SettingsKeys.h"
#include "platform/Paths.h"
#include "platform/Twips.h"
#include "platform/Window.h"
#include "support/Fixtures.h"
#include "support/StallMeter.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/FolderChooser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A small tree of folders: pics with bitmaps in mixed case and things that are not bitmaps,
// pics/sub and other with one bitmap each.
struct Tree
{
    // Removes the folders from disk when the Tree goes, so a test declares its Tree ahead of the
    // objects that use it.
    QTemporaryDir dir;
    QString root; // native
    QString top; // the root of the system's first drive: "/", or "C:\\" on Windows

    Tree()
    {
        // Symbolic links in the temporary path are resolved, so that root has one spelling when
        // paths are compared as text. It must be set before path() is called below.
        root = QDir::toNativeSeparators(QDir(dir.path()).canonicalPath());
#ifdef Q_OS_WIN
        // The drive letter, the colon and the separator: three characters.
        top = root.left(3);
#else
        top = QStringLiteral("/");
#endif
        // All are written as real bitmaps, notes.txt included, so only the name can keep a file
        // out of the list. The mixed case and the pair img10 and img2 are there to test the
        // sorting.
        for (const char* name : { "pics/img10.bmp", "pics/img2.bmp", "pics/PHOTO.BMP", "pics/Cat.Bmp",
                 "pics/notes.txt", "pics/photo.bmp.txt", "pics/sub/c.bmp", "other/d.bmp" })
            fixtures::writeBitmap(path(QString::fromLatin1(name)), QSize(2, 2), Qt::red);
        // A folder whose name ends like a bitmap's: it belongs in the folder list and not in the
        // file list.
        QDir(root).mkpath(QStringLiteral("pics/folder.bmp"));
    }
    // In the native form, in which the program keeps paths.
    QString path(const QString& relative) const
    {
        return QDir::toNativeSeparators(root + QLatin1Char('/') + relative);
    }
};

// Trims each line, as the folder list indents its entries by level. The tests can then compare
// bare names.
QStringList items(const QListWidget& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text().trimmed());
    return texts;
}

// Selects a file as the user does, with a click on its line.
void clickFile(FolderChooser& chooser, const QString& name)
{
    const QList<QListWidgetItem*> found
        = child<FileListBox>(chooser, "File1")->findItems(name, Qt::MatchExactly);
    // A failed check leaves this helper but not the test that called it, so the test goes on with
    // a failure already recorded. The match is exact, case included, and must be unique.
    QVERIFY2(found.size() == 1, qPrintable(name));
    // A line out of sight has no place in the viewport to click on, so it is scrolled into view
    // before its rectangle is taken.
    child<FileListBox>(chooser, "File1")->scrollToItem(found.first());
    // The click goes to the viewport, since visualItemRect() is measured in its coordinates.
    QTest::mouseClick(child<FileListBox>(chooser, "File1")->viewport(), Qt::LeftButton, {},
        child<FileListBox>(chooser, "File1")->visualItemRect(found.first()).center());
    QVERIFY(found.first()->isSelected());
}

// A double click on folder's entry; returns while the chooser may still be reading it.
void doubleClickFolder(FolderChooser& chooser, const QString& folder)
{
    // Entries are compared by the full path they carry as user data. The text on the line is only
    // a folder's own name, indented, and may occur twice along a path.
    for (int i = 0; i < child<FolderList>(chooser, "Dir1")->count(); ++i) {
        QListWidgetItem* entry = child<FolderList>(chooser, "Dir1")->item(i);
        if (entry->data(Qt::UserRole).toString() == folder) {
            child<FolderList>(chooser, "Dir1")->scrollToItem(entry);
            // QTest's double click on a widget is the second press alone; a real one starts with a click.
            const QPoint at = child<FolderList>(chooser, "Dir1")->visualItemRect(entry).center();
            QTest::mouseClick(child<FolderList>(chooser, "Dir1")->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(child<FolderList>(chooser, "Dir1")->viewport(), Qt::LeftButton, {}, at);
            // Ends the press of the double click, so that no button is left held down for the
            // input that follows.
            QTest::mouseRelease(child<FolderList>(chooser, "Dir1")->viewport(), Qt::LeftButton, {}, at);
            return;
        }
    }
    // Reached when no line carries the folder, as the loop returns after the first match.
    QFAIL(qPrintable(QStringLiteral("no entry for %1").arg(folder)));
}

// For tests that look at the lists next; those that act during the reading call
// doubleClickFolder() themselves.
void openFolder(FolderChooser& chooser, const QString& folder)
{
    doubleClickFolder(chooser, folder);
    QVERIFY(waitUntilReady(chooser));
}

// Input as the window system hands it over, to the window rather than to a control.
QPoint inWindow(const QWidget& control, QPoint at)
{
    // Goes by way of screen coordinates, so it holds however deeply the control is nested in its
    // window.
    return control.window()->windowHandle()->mapFromGlobal(control.mapToGlobal(at));
}
// Given to the window, the click has to find its widget the way real input does. A click sent
// straight to a widget would bypass whatever the chooser does with input on its way there.
void clickInWindow(const QWidget& control, QPoint at)
{
    QTest::mouseClick(control.window()->windowHandle(), Qt::LeftButton, {}, inWindow(control, at));
}
void clickInWindow(const QWidget& control)
{
    clickInWindow(control, control.rect().center());
}

// The wait cursor on the window is the sign of a reading in progress that the tests go by.
bool isBusy(const QWidget& window)
{
    return window.cursor().shape() == Qt::WaitCursor;
}

// A folder whose reading waits on the disk: besides two bitmaps it holds a link named after the
// slow-storage shim's marks ("slowfs-2000ms", "slowfs-hang"), which the listing must follow to
// learn whether it leads to a folder, as on a network share that does not give types. The link goes
// first when the folder does: removing the tree would wait on it too.
struct SlowFolder
{
    QString path; // native
    QString link;

    // mark becomes the name of the link, and with it decides how long the reading takes. Members
    // are initialised in the order of their declaration, path before link.
    SlowFolder(const QString& parent, const QString& mark)
        : path(QDir::toNativeSeparators(parent + QStringLiteral("/slow")))
        , link(parent + QStringLiteral("/slow/") + mark)
    {
        // The bitmaps come first: the link can be made only once the folder exists.
        fixtures::writeBitmap(path + QStringLiteral("/a.bmp"), QSize(2, 2), Qt::red);
        fixtures::writeBitmap(path + QStringLiteral("/b.bmp"), QSize(2, 2), Qt::red);
        // The link leads back to parent, which is a folder, so following it gives an answer once
        // the wait is over.
        QFile::link(parent, link);
    }
    // The tests declare the Tree before the SlowFolder, so this runs before the tree is removed.
    ~SlowFolder() { QFile::remove(link); }
    // A copy would remove the link at its own end, while the original still needed it.
    SlowFolder(const SlowFolder&) = delete;
    SlowFolder& operator=(const SlowFolder&) = delete;
};

// The delay named in the mark slowfs-2000ms; the two have to be changed together. The tests take
// their times from it: input at a quarter (500 ms), the longest stall allowed at half (1000 ms)
// and the time limit at four times (8000 ms).
constexpr int SlowMs = 2000;

#ifdef Q_OS_WIN
// A macro and not a function, because QSKIP returns from the function it stands in, which must be
// the test itself.
#define SKIP_WITHOUT_SLOWFS() QSKIP("the slow-storage shim is an LD_PRELOAD library: Linux only")
#else
// The environment variable tells that the library is loaded. The do-while makes the macro a single
// statement, to be closed with a semicolon like a call.
#define SKIP_WITHOUT_SLOWFS()                                                                                \
    do {                                                                                                     \
        if (qEnvironmentVariableIsEmpty("PIKOMIRU_SLOWFS"))                                                  \
            QSKIP("the slow-storage shim is not preloaded");                                                 \
    } while (false)
#endif

} // namespace

// The class has no data members: each test builds its own platform and chooser, so none depends on
// what another left behind. A slot ending in _data supplies the rows for its namesake.
class TestFolderChooser : public QObject
{
    Q_OBJECT
private slots:
    void design();
    void remembered_data();
    void remembered();
    void foldersAndDrives();
    void deepFolderNamesStayInSight_data();
    void deepFolderNamesStayInSight();
    void captionShowsThePathExactly_data();
    void captionShowsThePathExactly();
    void unreadableDrive();
    void namesThatAreNotUtf8();
    void leaving_data();
    void leaving();
    void keys_data();
    void keys();
    void secondOpening();
    void spaceOpensTheHighlightedFolder_data();
    void spaceOpensTheHighlightedFolder();
    void eachFolderIsReadOnce_data();
    void eachFolderIsReadOnce();
    void readingDoesNotFreeze_data();
    void readingDoesNotFreeze();
    void inputWhileReadingComesAfter_data();
    void inputWhileReadingComesAfter();
    void clickOnTheEmptyListWhileOpening();
    void closingDoesNotWaitForAStuckReading_data();
    void closingDoesNotWaitForAStuckReading();
    void readingOutlivesTheAdapter();
};

// Checks the fixed layout: size, window buttons, places, captions, default button and tab order.
void TestFolderChooser::design()
{
    TestPlatform platform;
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    QCOMPARE(platform::innerSize(chooser), QSizeF(3840, 2535));
    QVERIFY(!(chooser.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(chooser.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(chooser.minimumSize(), chooser.maximumSize());

    // In the same units as the inner size above. The bottom margin, for example, is 2535 - (2160 +
    // 255) = 120, the same as the margin at the top.
    const QList<QPair<QWidget*, QRectF>> places = {
        { child<DriveList>(chooser, "Drive1"), QRectF(120, 120, 1695, 300) },
        { child<FolderList>(chooser, "Dir1"), QRectF(120, 480, 1695, 1560) },
        { child<FileListBox>(chooser, "File1"), QRectF(1920, 120, 1815, 1890) },
        { child<QPushButton>(chooser, "Command1"), QRectF(120, 2160, 1455, 255) },
        { child<QPushButton>(chooser, "Command2"), QRectF(2280, 2160, 1455, 255) },
    };
    for (const auto& [control, place] : places)
        QCOMPARE(platform::geometry(*control), place);

    QCOMPARE(child<QPushButton>(chooser, "Command1")->text(), QStringLiteral("取消"));
    QCOMPARE(child<QPushButton>(chooser, "Command2")->text(), QStringLiteral("決定"));
    // 取消 is the default button, so Enter in one of the lists cancels; keys() relies on this.
    QVERIFY(child<QPushButton>(chooser, "Command1")->isDefault());
    QVERIFY(!child<QPushButton>(chooser, "Command2")->isDefault());
    QCOMPARE(chooser.windowTitle(), QStringLiteral("フォルダ選択"));

    chooser.show();
    // Focus is given to a control only in an active window, so the focus checks wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QCOMPARE(QApplication::focusWidget(), child<DriveList>(chooser, "Drive1"));
    const QList<QWidget*> order = { child<FolderList>(chooser, "Dir1"), child<FileListBox>(chooser, "File1"),
        child<QPushButton>(chooser, "Command1"), child<QPushButton>(chooser, "Command2") };
    // Each Tab is sent to the widget that has the focus at that moment, so a wrong step shows up
    // at once and not only at the end of the round.
    for (QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// One path that leaves plenty of room for indentation, and one so deep that a full step for every
// level could push the names out of sight.
void TestFolderChooser::deepFolderNamesStayInSight_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("2 levels below the tree") << 2;
    QTest::newRow("16 levels below the tree") << 16;
}

// Opens the chooser deep in a chain of folders and measures how far each line is indented.
void TestFolderChooser::deepFolderNamesStayInSight()
{
    QFETCH(int, depth);
    Tree tree;
    // depth counts the folders from deep on: 2 gives deep/d1 and 16 gives deep/d1/.../d15. That
    // folder is the current one, and leaf lies in it.
    QString relative = QStringLiteral("deep");
    for (int level = 1; level < depth; ++level)
        relative += QStringLiteral("/d%1").arg(level);
    QVERIFY(QDir(tree.root).mkpath(relative + QStringLiteral("/leaf")));
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path(relative));
    FolderChooser chooser(platform);
    chooser.show();
    QVERIFY(waitUntilReady(chooser));
    auto* folders = child<FolderList>(chooser, "Dir1");
    QCOMPARE(folders->path(), tree.path(relative));
    // Each line's indentation takes at most a third of the list, and each stands no left of the line
    // above it: the current folder's and its sub-folder's names are in sight.
    const int third = (folders->width() - 2 * folders->frameWidth()) / 3;
    int before = 0;
    for (int row = 0; row < folders->count(); ++row) {
        const QString text = folders->item(row)->text();
        // The leading blanks are as many as trimming takes away. That holds because the folder
        // names here have no blanks at their end.
        const QString indentation = text.left(text.size() - text.trimmed().size());
        // Measured in the list's own font, since the limit is a share of its width in pixels and
        // not a number of characters.
        const int width = folders->fontMetrics().horizontalAdvance(indentation);
        QVERIFY2(width <= third, qPrintable(text));
        // Equal is allowed here, so that deep levels may share an indentation when the room runs
        // out.
        QVERIFY2(width >= before, qPrintable(text));
        before = width;
    }
    // The sub-folder stands one step right of the folder it is in.
    const auto indentationOf = [&](int row) {
        const QString text = folders->item(row)->text();
        return text.size() - text.trimmed().size();
    };
    // Strictly more, unlike in the loop above, which would also accept a list with no indentation
    // at all.
    QVERIFY(indentationOf(folders->count() - 1) > indentationOf(folders->count() - 2));
    QCOMPARE(folders->item(folders->count() - 1)->text().trimmed(), QStringLiteral("leaf"));
}

// Pairs of a stored folder and the folder the chooser should open in. A folder that has gone leads
// to its nearest ancestor still there: @/pics/gone gives @/pics, and @/gone/deeper gives the root.
void TestFolderChooser::remembered_data()
{
    QTest::addColumn<QString>("stored"); // "@" stands for the tree's root
    QTest::addColumn<QString>("expected"); // "start" for the process's folder
    // A null string, not just an empty one: the test tells by isNull() that nothing is to be
    // stored.
    QTest::newRow("nothing remembered") << QString() << "start";
    QTest::newRow("folder with separator") << "@/pics/"
                                           << "@/pics";
    QTest::newRow("sub-folder") << "@/pics/sub/"
                                << "@/pics/sub";
    QTest::newRow("removed folder") << "@/pics/gone/"
                                    << "@/pics";
    QTest::newRow("removed tree") << "@/gone/deeper/"
                                  << "@";
    // Text that names no folder is treated as if nothing had been remembered.
    QTest::newRow("ERROR") << "ERROR"
                           << "start";
}

// Opens the chooser once for each stored value and checks that the three lists agree on the
// folder, and that opening has no effect on the choice or the setting.
void TestFolderChooser::remembered()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    Tree tree;
    // A start folder of our own, so that "start" is known.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tree.path("other")));
    // Declared after the tree, so the old folder is current again before the tree is removed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });

    TestPlatform platform;
    // Both drives contain the folder, as root lies below top. The nearer one has to be chosen,
    // which the check of drive() below confirms.
    platform.drivesAnswer = QList<platform::Drive> { { tree.top, tree.top }, { tree.root, tree.root } };
    // Replaces the mark in a copy, because stored is needed again for the comparison after
    // opening.
    if (!stored.isNull())
        platform.setStored(
            settings::Folder, QDir::toNativeSeparators(QString(stored).replace('@', tree.root)));
    const QString folder = expected == QLatin1String("start")
        ? tree.path("other")
        : QDir::toNativeSeparators(QString(expected).replace('@', tree.root));

    FolderChooser chooser(platform);

    QVERIFY(waitUntilReady(chooser));
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), folder);
    QCOMPARE(child<FileListBox>(chooser, "File1")->path(), folder);
    QCOMPARE(child<DriveList>(chooser, "Drive1")->drive(), tree.root);
    QCOMPARE(chooser.windowTitle(), QStringLiteral("フォルダ選択"));
    // Opening neither changes the choice made before nor stores anything.
    QVERIFY(!chooser.chosenFile());
    QCOMPARE(platform.stored(settings::Folder),
        stored.isNull() ? QString() : QDir::toNativeSeparators(stored.replace('@', tree.root)));
    // For the rows that end in pics the contents are checked too. Case does not affect the order
    // and numbers go by value, so img2 comes before img10. The two .txt files and the folder named
    // folder.bmp are absent.
    if (folder == tree.path("pics")) {
        QCOMPARE(items(*child<FileListBox>(chooser, "File1")),
            (QStringList { "Cat.Bmp", "img2.bmp", "img10.bmp", "PHOTO.BMP" }));
        const QStringList folders = items(*child<FolderList>(chooser, "Dir1"));
        // The sub-folders follow the folders of the path, so they are the last two lines.
        QCOMPARE(folders.mid(folders.size() - 2), (QStringList { "folder.bmp", "sub" }));
    }
}

// Walks down into a folder, chooses a file, then goes up and over to another drive, to show that
// moving about leaves the choice alone.
void TestFolderChooser::foldersAndDrives()
{
    Tree tree;
    TestPlatform platform;
    platform.drivesAnswer = QList<platform::Drive> { { tree.top, tree.top }, { tree.root, tree.root } };
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    chooser.show();

    // The folder list shows the path from the drive's root, then the sub-folders.
    QCOMPARE(child<FolderList>(chooser, "Dir1")->item(0)->data(Qt::UserRole).toString(), tree.root);
    QCOMPARE(child<FolderList>(chooser, "Dir1")->item(1)->data(Qt::UserRole).toString(), tree.path("pics"));

    openFolder(chooser, tree.path("pics/sub"));
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), tree.path("pics/sub"));
    QCOMPARE(items(*child<FileListBox>(chooser, "File1")), QStringList { "c.bmp" });
    clickFile(chooser, QStringLiteral("c.bmp"));
    // The click alone makes the choice and sets the caption; no button has been pressed yet.
    QCOMPARE(chooser.chosenFile(), std::optional<QString>(tree.path("pics/sub/c.bmp")));
    QCOMPARE(chooser.windowTitle(), tree.path("pics/sub/c.bmp"));

    // Up through the path, then another drive: the caption and the choice stay.
    openFolder(chooser, tree.root);
    QCOMPARE(child<FileListBox>(chooser, "File1")->path(), tree.root);
    // The tree's root holds two folders and no bitmap, so the list is empty although the folder
    // was read.
    QCOMPARE(child<FileListBox>(chooser, "File1")->count(), 0);
    // Index 0 is the first drive of the answer given above, tree.top. Changing the index starts
    // the reading just as a user's choice would.
    child<DriveList>(chooser, "Drive1")->setCurrentIndex(0);
    QVERIFY(waitUntilReady(chooser));
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), tree.top);
    QCOMPARE(child<FileListBox>(chooser, "File1")->path(), tree.top);
    QCOMPARE(chooser.chosenFile(), std::optional<QString>(tree.path("pics/sub/c.bmp")));
    QCOMPARE(chooser.windowTitle(), tree.path("pics/sub/c.bmp"));
}

// Follows names through listing, clicking, storing and reopening, and compares their bytes, since
// a readable name need not lead back to the file.
void TestFolderChooser::namesThatAreNotUtf8()
{
    Tree tree;
    // rawName() gives the string form in which the program carries such bytes. It is used as a
    // path here, while the text on screen is compared separately.
    const QString folder = tree.path(fixtures::rawName("\x8e\xca\x90\x5e")); // 写真 in Shift_JIS
    fixtures::makeFolder(folder);
    const QString sjis = fixtures::rawName(fixtures::shiftJisBmpName);
    fixtures::writeBitmap(folder + QDir::separator() + sjis, QSize(2, 2), Qt::red);
#ifdef Q_OS_WIN
    // Windows names are UTF-16: none holds a byte that reads as nothing.
    const QStringList shown = { QStringLiteral("テスト.bmp") };
#else
    // The bytes FF and FE never occur in UTF-8. Each is shown as one replacement character, so the
    // line has two of them before .bmp.
    fixtures::writeBitmap(
        folder + QDir::separator() + fixtures::rawName("\xff\xfe.bmp"), QSize(2, 2), Qt::red);
    const QStringList shown = { QStringLiteral("テスト.bmp"), QStringLiteral("\uFFFD\uFFFD.bmp") };
#endif
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.root + QDir::separator());
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    chooser.show();

    // The list shows the decoded name, yet the folder is opened below by the raw path its entry
    // carries.
    QVERIFY(items(*child<FolderList>(chooser, "Dir1")).contains(QStringLiteral("写真")));
    openFolder(chooser, folder);
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), folder);
    QCOMPARE(items(*child<FileListBox>(chooser, "File1")), shown);
    clickFile(chooser, QStringLiteral("テスト.bmp"));
    // The file is chosen by its bytes and shown readably.
    QCOMPARE(platform::pathToBytes(chooser.chosenFile().value_or(QString())),
        platform::pathToBytes(folder + QDir::separator() + sjis));
    // The caption is built from the readable names; the chosen path compared above still has the
    // original bytes.
    QCOMPARE(chooser.windowTitle(), QDir::toNativeSeparators(tree.root + QStringLiteral("/写真/テスト.bmp")));

    // Remembered as File, Open remembers it, the folder opens again next time, bytes and all.
    platform.setStored(settings::Folder, folderOfPath(chooser.chosenFile().value_or(QString())));
    // A second chooser on the same platform, so the folder reaches it only through the stored
    // setting.
    FolderChooser again(platform);
    QVERIFY(waitUntilReady(again));
    QCOMPARE(platform::pathToBytes(child<FolderList>(again, "Dir1")->path()), platform::pathToBytes(folder));
    QCOMPARE(items(*child<FileListBox>(again, "File1")), shown);
    fixtures::removeTree(folder);
}

// Qt treats [*] in a window title as the place for the mark of a modified document, so a file with
// that in its name would lose it from a caption set as plain text.
void TestFolderChooser::captionShowsThePathExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "plain.bmp";
#ifndef Q_OS_WIN // '*' cannot be in a Windows name
    QTest::newRow("placeholder") << "a[*]b.bmp";
    // Two in a row are a case of their own: Qt reads a doubled placeholder as one literal [*].
    QTest::newRow("two placeholders") << "[*][*].bmp";
#endif
}

void TestFolderChooser::captionShowsThePathExactly()
{
    QFETCH(QString, name);
    Tree tree;
    fixtures::writeBitmap(tree.path(QStringLiteral("odd/") + name), QSize(2, 2), Qt::red);
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path("odd/"));
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    // The window has to be shown before the caption can be checked, because windowHandle() is null
    // until the native window exists.
    chooser.show();
    clickFile(chooser, name);
    QCOMPARE(chooser.chosenFile(), std::optional<QString>(tree.path(QStringLiteral("odd/") + name)));
    // What the window system shows, not only what the window holds.
    QCOMPARE(chooser.windowHandle()->title(), tree.path(QStringLiteral("odd/") + name));
}

// Chooses a drive whose folder was never made, and expects the chooser to return to where it was
// without a message.
void TestFolderChooser::unreadableDrive()
{
    Tree tree;
    TestPlatform platform;
    const QString gone = tree.path("unplugged");
    platform.drivesAnswer
        = QList<platform::Drive> { { tree.top, tree.top }, { gone, gone }, { tree.root, tree.root } };
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));

    // Index 1 is the missing drive, standing between the two that can be read.
    child<DriveList>(chooser, "Drive1")->setCurrentIndex(1);
    QVERIFY(waitUntilReady(chooser));
    // All three lists must agree again: the drive list goes back too, and is not left on a drive
    // whose folder is not shown.
    QCOMPARE(child<DriveList>(chooser, "Drive1")->drive(), tree.root);
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), tree.path("pics"));
    // The four bitmaps of pics: Cat.Bmp, img2.bmp, img10.bmp and PHOTO.BMP.
    QCOMPARE(child<FileListBox>(chooser, "File1")->count(), 4);
    QVERIFY(platform.messages.isEmpty());
    // The user can go on choosing.
    child<DriveList>(chooser, "Drive1")->setCurrentIndex(0);
    QVERIFY(waitUntilReady(chooser));
    QCOMPARE(child<FolderList>(chooser, "Dir1")->path(), tree.top);
}

// Each way out with and without a click before it. 取消 gives an empty choice either way; 決定 and the
// close box keep the clicked file or, without a click, leave the choice unset.
void TestFolderChooser::leaving_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("clickFirst");
    QTest::addColumn<QString>("selected"); // "clicked", "before" or ""
    QTest::newRow("取消 after a click") << "cancel" << true << "";
    QTest::newRow("取消 without a click") << "cancel" << false << "";
    QTest::newRow("決定 after a click") << "ok" << true << "clicked";
    QTest::newRow("決定 without a click") << "ok" << false << "before";
    QTest::newRow("close box after a click") << "close" << true << "clicked";
    QTest::newRow("close box without a click") << "close" << false << "before";
    // The file was clicked in pics before the move to pics/sub, and it is still the one reported.
    QTest::newRow("決定 after moving on") << "move then ok" << true << "clicked";
}

// Leaves the chooser in the way the row names, then checks that it closed once and what it
// reports.
void TestFolderChooser::leaving()
{
    QFETCH(QString, how);
    QFETCH(bool, clickFirst);
    QFETCH(QString, selected);
    Tree tree;
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    // Counts how often the dialog ends: a close handled both by the button and by the window would
    // show as two.
    QSignalSpy finished(&chooser, &QDialog::finished);

    if (clickFirst)
        clickFile(chooser, QStringLiteral("img2.bmp"));
    // This row goes on to the last branch below, as it is neither cancel nor close, and ends with
    // 決定.
    if (how.startsWith(QLatin1String("move"))) {
        openFolder(chooser, tree.path("pics/sub"));
        QCOMPARE(child<FileListBox>(chooser, "File1")->path(), tree.path("pics/sub"));
    }
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(child<QPushButton>(chooser, "Command1"), Qt::LeftButton);
    else if (how == QLatin1String("close"))
        chooser.close();
    else
        QTest::mouseClick(child<QPushButton>(chooser, "Command2"), Qt::LeftButton);

    QVERIFY(!chooser.isVisible());
    QCOMPARE(finished.count(), 1);
    // "before": no choice, so that the one made before stays.
    const std::optional<QString> expected = selected == QLatin1String("clicked") ? tree.path("pics/img2.bmp")
        : selected == QLatin1String("before")                                    ? std::optional<QString>()
                                                                                 : QString();
    // An optional without a value differs from one holding an empty string, so 取消 and no choice
    // cannot be taken for each other here.
    QCOMPARE(chooser.chosenFile(), expected);
}

// closes tells whether the key ends the dialog, and emptied whether the file clicked before is
// given up.
void TestFolderChooser::keys_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("Enter in the file list") << "File1" << int(Qt::Key_Return) << true << true;
    QTest::newRow("keypad Enter in the file list") << "File1" << int(Qt::Key_Enter) << true << true;
    QTest::newRow("Enter in the folder list") << "Dir1" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Enter in the drive list") << "Drive1" << int(Qt::Key_Return) << true << true;
    QTest::newRow("Enter on 取消") << "Command1" << int(Qt::Key_Return) << true << true;
    // The focused button takes Enter for itself, ahead of the default button, so here the choice
    // is kept.
    QTest::newRow("Enter on 決定") << "Command2" << int(Qt::Key_Return) << true << false;
    // Esc neither closes the dialog nor touches the choice, unlike in an ordinary QDialog.
    QTest::newRow("Esc in the file list") << "File1" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Esc on 決定") << "Command2" << int(Qt::Key_Escape) << false << false;
}

// Chooses a file first, so that a key that empties the choice can be told from one that leaves it.
void TestFolderChooser::keys()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, emptied);
    Tree tree;
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    QVERIFY(waitUntilReady(chooser));
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    clickFile(chooser, QStringLiteral("PHOTO.BMP"));
    QCOMPARE(chooser.chosenFile(), std::optional<QString>(tree.path("pics/PHOTO.BMP")));

    auto* target = chooser.findChild<QWidget*>(focus);
    QVERIFY(target);
    // Set after the click on the file, which moved the focus to the file list.
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(chooser.isVisible(), !closes);
    QCOMPARE(chooser.chosenFile(), std::optional<QString>(emptied ? QString() : tree.path("pics/PHOTO.BMP")));
}

// Two choosers one after the other on the same platform: the second must start afresh, with no
// trace of the file chosen in the first.
void TestFolderChooser::secondOpening()
{
    Tree tree;
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path("pics/"));
    {
        FolderChooser first(platform);
        QVERIFY(waitUntilReady(first));
        first.show();
        clickFile(first, QStringLiteral("Cat.Bmp"));
        child<QPushButton>(first, "Command2")->click();
        QCOMPARE(first.chosenFile(), std::optional<QString>(tree.path("pics/Cat.Bmp")));
    }
    FolderChooser second(platform);
    QVERIFY(waitUntilReady(second));
    QCOMPARE(second.windowTitle(), QStringLiteral("フォルダ選択"));
    // -1 means that no line is selected, even though the folder shown is the same as before.
    QCOMPARE(child<FileListBox>(second, "File1")->selectedIndex(), -1);
    second.show();
    child<QPushButton>(second, "Command2")->click();
    // No choice of its own: the first one stays.
    QVERIFY(!second.chosenFile());
}

// One folder below the current one and one above it. The root has no bitmaps, so its expected list
// is empty.
void TestFolderChooser::spaceOpensTheHighlightedFolder_data()
{
    QTest::addColumn<QString>("highlighted"); // "@" stands for the tree's root
    QTest::addColumn<QStringList>("files");
    QTest::newRow("a sub-folder") << "@/pics/sub" << QStringList { "c.bmp" };
    QTest::newRow("a folder up the path") << "@" << QStringList();
}

// Moves the highlight to a folder without opening it, then presses Space and waits for the
// reading.
void TestFolderChooser::spaceOpensTheHighlightedFolder()
{
    QFETCH(QString, highlighted);
    QFETCH(QStringList, files);
    Tree tree;
    const QString folder = QDir::toNativeSeparators(highlighted.replace('@', tree.root));
    TestPlatform platform;
    // With the root among the drives, the path in the list starts there, so the root has a line to
    // highlight.
    platform.drivesAnswer = QList<platform::Drive> { { tree.top, tree.top }, { tree.root, tree.root } };
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QVERIFY(waitUntilReady(chooser));
    auto* folders = child<FolderList>(chooser, "Dir1");
    folders->setFocus();
    for (int i = 0; i < folders->count(); ++i) {
        if (folders->item(i)->data(Qt::UserRole).toString() == folder)
            folders->setCurrentRow(i);
    }
    // Confirms that the loop found the folder; otherwise Space would act on whatever line was
    // current before.
    QCOMPARE(folders->currentItem()->data(Qt::UserRole).toString(), folder);

    QTest::keyClick(folders, Qt::Key_Space);
    QVERIFY(waitUntilReady(chooser));
    QCOMPARE(folders->path(), folder);
    QCOMPARE(child<FileListBox>(chooser, "File1")->path(), folder);
    QCOMPARE(items(*child<FileListBox>(chooser, "File1")), files);
    // Space is not Enter: the dialog stays and nothing is chosen.
    QVERIFY(chooser.isVisible());
    QVERIFY(!chooser.chosenFile());
}

// read lists the folders expected to be read, in order. For a removed folder it names just the
// ancestor that is opened: looking for one that exists does not count as reading it.
void TestFolderChooser::eachFolderIsReadOnce_data()
{
    QTest::addColumn<QString>("stored"); // "@" stands for the tree's root; null: nothing stored
    QTest::addColumn<QString>("then"); // a folder opened afterwards, or empty
    QTest::addColumn<QStringList>("read");
    QTest::newRow("remembered folder") << "@/pics/" << QString() << QStringList { "@/pics" };
    QTest::newRow("nothing remembered") << QString() << QString() << QStringList { "@/other" };
    QTest::newRow("removed folder") << "@/pics/gone/" << QString() << QStringList { "@/pics" };
    QTest::newRow("a folder opened") << "@/pics/"
                                     << "@/pics/sub" << QStringList { "@/pics", "@/pics/sub" };
}

// Counts the readings through the platform and the fillings through the file list's model, since a
// repeated reading would not be visible in the lists.
void TestFolderChooser::eachFolderIsReadOnce()
{
    QFETCH(QString, stored);
    QFETCH(QString, then);
    QFETCH(QStringList, read);
    Tree tree;
    // Takes its text by value, because replace() changes the string it is called on.
    const auto inTree = [&](QString text) { return QDir::toNativeSeparators(text.replace('@', tree.root)); };
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tree.path("other")));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    TestPlatform platform;
    if (!stored.isNull())
        platform.setStored(settings::Folder, inTree(stored));
    FolderChooser chooser(platform);
    // Filled in one go: one insertion for all its lines, not one a line, nor a second filling.
    QSignalSpy filled(child<FileListBox>(chooser, "File1")->model(), &QAbstractItemModel::rowsInserted);
    QVERIFY(waitUntilReady(chooser));
    // The folder has more than one bitmap in the row for pics, so one insertion means that the
    // lines went in together.
    QCOMPARE(filled.count(), 1);
    if (!then.isEmpty()) {
        chooser.show();
        // The first filling is taken off the count, so that the second can be checked against one
        // as well.
        filled.clear();
        openFolder(chooser, inTree(then));
        QCOMPARE(filled.count(), 1);
    }
    QStringList expected;
    for (const QString& folder : std::as_const(read))
        expected.append(inTree(folder));
    // The list covers the chooser's whole life, so an extra reading at any point would lengthen
    // it.
    QCOMPARE(platform.foldersRead(), expected);
}

// The three ways in which a reading can start: by building the chooser, by a double click and by a
// change of drive.
void TestFolderChooser::readingDoesNotFreeze_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opening in it") << "opening";
    QTest::newRow("folder opened") << "folder";
    QTest::newRow("drive chosen") << "drive";
}

// Starts a reading of 2000 ms and measures how long the event loop was held up meanwhile.
void TestFolderChooser::readingDoesNotFreeze()
{
    SKIP_WITHOUT_SLOWFS();
    QFETCH(QString, how);
    Tree tree;
    const SlowFolder slowFolder(tree.path("pics"), QStringLiteral("slowfs-2000ms"));
    const QString& slow = slowFolder.path;
    TestPlatform platform;
    // The slow folder also serves as a drive, at index 1, for the row that chooses it there.
    platform.drivesAnswer = QList<platform::Drive> { { tree.top, tree.top }, { slow, slow } };
    platform.setStored(settings::Folder, how == QLatin1String("opening") ? slow : tree.path("pics"));

    StallMeter meter;
    bool busyMeanwhile = false;
    // Optional, so that in the opening row the chooser is built after the meter has started and
    // its constructor is measured too.
    std::optional<FolderChooser> chooser;
    if (how != QLatin1String("opening")) {
        chooser.emplace(platform);
        chooser->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*chooser));
        QVERIFY(waitUntilReady(*chooser));
    }
    meter.start();
    // Looks at the cursor after 500 ms, well within the reading. If the event loop were blocked,
    // this would run only after the reading had ended, and the flag would stay false.
    QTimer::singleShot(SlowMs / 4, this, [&] { busyMeanwhile = chooser && isBusy(*chooser); });
    if (how == QLatin1String("opening"))
        chooser.emplace(platform);
    else if (how == QLatin1String("folder"))
        doubleClickFolder(*chooser, slow);
    else
        child<DriveList>(*chooser, "Drive1")->setCurrentIndex(1);
    QVERIFY(waitUntilReady(*chooser, 4 * SlowMs));
    // Goes on measuring for 500 ms more, so that a stall while the result is being shown is caught
    // too.
    QTest::qWait(SlowMs / 4);
    meter.stop();

    // A reading on this thread would stall it for the full 2000 ms; the limit of 1000 leaves room
    // for a busy machine.
    QVERIFY2(meter.longestStallMs() < SlowMs / 2, qPrintable(QString::number(meter.longestStallMs())));
    QVERIFY(busyMeanwhile);
    QVERIFY(!isBusy(*chooser));
    QCOMPARE(child<FolderList>(*chooser, "Dir1")->path(), slow);
    QCOMPARE(items(*child<FileListBox>(*chooser, "File1")), (QStringList { "a.bmp", "b.bmp" }));
}

// Input given while the folder is still being read, and its effect once the folder is shown. Keys
// and buttons act as usual; clicks and keys aimed at the file list select none of the new files.
void TestFolderChooser::inputWhileReadingComesAfter_data()
{
    // "決定", "Enter", "Esc", "first file" (a click where the folder's first file will be), "Down" and
    // "End" (keys to the file list), "drive" (a click on the drive list), in order
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("chosen"); // "none", "empty" or a file of the folder read
    QTest::newRow("決定") << QStringList { "決定" } << true << "none";
    // Enter presses the default button, 取消, so the choice is empty and not unset.
    QTest::newRow("Enter") << QStringList { "Enter" } << true << "empty";
    QTest::newRow("Esc") << QStringList { "Esc" } << false << "none";
    // The file list still shows the folder before: the click was aimed at none of the files to come.
    QTest::newRow("a click on the first file") << QStringList { "first file" } << false << "none";
    QTest::newRow("first file, then 決定") << QStringList { "first file", "決定" } << true << "none";
    QTest::newRow("Esc, first file, Enter")
        << QStringList { "Esc", "first file", "Enter" } << true << "empty";
    QTest::newRow("keys to the file list") << QStringList { "Down", "End" } << false << "none";
    QTest::newRow("keys to the file list, then 決定") << QStringList { "Down", "決定" } << true << "none";
    QTest::newRow("a click on the drive list") << QStringList { "drive" } << false << "none";
}

// Sends the input in the middle of a slow reading and checks the outcome after the folder has
// appeared.
void TestFolderChooser::inputWhileReadingComesAfter()
{
    SKIP_WITHOUT_SLOWFS();
    QFETCH(QStringList, input);
    QFETCH(bool, closes);
    QFETCH(QString, chosen);
    Tree tree;
    const SlowFolder slowFolder(tree.path("pics"), QStringLiteral("slowfs-2000ms"));
    const QString& slow = slowFolder.path;
    TestPlatform platform;
    platform.setStored(settings::Folder, tree.path("pics/"));
    FolderChooser chooser(platform);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QVERIFY(waitUntilReady(chooser));
    // Noted at the moment the dialog ends, to tell whether it closed before or after the new
    // folder was shown.
    QString shownWhenClosed;
    connect(&chooser, &QDialog::finished, this,
        [&] { shownWhenClosed = child<FileListBox>(chooser, "File1")->path(); });

    bool busyWhenInputCame = false;
    // Keys given to a window go to its focused widget, so for these rows the file list is given
    // the focus first.
    const bool keysToFiles = input.contains(QStringLiteral("Down")) || input.contains(QStringLiteral("End"));
    // Where the first file's line will be once the folder is shown: the file list's first line.
    const QPoint firstLine(20, 4);
    // Runs 500 ms into a reading of 2000 ms and sends the whole input at once, in the row's order,
    // so that all of it arrives before the folder is shown.
    QTimer::singleShot(SlowMs / 4, this, [&] {
        busyWhenInputCame = isBusy(chooser);
        if (keysToFiles)
            child<FileListBox>(chooser, "File1")->setFocus();
        for (const QString& what : std::as_const(input)) {
            if (what == QStringLiteral("決定"))
                clickInWindow(*child<QPushButton>(chooser, "Command2"));
            else if (what == QLatin1String("first file"))
                clickInWindow(*child<FileListBox>(chooser, "File1")->viewport(), firstLine);
            else if (what == QLatin1String("drive"))
                clickInWindow(*child<DriveList>(chooser, "Drive1"));
            else if (what == QLatin1String("Down") || what == QLatin1String("End"))
                QTest::keyClick(
                    chooser.windowHandle(), what == QLatin1String("Down") ? Qt::Key_Down : Qt::Key_End);
            else
                QTest::keyClick(
                    chooser.windowHandle(), what == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
        }
    });
    // Returns without waiting for the reading; the timer set above fires during the wait below.
    doubleClickFolder(chooser, slow);
    // Ends on either outcome, since in some rows the chooser closes and in others it becomes ready
    // and stays open.
    QTRY_VERIFY_WITH_TIMEOUT(!isBusy(chooser) || !chooser.isVisible(), 4 * SlowMs);
    // Gives input that was held back time to be handled after the cursor has changed.
    QTest::qWait(100);

    QVERIFY(busyWhenInputCame);
    QCOMPARE(chooser.isVisible(), !closes);
    // Handled once the folder was shown, as if it had been read there and then.
    QCOMPARE(child<FileListBox>(chooser, "File1")->path(), slow);
    // A chooser that closed too early would have recorded pics, the folder shown before.
    if (closes)
        QCOMPARE(shownWhenClosed, slow);
    const std::optional<QString> expected = chosen == QLatin1String("none") ? std::optional<QString>()
        : chosen == QLatin1String("empty")                                  ? QString()
                                           : slow + QDir::separator() + chosen;
    QCOMPARE(chooser.chosenFile(), expected);
    // Nothing is selected that the user did not aim at.
    QCOMPARE(child<FileListBox>(chooser, "File1")->selectedIndex(), -1);
    // The click on the drive list must not leave its drop-down open over the new contents.
    if (chooser.isVisible())
        QCOMPARE(child<DriveList>(chooser, "Drive1")->view()->isVisible(), false);
}

// The slow folder is the first one here, so there is no earlier folder in the list when the input
// comes.
void TestFolderChooser::clickOnTheEmptyListWhileOpening()
{
    SKIP_WITHOUT_SLOWFS();
    Tree tree;
    const SlowFolder slowFolder(tree.path("pics"), QStringLiteral("slowfs-2000ms"));
    TestPlatform platform;
    platform.setStored(settings::Folder, slowFolder.path);
    FolderChooser chooser(platform);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    // Confirms that the clicks below really come during the reading, with the list still empty.
    QVERIFY(isBusy(chooser));
    QVERIFY(items(*child<FileListBox>(chooser, "File1")).isEmpty());
    // A click on the empty list where its second line will be, then 決定, before the folder is shown.
    const QWidget& files = *child<FileListBox>(chooser, "File1")->viewport();
    clickInWindow(files, QPoint(20, 4 + child<FileListBox>(chooser, "File1")->sizeHintForRow(0)));
    clickInWindow(*child<QPushButton>(chooser, "Command2"));
    // 決定 takes effect without further input, within the limit of 8000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!chooser.isVisible(), 4 * SlowMs);
    // Unset and not empty: the click on the list chose no file, and 決定 without a choice leaves the
    // earlier one in place.
    QVERIFY(!chooser.chosenFile());
}

// A reading that hangs and one that is merely slow, met on opening or after a double click.
void TestFolderChooser::closingDoesNotWaitForAStuckReading_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("mark");
    QTest::newRow("opening in a dead folder") << "opening"
                                              << "slowfs-hang";
    QTest::newRow("dead folder opened") << "folder"
                                        << "slowfs-hang";
    QTest::newRow("slow folder opened") << "folder"
                                        << "slowfs-2000ms";
}

// Closes the chooser in the middle of a reading and measures the time until it has been destroyed
// as well.
void TestFolderChooser::closingDoesNotWaitForAStuckReading()
{
    SKIP_WITHOUT_SLOWFS();
    QFETCH(QString, how);
    QFETCH(QString, mark);
    Tree tree;
    const SlowFolder stuckFolder(tree.path("pics"), mark);
    const QString& stuck = stuckFolder.path;
    TestPlatform platform;
    platform.setStored(settings::Folder, how == QLatin1String("opening") ? stuck : tree.path("pics"));
    // Lives outside the block, so that the chooser's destructor counts towards the time.
    QElapsedTimer clock;
    {
        FolderChooser chooser(platform);
        if (how == QLatin1String("folder")) {
            chooser.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chooser));
            QVERIFY(waitUntilReady(chooser));
            doubleClickFolder(chooser, stuck);
        }
        // Without this, a reading that had already ended would let the test pass without showing
        // anything.
        QVERIFY(isBusy(chooser));
        clock.start();
        // The close box, while the folder is still being read: the modal loop ends.
        QTimer::singleShot(SlowMs / 8, &chooser, [&] { chooser.close(); });
        // The timer fires inside this modal loop after 250 ms. Half of SlowMs, 1000 ms, is allowed
        // in all, so waiting for even the slow reading would go over it.
        chooser.exec();
        QVERIFY(!chooser.isVisible());
        QVERIFY(!chooser.chosenFile());
    }
    // Nothing waited for the reading, not even letting the chooser go.
    QVERIFY2(clock.elapsed() < SlowMs / 2, qPrintable(QString::number(clock.elapsed())));
}

// Destroys the chooser and its platform while the reading still runs, then overwrites the freed
// memory to bring out any late use of the platform.
void TestFolderChooser::readingOutlivesTheAdapter()
{
    SKIP_WITHOUT_SLOWFS();
    Tree tree;
    // Every look at it waits: the reading is still finding out whether it is a folder when the chooser
    // and its adapter go, and lists it after both are gone.
    const QString slow = tree.path("slowfs-300ms");
    QVERIFY(QDir(tree.root).mkdir(QStringLiteral("slowfs-300ms")));
    {
        // On the heap, so that its memory is given back at the end of the block. Declared before
        // the chooser, it is destroyed after it.
        auto platform = std::make_unique<TestPlatform>();
        platform->setStored(settings::Folder, slow);
        FolderChooser chooser(*platform);
        QVERIFY(isBusy(chooser));
        // Long enough for the reading to begin and far shorter than its first wait of 300 ms, so
        // it is still under way when the block ends.
        QTest::qWait(30);
    }
    // Filled with what a deleted adapter would leave: a reading that still used it would crash here.
    std::vector<std::unique_ptr<std::array<char, sizeof(TestPlatform)>>> reuse;
    // Blocks of exactly the platform's size are likely to be given the memory it has just freed;
    // 64 of them make that more likely still.
    for (int i = 0; i < 64; ++i)
        reuse.push_back(std::make_unique<std::array<char, sizeof(TestPlatform)>>());
    for (auto& block : reuse)
        block->fill('\xff');
    // Five times the delay, 1500 ms, so that the reading passes several waits while the filled
    // blocks are still held.
    QTest::qWait(5 * 300);
    QVERIFY(!reuse.empty());
}

QTEST_MAIN(TestFolderChooser)
#include "tst_folderchooser.moc"
