/*
 * Opens the program's windows on a folder of twelve small bitmaps and compares the role, name and
 * description that Qt's accessibility interfaces report with what is expected. The Windows fixture
 * brings up the main window with its thumbnail window, and the dialogs are built on the same test
 * platform. Every reading passes through readOf(), so the table-driven test and the picture test
 * judge names by one rule. The bitmaps are written once, before the first test, and shared by the
 * tests, so a test that adds a file to the folder takes it away again.
 */
#include "core/SettingsKeys.h"
#include "platform/Platform.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/about/AboutDialog.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/FolderChooser.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/scroll/ScrollView.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QAccessible>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// What a screen reader is told: every window and control a user reads has a role and a name, read
// here as an assistive technology reads them, through Qt's accessibility interfaces.
class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others. It runs a slot ending in _data before its
    // namesake, which is then called once for each row.
    void initTestCase();
    void namesAndRoles_data();
    void namesAndRoles();
    void pictureNamesFollowThePicture();
    void folderItemsNamedWithoutIndentation();

private:
    // Shared by the tests; the folder and all in it are removed when the test object goes.
    QTemporaryDir dir_;
    // dir_ in native form, ending with a separator, so that a file name can be appended as it is.
    QString folder_;
};

namespace {

QString named(int n)
{
    return QStringLiteral("pic%1.bmp").arg(n, 2, 10, QLatin1Char('0'));
}

// The default role, NoRole, is what an object without an accessibility interface yields; a
// comparison with a real role then fails instead of crashing.
struct Read
{
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
};

// Takes role, name and description from the interface, except for a combo box, whose own name is
// replaced by that of its label.
Read readOf(QObject* object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    if (!face)
        return {};
    QString name = face->text(QAccessible::Name);
    // A combo box is named by its current item on Linux, and by the label that names it.
    if (face->role() == QAccessible::ComboBox) {
        // Each relation is a pair of the related interface and the kind of relation, so
        // first.first is the label itself. A combo box without a label gets an empty name, which
        // the expected name will not match.
        const auto labels = face->relations(QAccessible::Label);
        name = labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return { face->role(), name, face->text(QAccessible::Description) };
}

// The windows as a user has them open: the main window with a file chosen and its thumbnail
// window, or each dialog on its own.
struct Windows
{
    // Declared before main because members are destroyed in reverse order: the platform has to
    // outlive the window built on it.
    TestPlatform platform;
    std::unique_ptr<MainWindow> main;
    // The thumbnail window deletes itself when closed; a QPointer then turns null, so the
    // destructor does not delete it a second time.
    QPointer<ThumbnailWindow> thumbnails;

    // Runs before the members go, so the thumbnail window is deleted first, then the main window,
    // then the platform.
    ~Windows() { delete thumbnails.data(); }

    // Returns true once the windows are settled and can be read. With an empty file only the main
    // window is shown, and thumbnails stays null.
    bool openMain(const QString& file)
    {
        // Stored before the main window is built, so that the setting is there for it from the
        // start.
        platform.setStored(settings::Preview, settings::PreviewOn);
        main = std::make_unique<MainWindow>(platform);
        main->show();
        if (file.isEmpty())
            return QTest::qWaitForWindowExposed(main.get());
        main->openFile(file);
        thumbnails = main->thumbnailWindow();
        // The order matters: a null thumbnail window ends the chain before its cursor is asked
        // for. Not being busy is not enough for the main window, as it must also have a picture;
        // the thumbnail window gives back the arrow once its page is complete.
        return thumbnails
            && QTest::qWaitFor([&] { return !main->busy() && !main->shownPicture().path.isEmpty(); })
            && QTest::qWaitFor([&] { return thumbnails->cursor().shape() == Qt::ArrowCursor; });
    }
};

} // namespace

void TestAccessibility::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The thumbnail window's expected name is this very string, so both the native form and the
    // closing separator count.
    folder_ = QDir::toNativeSeparators(dir_.path() + QLatin1Char('/'));
    // Twelve files fill the first page of ten and leave two for the second, which therefore has
    // filled and empty cells to read. The hues run from 25 to 300, a different one for each file.
    for (int n = 1; n <= 12; ++n)
        fixtures::writeBitmap(folder_ + named(n), QSize(8, 6), QColor::fromHsv(n * 25, 200, 200));
}

// An empty control means the window itself. The text <folder> in a name is replaced by the real
// folder when the row runs.
void TestAccessibility::namesAndRoles_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // Held as int because the role column is declared as int: QFETCH needs the very type the
    // column was given.
    const int graphic = QAccessible::Graphic;
    const QString none = QStringLiteral("画像なし");
    // The main window before any file, and with pic01.bmp opened.
    QTest::newRow("actual-size picture, none") << "empty main"
                                               << "Picture1" << graphic << none << "";
    QTest::newRow("stretched picture, none") << "empty main"
                                             << "Image1" << graphic << none << "";
    QTest::newRow("actual-size picture") << "main"
                                         << "Picture1" << graphic << named(1) << "";
    QTest::newRow("stretched picture") << "main"
                                       << "Image1" << graphic << named(1) << "";
    // The thumbnail window: a window named by its caption; a cell by its file and its place.
    QTest::newRow("thumbnail window") << "thumbnails"
                                      << "" << int(QAccessible::Window) << "<folder>"
                                      << "";
    QTest::newRow("first thumbnail") << "thumbnails"
                                     << "Image1_0" << graphic << named(1) << "1 / 12";
    QTest::newRow("third thumbnail") << "thumbnails"
                                     << "Image1_2" << graphic << named(3) << "3 / 12";
    QTest::newRow("last thumbnail") << "thumbnails"
                                    << "Image1_9" << graphic << named(10) << "10 / 12";
    // The second page starts at the eleventh file, so cell 1 holds the twelfth and cell 2 is the
    // first empty one.
    QTest::newRow("second page, last file") << "second page"
                                            << "Image1_1" << graphic << named(12) << "12 / 12";
    QTest::newRow("second page, empty cell") << "second page"
                                             << "Image1_2" << graphic << none << "";
    QTest::newRow("next page") << "thumbnails"
                               << "Command1_0" << int(QAccessible::Button) << "次"
                               << "";
    QTest::newRow("previous page") << "thumbnails"
                                   << "Command1_1" << int(QAccessible::Button) << "前"
                                   << "";
    // The chooser's lists.
    QTest::newRow("drive list") << "chooser"
                                << "Drive1" << int(QAccessible::ComboBox) << "ドライブ"
                                << "";
    QTest::newRow("folder list") << "chooser"
                                 << "Dir1" << int(QAccessible::List) << "フォルダ"
                                 << "";
    QTest::newRow("file list") << "chooser"
                               << "File1" << int(QAccessible::List) << "ファイル"
                               << "";
    // The About dialog's icon takes the focus: it is named.
    QTest::newRow("about icon") << "about"
                                << "picIcon" << graphic << "ピコミルのアイコン"
                                << "";
    // The scroll view: its picture and its bars.
    QTest::newRow("scroll view picture") << "scroll"
                                         << "Picture2" << graphic << named(1) << "";
    QTest::newRow("scroll view, no file") << "empty scroll"
                                          << "Picture2" << graphic << none << "";
    QTest::newRow("horizontal bar") << "scroll"
                                    << "HScroll1" << int(QAccessible::ScrollBar) << "横スクロール"
                                    << "";
    QTest::newRow("vertical bar") << "scroll"
                                  << "VScroll1" << int(QAccessible::ScrollBar) << "縦スクロール"
                                  << "";
}

// Opens the window a row asks for, finds the control by its object name and compares what readOf()
// gives. At the end it checks the link between the control and its accessible parent.
void TestAccessibility::namesAndRoles()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);

    // Declared before dialog, so that a dialog is destroyed while the platform it was built on
    // still exists.
    Windows windows;
    std::unique_ptr<QWidget> dialog;
    QWidget* top = nullptr;
    const QString first = folder_ + named(1);
    if (window == QLatin1String("empty main")) {
        QVERIFY(windows.openMain(QString()));
        top = windows.main.get();
    } else if (window == QLatin1String("main")) {
        QVERIFY(windows.openMain(first));
        top = windows.main.get();
    } else if (window == QLatin1String("thumbnails") || window == QLatin1String("second page")) {
        QVERIFY(windows.openMain(first));
        top = windows.thumbnails;
        if (window == QLatin1String("second page")) {
            // The first page has no page before it, so the previous button becoming enabled shows
            // that the second page has been taken.
            child<QPushButton>(*top, "Command1_0")->click();
            QTRY_VERIFY(child<QPushButton>(*top, "Command1_1")->isEnabled());
        }
    } else if (window == QLatin1String("chooser")) {
        dialog = std::make_unique<FolderChooser>(windows.platform);
        QVERIFY(waitUntilReady(*dialog));
    } else if (window == QLatin1String("about")) {
        dialog = std::make_unique<AboutDialog>(windows.platform);
    } else {
        // Both scroll view rows come here. Without a file the view gets an empty load; otherwise
        // the picture is loaded before the view is built, so there is nothing to wait for.
        const bool empty = window == QLatin1String("empty scroll");
        const QString file = empty ? QString() : first;
        dialog = std::make_unique<ScrollView>(
            windows.platform, file, empty ? pictures::PictureLoad {} : pictures::loadPicture({ file }));
    }
    if (dialog) {
        dialog->show();
        top = dialog.get();
    }
    QVERIFY(top);
    name.replace(QLatin1String("<folder>"), folder_);

    QObject* object = control.isEmpty() ? top : top->findChild<QWidget*>(control);
    QVERIFY2(object, qPrintable(control));
    const Read read = readOf(object);
    QCOMPARE(read.role, QAccessible::Role(role));
    QCOMPARE(read.name, name);
    QCOMPARE(read.description, description);
    // A control a reader reaches is one of its window's accessible children.
    if (!control.isEmpty()) {
        // Checked in both directions: the control names a parent, and that parent lists it.
        // indexOfChild() gives -1 for an interface it does not know.
        QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(object)->parent();
        QVERIFY(parent);
        QVERIFY(parent->indexOfChild(QAccessible::queryAccessibleInterface(object)) >= 0);
    }
}

// Follows the names through a click, a page turn and a file that fails to load.
void TestAccessibility::pictureNamesFollowThePicture()
{
    Windows windows;
    QVERIFY(windows.openMain(folder_ + named(1)));
    auto* box = child<PictureBox>(*windows.main, "Picture1");
    auto* stretched = child<ImageControl>(*windows.main, "Image1");
    // A thumbnail clicked: both surfaces are named by its file.
    QTest::mouseClick(child<QWidget>(*windows.thumbnails, "Image1_4"), Qt::LeftButton);
    // Cell 4 counts from zero, so it holds pic05.bmp. The picture arrives later, hence the
    // retrying comparison; once the first surface has the new name the other must have it too.
    QTRY_COMPARE(readOf(box).name, named(5));
    QCOMPARE(readOf(stretched).name, named(5));
    // A page turned: each cell is named by its new file.
    child<QPushButton>(*windows.thumbnails, "Command1_0")->click();
    // Cell 0 of the second page is file 10 + 1 = 11.
    QTRY_COMPARE(readOf(child<QWidget>(*windows.thumbnails, "Image1_0")).name, named(11));
    QCOMPARE(readOf(child<QWidget>(*windows.thumbnails, "Image1_0")).description, QStringLiteral("11 / 12"));
    // A file dropped that does not load leaves the picture and its name.
    const QString broken = folder_ + QStringLiteral("broken.bmp");
    {
        // The inner block closes the file, so that its bytes are on disk before it is loaded.
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("BM not a bitmap");
    }
    windows.main->loadIntoSurfaces(broken);
    QTRY_VERIFY(!windows.main->busy());
    // Compared after the load has ended: while it was running, the old name would prove nothing.
    QCOMPARE(readOf(box).name, named(5));
    QFile::remove(broken);
}

// Opens the chooser two folders deep and compares the lines a reader hears with the lines on
// screen.
void TestAccessibility::folderItemsNamedWithoutIndentation()
{
    TestPlatform platform;
    const QString deep = QDir::toNativeSeparators(dir_.path() + QStringLiteral("/outer/inner"));
    // Makes outer, inner and leaf in one go. As leaf is the one folder in inner, the list ends
    // with these three names.
    QVERIFY(QDir().mkpath(deep + QStringLiteral("/leaf")));
    platform.setStored(settings::Folder, deep);
    FolderChooser chooser(platform);
    chooser.show();
    QVERIFY(waitUntilReady(chooser));
    auto* folders = child<FolderList>(chooser, "Dir1");
    QTRY_COMPARE(folders->path(), deep);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(folders);
    // One accessible child to a line, so that the index of a child is the row of its line.
    QCOMPARE(list->childCount(), folders->count());
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        names.append(list->child(i)->text(QAccessible::Name));
    // On screen the levels are indented; to a reader each line is its folder's name.
    QCOMPARE(names.mid(names.size() - 3), QStringList({ "outer", "inner", "leaf" }));
    // Makes sure the visible text is indented at all; otherwise the loop below would pass without
    // showing any difference.
    QVERIFY(folders->item(folders->count() - 1)->text().startsWith(QLatin1Char(' ')));
    for (const QString& name : std::as_const(names))
        QVERIFY2(!name.startsWith(QLatin1Char(' ')), qPrintable(name));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
