/*
 * Drives a main window through its file commands on a test platform that keeps the settings,
 * records the messages and hands modal dialogs to a handler, then compares what is left: the two
 * pictures, the chosen file, the folder, the thumbnail window and the messages. Rows come from the
 * _data slots, and each row works in a new temporary folder of small one-coloured bitmaps. A
 * dialog's handler has to be set before the command that opens the dialog, and results are read
 * only once the window has settled. Command line decodes run through futures, some finished by
 * hand to fix the order of events; a decode counts as taken up when its watcher is no longer a
 * child of the window.
 */
#include "core/PictureLoader.h"
#include "core/SettingsKeys.h"
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/chooser/ChooserLists.h"
#include "windows/chooser/FolderChooser.h"
#include "windows/controls/ImageControl.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"
#include "windows/thumbs/ThumbnailWindow.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// The whole text open() expects, both for a damaged file and for one that was removed after it was
// listed.
QString notBmp()
{
    return QStringLiteral("BMPファイルではありません");
}

// One pixel is enough because the bitmaps here are each written in a single colour. A null picture
// gives an invalid colour, which equals QColor(), so a row can ask for "no picture" with the same
// comparison.
QColor colourOf(const QImage& picture)
{
    return picture.isNull() ? QColor() : QColor(picture.pixel(0, 0));
}

// How the user leaves the chooser; the file may be removed before 決定.
enum class Leave { Ok, Cancel, CloseBox, RemoveFileThenOk };

// What the user does in the chooser: pick a file (or not), then leave by a button or the close box.
void answerChooser(
    TestPlatform& platform, const QString& pick, Leave how, const std::function<void()>& beforeLeaving = {})
{
    // Captured by copy, since the handler runs after this function has returned, when the command
    // opens the dialog. A check that fails in here leaves only the handler, not the test that
    // triggered the command.
    platform.onModal = [=](QDialog& dialog) {
        auto* chooser = qobject_cast<FolderChooser*>(&dialog);
        QVERIFY(chooser);
        // The row search below needs a filled list, so the chooser has to be ready first.
        QVERIFY(waitUntilReady(*chooser));
        if (!pick.isEmpty()) {
            // Exactly one row must read as the name: none means the folder was not listed as
            // expected, two would make the choice ambiguous.
            const QList<int> found = child<FileListBox>(*chooser, "File1")->rowsReading(pick);
            QVERIFY2(found.size() == 1, qPrintable(pick));
            child<FileListBox>(*chooser, "File1")->setCurrentRow(found.first());
        }
        // Runs with the row already selected, so a file removed here is still the chooser's choice
        // when 決定 is pressed.
        if (beforeLeaving)
            beforeLeaving();
        // Command1 is 取消 and Command2 is 決定. RemoveFileThenOk presses the same button as Ok; the
        // removal itself is up to beforeLeaving.
        switch (how) {
        case Leave::Cancel:
            child<QPushButton>(*chooser, "Command1")->click();
            break;
        case Leave::Ok:
        case Leave::RemoveFileThenOk:
            child<QPushButton>(*chooser, "Command2")->click();
            break;
        case Leave::CloseBox:
            chooser->close();
            break;
        }
    };
}

// Keeps a file from being read while it lives: opened with no sharing on Windows, as another program
// holding it would; made unreadable elsewhere (which root can read anyway: held() then says false).
class HeldFile
{
public:
    // The file must exist already. A failure to take hold of it is not reported here, so callers
    // ask held() before relying on it.
    explicit HeldFile(const QString& path)
        : path_(path)
    {
#ifdef Q_OS_WIN
        // The 0 is the share mode: while the handle is open, other attempts to open the file are
        // refused, even from this process. The cast fits because wchar_t has 16 bits on Windows.
        handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, 0, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
#else
        // With all permission bits cleared, not even the owner can open the file.
        QFile::setPermissions(path, QFileDevice::Permissions());
#endif
    }
    // Lets go of the file so that later steps, such as removing the temporary folder, can reach it
    // again; Windows refuses to delete a file that is open without sharing.
    ~HeldFile()
    {
#ifdef Q_OS_WIN
        // CreateFileW reports failure with this value and not with null, so a null check would not
        // do.
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
#else
        // Gives back reading and writing for the owner only, whatever the permissions were before.
        QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    }
    // A copy would close the same handle a second time, or restore the permissions while the other
    // object still counts on them.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Finds out by trying to open the file, so it covers a failed constructor and a privileged
    // user alike. The probing QFile is a temporary and is closed again at once.
    bool held() const
    {
        return !QFile(path_).open(QIODevice::ReadOnly);
    }

private:
    QString path_;
#ifdef Q_OS_WIN
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

} // namespace

// Lets the enum be a column type for addColumn() and QFETCH. It stands at global scope because the
// macro specializes a Qt template, which cannot be done from inside the unnamed namespace.
Q_DECLARE_METATYPE(Leave)

// File, Open / Print / Exit and the main window's close.
class TestFileCommands : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds the slots by name: init() and cleanup() run around each row, and a slot ending
    // in _data supplies the rows of the test it is named after.
    void init();
    void cleanup();
    void open_data();
    void open();
    void deepPaths_data();
    void deepPaths();
    void preview_data();
    void preview();
    void exitWithThumbnails_data();
    void exitWithThumbnails();
    void print_data();
    void print();
    void commandLineFileOpensAsChosen_data();
    void commandLineFileOpensAsChosen();
    void commandLineDecodeGivesWayToTheUser_data();
    void commandLineDecodeGivesWayToTheUser();
    void commandLineFirstLook_data();
    void commandLineFirstLook();
    void commandLineFileWaitsForModalWindows_data();
    void commandLineFileWaitsForModalWindows();
    void heldFileIsNotBlamed_data();
    void heldFileIsNotBlamed();

private:
    // Replaced by each init(), which deletes the previous row's folder with its files. path() may
    // be used only after the first init().
    std::unique_ptr<QTemporaryDir> dir_;
    // In the native form, in which the program keeps paths.
    QString path(const QString& relative) const
    {
        return QDir::toNativeSeparators(dir_->path() + QLatin1Char('/') + relative);
    }
};

void TestFileCommands::init()
{
    // The new folder is made before the old one is removed, so two successive rows never work
    // under the same path and a path left over from the last row cannot match by chance.
    dir_ = std::make_unique<QTemporaryDir>();
    fixtures::writeBitmap(path("pics/red.bmp"), QSize(4, 3), Qt::red);
    fixtures::writeBitmap(path("pics/blue.bmp"), QSize(5, 2), Qt::blue);
    // Starts with the two signature bytes of a bitmap, so a look at those alone would accept it;
    // the rest is no valid header.
    fixtures::writeFile(path("pics/damaged.bmp"), "BM this is text, not a picture");
    fixtures::writeBitmap(path("other/green.bmp"), QSize(2, 2), Qt::green);
}

void TestFileCommands::cleanup()
{
    // A thumbnail window outlives a main window that was destroyed without being closed.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Goes over a list taken beforehand, since closing windows can change the set of top-level
    // widgets.
    for (QWidget* window : windows)
        window->close();
    // No event loop runs between rows, so deletions asked for with deleteLater() have to be
    // delivered by hand, or the closed windows would live on into the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Green in the shown column means that no new picture came up, because open() puts green there
// just before the chooser. An empty selectedAfter means that no file counts as chosen any more.
void TestFileCommands::open_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<Leave>("how");
    QTest::addColumn<QString>("selectedBefore"); // relative path, or empty
    QTest::addColumn<QString>("selectedAfter"); // relative path, or empty
    QTest::addColumn<QColor>("shown"); // the pictures afterwards
    QTest::addColumn<int>("messages");
    // Before each row the pictures are green and "Folder" names "other/".
    QTest::newRow("決定 after a click") << "red.bmp" << Leave::Ok << ""
                                        << "pics/red.bmp" << QColor(Qt::red) << 0;
    // 取消 does more than keep the pictures: the earlier choice, other/green.bmp, is forgotten,
    // while the folder stays.
    QTest::newRow("取消 keeps the pictures") << "red.bmp" << Leave::Cancel << "other/green.bmp"
                                             << "" << QColor(Qt::green) << 0;
    QTest::newRow("close box after a click") << "red.bmp" << Leave::CloseBox << "other/green.bmp"
                                             << "pics/red.bmp" << QColor(Qt::red) << 0;
    // Here the pictures go from blue, the earlier choice, to green, loaded in between, and back to
    // blue. Without the green step a window that did nothing would pass too.
    QTest::newRow("close box opens the earlier choice again") << "" << Leave::CloseBox << "pics/blue.bmp"
                                                              << "pics/blue.bmp" << QColor(Qt::blue) << 0;
    QTest::newRow("close box with nothing chosen yet") << "" << Leave::CloseBox << ""
                                                       << "" << QColor(Qt::green) << 0;
    // In this row and the next, loading fails but the file and its folder are still taken over as
    // chosen; only the pictures stay as they were, with one message.
    QTest::newRow("damaged file") << "damaged.bmp" << Leave::Ok << ""
                                  << "pics/damaged.bmp" << QColor(Qt::green) << 1;
    QTest::newRow("removed since listed") << "red.bmp" << Leave::RemoveFileThenOk << ""
                                          << "pics/red.bmp" << QColor(Qt::green) << 1;
}

// Sets up an earlier choice, a green picture and a stored folder, runs File, Open with the row's
// answer, and then checks the choice, both folder values, both pictures and the messages.
void TestFileCommands::open()
{
    QFETCH(QString, pick);
    QFETCH(Leave, how);
    QFETCH(QString, selectedBefore);
    QFETCH(QString, selectedAfter);
    QFETCH(QColor, shown);
    QFETCH(int, messages);

    TestPlatform platform;
    MainWindow window(platform);
    // The choice before this one: opened as the user opened it.
    if (!selectedBefore.isEmpty())
        window.openFile(path(selectedBefore));
    QVERIFY(settled(window));
    const QString folderBefore = window.currentFolder();
    // Shows a picture without making it the chosen file, so the choice from selectedBefore is
    // still in force when the chooser opens.
    QVERIFY(loadAndWait(window, path("other/green.bmp")));
    // Has to follow openFile() above, which stores the folder of the file it opens and would
    // overwrite this one. The chooser then starts where the rows' files are.
    platform.setStored(settings::Folder, path("pics/"));
    if (how == Leave::RemoveFileThenOk) {
        // Capturing by reference is fine here, as the callback runs during the trigger below,
        // while this function is still active.
        answerChooser(platform, pick, how, [&] { QVERIFY(QFile::remove(path("pics/red.bmp"))); });
    } else {
        answerChooser(platform, pick, how);
    }

    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));

    // One dialog and no more; this also shows that the chooser really came up, without which the
    // handler's checks would never have run.
    QCOMPARE(platform.modalShown, QStringList { "Form3" });
    QVERIFY(window.findChildren<FolderChooser*>().isEmpty()); // the chooser is gone again
    QCOMPARE(window.chosenFile(), selectedAfter.isEmpty() ? QString() : path(selectedAfter));
    // With no file chosen, neither folder value may move: the window keeps the one it had before,
    // and the setting keeps the one stored above.
    if (selectedAfter.isEmpty()) {
        QCOMPARE(window.currentFolder(), folderBefore);
        QCOMPARE(platform.stored(settings::Folder), path("pics/"));
    } else {
        // QFileInfo::path() uses forward slashes and drops the last separator, while the program
        // keeps folders in native form with one at the end: for pics/red.bmp the path ends in
        // "pics", the expected folder in "pics" plus a separator.
        const QString folder
            = QDir::toNativeSeparators(QFileInfo(path(selectedAfter)).path()) + QDir::separator();
        QCOMPARE(window.currentFolder(), folder);
        QCOMPARE(platform.stored(settings::Folder), folder);
    }
    QCOMPARE(colourOf(child<PictureBox>(window, "Picture1")->picture()), shown);
    QCOMPARE(colourOf(child<ImageControl>(window, "Image1")->picture()), shown);
    QCOMPARE(platform.messages.size(), messages);
    for (const TestPlatform::Message& message : std::as_const(platform.messages)) {
        QCOMPARE(message.text, notBmp());
        QCOMPARE(message.title, QStringLiteral("ピコミル"));
        QCOMPARE(message.icon, platform::MessageIcon::Critical);
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("ピコミル"));
}

// The rows stand on both sides of the edge: with 19 separators in the file's path the folder is
// kept, from 20 on it becomes "ERROR".
void TestFileCommands::deepPaths_data()
{
    QTest::addColumn<int>("separators");
    QTest::addColumn<bool>("error");
    QTest::newRow("19 separators") << 19 << false;
    QTest::newRow("20 separators") << 20 << true;
    QTest::newRow("21 separators") << 21 << true;
}

// Opens a bitmap whose full path has exactly the row's number of separators. Past the limit only
// the folder is lost: the file is still chosen, the picture still appears and no message is shown.
void TestFileCommands::deepPaths()
{
    QFETCH(int, separators);
    QFETCH(bool, error);
    // Native: the separators counted are the system's.
    const QChar separator = QDir::separator();
    const QString base = QDir::toNativeSeparators(dir_->path());
    // The 1 is the separator before the file name. With a base such as /tmp/abc, which has 2, the
    // 19 row gives 19 - 2 - 1 = 16 levels: 2 + 16 + 1 = 19.
    const int levels = separators - int(base.count(separator)) - 1;
    // A temporary folder that is itself very deep leaves no room for the row's count; the test
    // then stops here.
    QVERIFY(levels > 0);
    QString folder = base;
    for (int i = 0; i < levels; ++i)
        folder += separator + QStringLiteral("d%1").arg(i);
    const QString file
        = fixtures::writeBitmap(folder + separator + QStringLiteral("deep.bmp"), QSize(3, 3), Qt::red);
    // Confirms the arithmetic on the path really written, the same one chosenFile() is compared
    // with below.
    QCOMPARE(int(file.count(separator)), separators);

    TestPlatform platform;
    MainWindow window(platform);
    platform.setStored(settings::Folder, folder + separator);
    answerChooser(platform, QStringLiteral("deep.bmp"), Leave::Ok);
    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));

    const QString expected = error ? QStringLiteral("ERROR") : folder + separator;
    QCOMPARE(window.chosenFile(), file);
    QCOMPARE(window.currentFolder(), expected);
    QCOMPARE(platform.stored(settings::Folder), expected);
    QCOMPARE(colourOf(child<ImageControl>(window, "Image1")->picture()), QColor(Qt::red));
    QVERIFY(platform.messages.isEmpty());

    // The next opening, from "ERROR" too, still lets the user choose.
    answerChooser(platform, QString(), Leave::Cancel);
    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));
    // 取消 forgets the file chosen above, so an empty name also shows that this second chooser was
    // reached and answered.
    QVERIFY(window.chosenFile().isEmpty());
    QVERIFY(platform.messages.isEmpty());
}

void TestFileCommands::preview_data()
{
    QTest::addColumn<bool>("previewOn");
    QTest::addColumn<bool>("openBefore");
    QTest::newRow("flag set, thumbnails open") << true << true;
    QTest::newRow("flag set, thumbnails closed") << true << false;
    QTest::newRow("flag clear, thumbnails open") << false << true;
    QTest::newRow("flag clear, thumbnails closed") << false << false;
}

// With the flag set, an Open replaces the thumbnail window by one for the new folder. With it
// clear, an Open neither makes one nor touches one that is already there.
void TestFileCommands::preview()
{
    QFETCH(bool, previewOn);
    QFETCH(bool, openBefore);
    TestPlatform platform;
    platform.setStored(settings::Preview, previewOn ? "On" : "Off");
    platform.setStored(settings::Folder, path("other/"));
    MainWindow window(platform);
    // Becomes null when the window is deleted, so the checks below can ask whether the old one is
    // gone without touching a dead object.
    QPointer<ThumbnailWindow> before;
    if (openBefore) {
        // A thumbnail window from an earlier Open.
        if (!previewOn)
            child<QAction>(window, "mnuPreview")->trigger();
        // The flag must be on during this Open for a thumbnail window to appear. In the "flag
        // clear" row the menu item switches it on just before and off again just after, which
        // leaves the window open.
        answerChooser(platform, QStringLiteral("green.bmp"), Leave::Ok);
        child<QAction>(window, "mnuOpen")->trigger();
        QVERIFY(settled(window));
        if (!previewOn)
            child<QAction>(window, "mnuPreview")->trigger();
        before = window.thumbnailWindow();
        QVERIFY(before);
        QCOMPARE(window.findChildren<ThumbnailWindow*>().size(), 1);
    }

    platform.setStored(settings::Folder, path("pics/"));
    answerChooser(platform, QStringLiteral("red.bmp"), Leave::Ok);
    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));
    // The old window is deleted later, not when it closes; without this, before would still be set
    // in the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ThumbnailWindow* after = window.thumbnailWindow();
    if (previewOn) {
        QVERIFY(after);
        QVERIFY(!before); // the old one was closed, a new one opened for the new folder
        QCOMPARE(after->windowTitle(), path("pics/"));
        QCOMPARE(window.findChildren<ThumbnailWindow*>().size(), 1);
    } else if (openBefore) {
        // The same window, and its title still names the folder of the earlier Open, although the
        // file now comes from pics/.
        QCOMPARE(after, before.data());
        QCOMPARE(after->windowTitle(), path("other/"));
    } else {
        QVERIFY(!after);
        QVERIFY(window.findChildren<ThumbnailWindow*>().isEmpty());
    }
    QCOMPARE(colourOf(child<PictureBox>(window, "Picture1")->picture()), QColor(Qt::red));
}

void TestFileCommands::exitWithThumbnails_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("終了") << true;
    QTest::newRow("close box") << false;
}

// Leaving by the menu or by the close box must take the thumbnail window along; if it stayed
// visible, the program would not end.
void TestFileCommands::exitWithThumbnails()
{
    QFETCH(bool, byMenu);
    TestPlatform platform;
    platform.setStored(settings::Preview, "On");
    platform.setStored(settings::Folder, path("pics/"));
    MainWindow window(platform);
    window.show();
    answerChooser(platform, QStringLiteral("red.bmp"), Leave::Ok);
    child<QAction>(window, "mnuOpen")->trigger();
    QVERIFY(settled(window));
    QPointer<ThumbnailWindow> thumbs = window.thumbnailWindow();
    QVERIFY(thumbs && thumbs->isVisible());

    // Run as the program does, in its event loop: closing must end it with exit code 0.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    // Queued so that it runs once exec() below has started; a quit asked for before the loop runs
    // would be lost.
    QTimer::singleShot(0, &window, [&] {
        if (byMenu)
            child<QAction>(window, "mnuEnd")->trigger();
        else
            window.close();
    });
    // The fallback is the row's own: one left running would end a later row's loop. Under Wine with no
    // window manager each window takes two seconds to hide, so a row's closing lasts about four.
    QTimer fallback;
    fallback.setSingleShot(true);
    // 99 serves only to differ from 0: a loop that does not end by itself fails the comparison
    // instead of hanging the whole run.
    connect(&fallback, &QTimer::timeout, &fallback, [] { QCoreApplication::exit(99); });
    fallback.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    fallback.stop();
    // The loop has ended, so the thumbnail window's pending deletion needs this push before thumbs
    // can read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!window.isVisible());
    QVERIFY(!thumbs);
}

void TestFileCommands::print_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome"); // -1: printer not reached
    QTest::addColumn<QString>("message");
    QTest::newRow("No") << int(platform::MessageAnswer::No) << -1 << "";
    QTest::newRow("Yes, printed") << int(platform::MessageAnswer::Yes) << int(platform::PrintResult::Printed)
                                  << "";
    QTest::newRow("Yes, no printer") << int(platform::MessageAnswer::Yes)
                                     << int(platform::PrintResult::NoPrinter)
                                     << "印刷できません。プリンタが見つかりません。";
    QTest::newRow("Yes, job failed") << int(platform::MessageAnswer::Yes)
                                     << int(platform::PrintResult::Failed) << "印刷できませんでした。";
}

// The question must come first in every case. Only Yes reaches the printer, and only a print that
// did not succeed adds a second message.
void TestFileCommands::print()
{
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    TestPlatform platform;
    MainWindow window(platform);
    platform.answers = { platform::MessageAnswer(answer) };
    // For No the printer is set to fail, so a print made in spite of the answer would show twice:
    // in printCount and as an extra message.
    platform.printAnswer = outcome < 0 ? platform::PrintResult::Failed : platform::PrintResult(outcome);

    child<QAction>(window, "mnuPrint")->trigger();
    QVERIFY(settled(window));

    QVERIFY(!platform.messages.isEmpty());
    // Taken out of the list, so that what remains below is only the message about the outcome.
    const TestPlatform::Message question = platform.messages.takeFirst();
    QCOMPARE(question.text, QStringLiteral("印刷しますか？"));
    QCOMPARE(question.title, QStringLiteral("ピコミル"));
    QCOMPARE(question.icon, platform::MessageIcon::Question);
    QCOMPARE(question.buttons, platform::MessageButtons::YesNo);
    QCOMPARE(platform.printCount, outcome < 0 ? 0 : 1);
    QCOMPARE(platform.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(platform.messages.first().text, message);
        QCOMPARE(platform.messages.first().title, QStringLiteral("ピコミル"));
    }
    // Whatever the answer and the outcome, the window must be usable again afterwards.
    QVERIFY(window.isEnabled());
}

// Each kind of file is opened without an earlier decode, with a decode of itself and with a decode
// of another file, and the expected columns are the same each time. Files the chooser could not
// offer come only with their own decode, except the one with the wrong name.
void TestFileCommands::commandLineFileOpensAsChosen_data()
{
    QTest::addColumn<QString>("file"); // relative path
    QTest::addColumn<bool>("previewOn");
    QTest::addColumn<QColor>("shown"); // invalid: not a bitmap, one message
    QTest::addColumn<bool>("opened"); // remembered as the chosen file and its folder
    QTest::addColumn<QString>("decodedBefore"); // the file decoded before the window opens it, if any
    // The program decodes the command line's bitmap while its window comes up; opening it then must
    // come to the same as opening it afresh, and a decode of some other file counts for nothing.
    for (const char* decoded : { "", "same", "pics/green.bmp" }) {
        // Gives the passes distinct row names: "bitmap", then "bitmap, decoded before: same", then
        // "bitmap, decoded before: pics/green.bmp".
        const auto row = [decoded](const char* name) -> QTestData& {
            return QTest::addRow("%s%s%s", name, *decoded ? ", decoded before: " : "", decoded);
        };
        // Turns "same" into the row's own file. For pics/red.bmp the three passes give an empty
        // string, pics/red.bmp and pics/green.bmp.
        const auto before = [decoded](const char* file) {
            return QString::fromLatin1(QByteArray(decoded) == "same" ? file : decoded);
        };
        row("bitmap") << "pics/red.bmp" << false << QColor(Qt::red) << true << before("pics/red.bmp");
        row("bitmap, preview on") << "pics/blue.bmp" << true << QColor(Qt::blue) << true
                                  << before("pics/blue.bmp");
        // The file fails to load but still counts as opened: one message and no picture, yet its
        // folder is remembered and the thumbnails appear.
        row("damaged bitmap") << "pics/damaged.bmp" << true << QColor() << true << before("pics/damaged.bmp");
#ifndef Q_OS_WIN
        // Windows has no FIFOs among its files.
        row("FIFO") << "pics/pipe.bmp" << false << QColor() << true << before("pics/pipe.bmp");
#endif
        // The chooser could never have chosen these: the message, and nothing remembered.
        if (QByteArray(decoded) == "same") {
            row("missing file") << "pics/gone.bmp" << true << QColor() << false << before("pics/gone.bmp");
            row("folder named like a bitmap")
                << "pics/album.bmp" << true << QColor() << false << before("pics/album.bmp");
#ifndef Q_OS_WIN
            row("file that may not be read")
                << "pics/locked.bmp" << true << QColor() << false << before("pics/locked.bmp");
#endif
        }
        // The test writes a real bitmap under this name, so it is the name alone that rules the
        // file out.
        row("not named as a bitmap") << "pics/notes.txt" << true << QColor() << false
                                     << before("pics/notes.txt");
    }
}

// Opens the row's file directly or through a decode and checks that both leave the same state; for
// a file that was shown, it then clicks the picture to see that the window knows where it came
// from.
void TestFileCommands::commandLineFileOpensAsChosen()
{
    QFETCH(QString, file);
    QFETCH(bool, previewOn);
    QFETCH(QColor, shown);
    QFETCH(bool, opened);
    QFETCH(QString, decodedBefore);
    // The special files are made for every row, wanted or not, so pics/ looks the same in all of
    // them.
    fixtures::makeFifo(path("pics/pipe.bmp"));
    fixtures::writeBitmap(path("pics/notes.txt"), QSize(2, 2), Qt::red);
    QDir().mkpath(path("pics/album.bmp"));
    fixtures::writeBitmap(path("pics/locked.bmp"), QSize(2, 2), Qt::red);
    QFile::setPermissions(path("pics/locked.bmp"), QFileDevice::Permissions());
    // Clearing the permissions does not stop root, and the row's expectation would then be wrong,
    // so it is skipped.
    if (file.endsWith(QLatin1String("locked.bmp")) && QFile(path(file)).open(QIODevice::ReadOnly))
        QSKIP("every file is readable here (root)");
    fixtures::writeBitmap(path("pics/green.bmp"), QSize(3, 3), Qt::green);
    TestPlatform platform;
    // Needed for the click at the end: with this target a click on Picture1 opens the scroll view.
    platform.setStored(settings::Target, settings::TargetPicture);
    platform.setStored(settings::Preview, previewOn ? settings::PreviewOn : settings::PreviewOff);
    platform.setStored(settings::Folder, path("other/"));
    MainWindow window(platform);
    if (decodedBefore.isEmpty()) {
        window.openFile(path(file));
        QVERIFY(settled(window));
    } else {
        window.openFileWhenDecoded(path(file), pictures::loadPictureInBackground({ path(decodedBefore) }));
        // The decode runs in the background; when no watcher is left, its result has been taken up
        // or set aside.
        QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().isEmpty());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(colourOf(child<PictureBox>(window, "Picture1")->picture()), shown);
    QCOMPARE(colourOf(child<ImageControl>(window, "Image1")->picture()), shown);
    QCOMPARE(platform.messages.size(), shown.isValid() ? 0 : 1);
    QCOMPARE(window.chosenFile(), opened ? path(file) : QString());
    // The window's own folder starts out empty and stays so when nothing was opened, whereas the
    // stored one keeps the other/ set above.
    QCOMPARE(window.currentFolder(), opened ? path("pics/") : QString());
    QCOMPARE(platform.stored(settings::Folder), opened ? path("pics/") : path("other/"));
    QCOMPARE(window.thumbnailWindow() != nullptr, opened && previewOn);
    if (!shown.isValid())
        return;
    // A click on the picture opens the scroll view on the file.
    QString viewed;
    // If no dialog opens, viewed stays empty and the comparison below fails.
    platform.onModal = [&](QDialog& dialog) { viewed = dialog.windowTitle(); };
    QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));
    QCOMPARE(viewed, path(file));
}

void TestFileCommands::commandLineDecodeGivesWayToTheUser_data()
{
    QTest::addColumn<bool>("userActs"); // a picture shown by the user before the decode is done
    QTest::newRow("nothing meanwhile") << false;
    QTest::newRow("the user shows another first") << true;
}

// The promise is finished by hand, so the user's picture surely comes before the end of the
// decode, whatever the machine's speed.
void TestFileCommands::commandLineDecodeGivesWayToTheUser()
{
    QFETCH(bool, userActs);
    TestPlatform platform;
    MainWindow window(platform);
    QPromise<pictures::PictureLoad> decoding;
    decoding.start();
    window.openFileWhenDecoded(path("pics/red.bmp"), decoding.future());
    // Shown through the loader and not by an Open, so it makes no file the chosen one. That is why
    // chosenFile() is expected empty in this row.
    if (userActs)
        QVERIFY(loadAndWait(window, path("pics/blue.bmp")));
    // The result has to go in before finish(), since a finished promise takes no more results.
    decoding.addResult(pictures::loadPicture({ path("pics/red.bmp") }));
    decoding.finish();
    // Until the decode has been taken up and its watcher is gone.
    QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().isEmpty());
    const QColor expected = userActs ? QColor(Qt::blue) : QColor(Qt::red);
    QCOMPARE(colourOf(child<ImageControl>(window, "Image1")->picture()), expected);
    QCOMPARE(colourOf(child<PictureBox>(window, "Picture1")->picture()), expected);
    QCOMPARE(window.chosenFile(), userActs ? QString() : path("pics/red.bmp"));
    QVERIFY(platform.messages.isEmpty());
}

// An empty drop means the user does nothing. "before" has no row with a failing whole, as the
// command has already given way by then.
void TestFileCommands::commandLineFirstLook_data()
{
    QTest::addColumn<QString>("drop"); // when the user drops another picture: never, before or after the look
    QTest::addColumn<bool>("wholeFails");
    QTest::newRow("the whole picture follows") << "" << false;
    QTest::newRow("the whole picture fails") << "" << true;
    QTest::newRow("a drop before the first look") << "before" << false;
    QTest::newRow("a drop after the first look") << "after" << false;
    QTest::newRow("a drop after the first look, the whole fails") << "after" << true;
}

// A command line decode in two steps: its first look opens the file, shown stretched, and the command
// holds what the user does next until the whole picture is in; a user who acted first keeps their own.
void TestFileCommands::commandLineFirstLook()
{
    QFETCH(QString, drop);
    QFETCH(bool, wholeFails);
    TestPlatform platform;
    platform.setStored(settings::Folder, path("other/"));
    MainWindow window(platform);
    // Two promises, so the test can look at the window between the first look and the whole
    // picture.
    QPromise<pictures::PictureLoad> firstLook, whole;
    firstLook.start();
    whole.start();
    window.openFileWhenDecoded(path("pics/red.bmp"),
        pictures::StagedLoad { firstLook.future(), whole.future(),
            { pictures::FirstLook::Kind::Reduced, ImageControl::pictureBound() }, {} });
    auto* stretched = child<ImageControl>(window, "Image1");
    auto* box = child<PictureBox>(window, "Picture1");
    if (drop == QLatin1String("before"))
        QVERIFY(loadAndWait(window, path("pics/blue.bmp")));

    firstLook.addResult(
        pictures::PictureLoad { fixtures::picture(QSize(4, 3), Qt::red), {}, path("pics/red.bmp"), {} });
    firstLook.finish();
    // One watcher left means the first look has been dealt with and only the whole picture is
    // awaited.
    QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().size() == 1);
    if (drop == QLatin1String("before")) {
        QCOMPARE(colourOf(stretched->picture()), QColor(Qt::blue));
        // The first look arrived after the user's picture: it changes nothing, and the window is
        // free at once.
        QVERIFY(!window.busy());
    } else {
        // On screen, the file opened, and the command waits for the whole picture.
        QCOMPARE(colourOf(stretched->picture()), QColor(Qt::red));
        // The first look goes only to the stretched picture; Picture1 stays empty until the whole
        // one is in.
        QVERIFY(box->picture().isNull());
        QCOMPARE(window.chosenFile(), path("pics/red.bmp"));
        QCOMPARE(platform.stored(settings::Folder), path("pics/"));
        QVERIFY(window.busy());
    }
    if (drop == QLatin1String("after")) {
        dropFiles(*stretched, { path("pics/blue.bmp") });
        // Gives the drop time to take effect; the picture still being red afterwards shows that it
        // is held back while the command runs.
        QTest::qWait(20);
        QCOMPARE(colourOf(stretched->picture()), QColor(Qt::red));
    }

    // A failed load is a null picture with a reason.
    pictures::PictureLoad failed { {}, QStringLiteral("file truncated while it was read"),
        path("pics/red.bmp"), {} };
    whole.addResult(wholeFails ? failed : pictures::loadPicture({ path("pics/red.bmp") }));
    whole.finish();
    QVERIFY(settled(window));
    QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().isEmpty());
    const bool opened = drop != QLatin1String("before");
    // Without a drop a failed whole takes the first look off again, leaving no picture. With a
    // drop the end is blue either way: "before" kept it all along, "after" gets its turn once the
    // command is over.
    const QColor expected = drop.isEmpty() ? (wholeFails ? QColor() : QColor(Qt::red)) : QColor(Qt::blue);
    QCOMPARE(colourOf(stretched->picture()), expected);
    QCOMPARE(colourOf(box->picture()), expected);
    QCOMPARE(platform.messages.size(), opened && wholeFails ? 1 : 0);
    // After a late drop the pictures are blue but the chosen file is still red.bmp, since a drop
    // does not change the choice.
    QCOMPARE(window.chosenFile(), opened ? path("pics/red.bmp") : QString());
}

// Windows that choose no file only delay the command line's file. The chooser replaces it, even
// when left by 取消, because the user has then dealt with File, Open.
void TestFileCommands::commandLineFileWaitsForModalWindows_data()
{
    QTest::addColumn<QString>("modal"); // the window open when the decode is done, and how it is left
    QTest::addColumn<bool>("commandLineOpens"); // the command line's file, once it has closed
    QTest::newRow("chooser, 決定 on another file") << "chooser ok" << false;
    QTest::newRow("chooser, 取消") << "chooser cancel" << false;
    QTest::newRow("About box") << "about" << true;
    QTest::newRow("scroll view") << "scroll view" << true;
}

// Lets the decode finish while a modal window is open and compares the state seen behind that
// window with the state after it has closed.
void TestFileCommands::commandLineFileWaitsForModalWindows()
{
    QFETCH(QString, modal);
    QFETCH(bool, commandLineOpens);
    TestPlatform platform;
    platform.setStored(settings::Preview, settings::PreviewOn);
    // The scroll view row gets its window by a click on Picture1, which needs this target; the
    // other rows use the menu.
    platform.setStored(settings::Target,
        modal == QLatin1String("scroll view") ? settings::TargetPicture : settings::TargetImage);
    platform.setStored(settings::Folder, path("other/"));
    MainWindow window(platform);
    QPromise<pictures::PictureLoad> decoding;
    decoding.start();
    window.openFileWhenDecoded(path("pics/red.bmp"), decoding.future());

    struct State
    {
        QString chosen;
        QString folder;
        // No real count is -1, so if the handler never ran, the check for 0 during the dialog
        // fails.
        int thumbnailWindows = -1;
        QColor shown;
    };
    // Delivers pending deletions first, so that a thumbnail window already closed is not counted.
    const auto now = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return State { window.chosenFile(), platform.stored(settings::Folder),
            int(window.findChildren<ThumbnailWindow*>().size()),
            colourOf(child<PictureBox>(window, "Picture1")->picture()) };
    };
    State during;
    platform.onModal = [&](QDialog& dialog) {
        // The decode is done while the window is open, and has been taken up.
        decoding.addResult(pictures::loadPicture({ path("pics/red.bmp") }));
        decoding.finish();
        QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().isEmpty());
        // The watcher is gone, but something it queued might still run; the extra time lets a
        // wrong opening show up before the state is noted.
        QTest::qWait(50);
        during = now();
        // The About box and the scroll view need no answer here; for them the handler just
        // returns.
        if (modal == QLatin1String("chooser ok"))
            chooseInChooser(dialog, path("other/green.bmp"));
        else if (modal == QLatin1String("chooser cancel"))
            chooseInChooser(dialog, QString());
    };
    if (modal.startsWith(QLatin1String("chooser")))
        child<QAction>(window, "mnuOpen")->trigger();
    else if (modal == QLatin1String("about"))
        child<QAction>(window, "mnuVersion")->trigger();
    else
        QTest::mouseClick(child<PictureBox>(window, "Picture1"), Qt::LeftButton);
    QVERIFY(settled(window));

    // Nothing changed behind the modal window.
    QCOMPARE(during.chosen, QString());
    QCOMPARE(during.folder, path("other/"));
    QCOMPARE(during.thumbnailWindows, 0);
    QCOMPARE(during.shown, QColor());
    const State after = now();
    if (commandLineOpens) {
        QCOMPARE(after.chosen, path("pics/red.bmp"));
        QCOMPARE(after.folder, path("pics/"));
        QCOMPARE(after.shown, QColor(Qt::red));
    } else if (modal == QLatin1String("chooser ok")) {
        // 決定 opens the chosen file, once; the command line's is never opened.
        QCOMPARE(after.chosen, path("other/green.bmp"));
        QCOMPARE(after.folder, path("other/"));
        QCOMPARE(after.shown, QColor(Qt::green));
    } else {
        QCOMPARE(after.chosen, QString());
        QCOMPARE(after.folder, path("other/"));
        QCOMPARE(after.shown, QColor());
    }
    // The preview is on, so one opened file means one thumbnail window, and none means that no
    // file was opened.
    QCOMPARE(after.thumbnailWindows, after.chosen.isEmpty() ? 0 : 1);
    QCOMPARE(platform.modalShown.size(), 1);
    QVERIFY(platform.messages.isEmpty());
}

// The two ways differ in what they remember: File, Open stores the folder even though reading
// fails, the command line leaves the stored one alone.
void TestFileCommands::heldFileIsNotBlamed_data()
{
    QTest::addColumn<bool>("commandLine"); // the command line's file, decoded first; else File, Open
    QTest::addColumn<bool>("remembered"); // its folder stored as the chosen file's
    QTest::newRow("File, Open") << false << true;
    QTest::newRow("command line") << true << false;
}

// A bitmap that another program holds without sharing it gets a message that says it cannot be read,
// naming it, not that it is no bitmap, and nothing is shown.
void TestFileCommands::heldFileIsNotBlamed()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, remembered);
    const QString file = path("pics/held.bmp");
    // Written before HeldFile takes it, as the file could not be written afterwards.
    fixtures::writeBitmap(file, QSize(2, 2), Qt::red);
    TestPlatform platform;
    platform.setStored(settings::Folder, path("other/"));
    MainWindow window(platform);
    // Declared after the window, so it is destroyed first and the file is free again by the time
    // the window goes.
    const HeldFile held(file);
    if (!held.held())
        QSKIP("every file is readable here (root)");

    if (commandLine) {
        window.openFileWhenDecoded(file, pictures::loadPictureInBackground({ file }));
        QTRY_VERIFY(window.findChildren<QFutureWatcherBase*>().isEmpty());
    } else {
        window.openFile(file);
        QVERIFY(settled(window));
    }
    QCOMPARE(platform.messages.size(), 1);
    // Only the start and the end are fixed, the end being the full native path; the text between
    // them may vary.
    QVERIFY2(platform.messages.first().text.startsWith(QStringLiteral("ファイルを読み込めません。")),
        qPrintable(platform.messages.first().text));
    QVERIFY(platform.messages.first().text.endsWith(file));
    QCOMPARE(platform.messages.first().title, QStringLiteral("ピコミル"));
    QCOMPARE(platform.messages.first().icon, platform::MessageIcon::Critical);
    QVERIFY(child<PictureBox>(window, "Picture1")->picture().isNull());
    QVERIFY(child<ImageControl>(window, "Image1")->picture().isNull());
    QCOMPARE(platform.stored(settings::Folder), remembered ? path("pics/") : path("other/"));
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
