/*
 * Checks the about dialog through an adapter of fakes: its texts, its places in twips, its keys
 * and its search for the system information program. A test fills AboutPlatform first, then builds
 * the dialog on it and presses a button or key, and last compares what the adapter recorded with
 * what was expected. The search tests are a table: each row gives two registry values, the files
 * that exist and the programs that start, and the outcome is the start attempts, the keys opened
 * and whether a message came. The modal tests run the real exec() and act from a timer inside its
 * loop.
 */
#include "core/Version.h"
#include "platform/Paths.h"
#include "platform/Window.h"
#include "platform/registry/Registry.h"
#include "support/FakeRegistry.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/about/AboutDialog.h"
#include "windows/about/SeparatorLine.h"
#include "windows/controls/PictureBox.h"
#include "windows/main/MainWindow.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace registry = platform::registry;

namespace {

// Its PATH value holds the full path of the program itself. The tests expect this key to be opened
// first, and secondKey() after it only when this one gives no usable value.
QString firstKey()
{
    return QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)");
}
// Its MSINFO value holds a folder, not a program, so the file name from tool() has to be added
// before anything can start.
QString secondKey()
{
    return QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools Location)");
}
// Compared character for character, so the half-width kana must stay half-width here and in the
// dialog alike.
QString unavailable()
{
    return QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません");
}

// The adapter with the fake registry, a program start that records what it is asked to start,
// and a file system of listed files.
class AboutPlatform : public TestPlatform
{
public:
    // Tests fill this before they press the button; afterwards it also tells which keys were
    // opened, with which rights, and which handles are still open.
    FakeRegistry fake;
    // Matched as exact strings, so a path with a doubled separator is a different program.
    QStringList programs; // paths that start
    QStringList attempts; // paths asked to start, in order
    // Kept apart from programs so that a row can have a file that exists and yet fails to start,
    // or the reverse.
    QStringList files;
    // The titles as the dialog passed them. TestPlatform's own messages hold the title as finally
    // shown, so the two together tell who supplied it.
    QStringList rawTitles;
    // Left empty, the version comes from Platform's own implementation, which the first row of
    // textsAfterLoad relies on.
    std::optional<platform::ApplicationVersion> version;

    registry::Registry& registry() override { return fake; }
    bool startProgram(const QString& path) override
    {
        // Recorded before the answer is known, so that failed starts are seen too.
        attempts << path;
        return programs.contains(path);
    }
    bool fileExists(const QString& path) override { return files.contains(path); }
    platform::ApplicationVersion applicationVersion() const override
    {
        return version ? *version : Platform::applicationVersion();
    }
    platform::MessageAnswer messageBox(const QString& text, const QString& title, platform::MessageIcon icon,
        platform::MessageButtons buttons, QWidget* parent) override
    {
        rawTitles << title;
        return TestPlatform::messageBox(text, title, icon, buttons, parent);
    }
};

// Adds a separator in every case, even after a folder that already ends in one. Where the
// separator is '/', "/opt/msinfo/" gives "/opt/msinfo//MSINFO32.EXE", and the row on joining
// expects exactly that doubled form.
QString tool(const QString& folder)
{
    return folder + platform::nativeSeparator() + QStringLiteral("MSINFO32.EXE");
}

// Runs dialog.exec() and presses key in it once it is up; returns whether exec() returned.
bool execPressing(QDialog& dialog, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    std::function<void()> then = {})
{
    // Captured by reference, like key and then, which works because exec() below keeps this
    // function's frame alive while the timers fire.
    bool returned = false;
    // Queued before exec(), since exec() does not return until the dialog is done; the lambda
    // therefore runs inside the dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
        // A failing check in here leaves only the lambda, not the test. The dialog would then stay
        // up, and the guard below is what ends it.
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        // Access keys work in the active window only.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key(key), modifiers);
        if (then)
            then();
    });
    QTimer guard;
    guard.setSingleShot(true);
    // QDialog::Accepted is 1, so the guard ends the dialog with 41, a result that neither
    // accepting nor rejecting gives. That is how a timeout is told from a key that worked.
    QObject::connect(&guard, &QTimer::timeout, &dialog, [&] { dialog.done(QDialog::Accepted + 40); });
    // The five seconds cover the whole run, including the wait for the window and whatever then
    // does.
    guard.start(5000);
    const int result = dialog.exec();
    returned = result != QDialog::Accepted + 40;
    return returned;
}

} // namespace

// Each test makes its own platform and declares it before the dialog or window, so the adapter
// outlives what uses it and no recorded call carries over to the next test.
class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void textsAfterLoad_data();
    void textsAfterLoad();
    void layout_data();
    void layout();
    void frameAndIcon();
    void focusOrder();
    void keysClose_data();
    void keysClose();
    void accessKeyPressesSysInfo();
    void opensFromHelpMenu();

    void startSysInfo_data();
    void startSysInfo();
    void pressingTwiceStartsTwice();
};

void TestAboutDialog::textsAfterLoad_data()
{
    QTest::addColumn<bool>("override");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("version");
    // The zeros are placeholders: with override false the three numbers are not used.
    QTest::newRow("the build's version")
        << false << 0 << 0 << 0 << QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + QLatin1String(ProgramVersionText);
    QTest::newRow("1.0.0") << true << 1 << 0 << 0 << "ﾊﾞｰｼﾞｮﾝ 1.0.0";
    QTest::newRow("2.15.304") << true << 2 << 15 << 304 << "ﾊﾞｰｼﾞｮﾝ 2.15.304";
    QTest::newRow("no leading zeros") << true << 10 << 0 << 7 << "ﾊﾞｰｼﾞｮﾝ 10.0.7";
    // 65535 is the largest value a quint16 holds. The test casts the int columns to that type, so
    // 65536 would silently become 0.
    QTest::newRow("16-bit limit") << true << 65535 << 65535 << 65535 << "ﾊﾞｰｼﾞｮﾝ 65535.65535.65535";
}

void TestAboutDialog::textsAfterLoad()
{
    QFETCH(bool, override);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, version);

    AboutPlatform platform;
    // Has to come before the dialog is built, because the label is read right after construction
    // without showing the window.
    if (override)
        platform.version = platform::ApplicationVersion { quint16(major), quint16(minor), quint16(revision) };
    AboutDialog about(platform);
    QSignalSpy finished(&about, &QDialog::finished);
    QCOMPARE(about.windowTitle(), QStringLiteral("ピコミルのﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(child<QLabel>(about, "lblTitle")->text(), QStringLiteral("ピコミル"));
    QCOMPARE(child<QLabel>(about, "lblVersion")->text(), version);
    QCOMPARE(child<QLabel>(about, "lblDescription")->text(), QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝの説明"));
    QCOMPARE(child<QLabel>(about, "lblDisclaimer")->text(), QStringLiteral("警告: ..."));
    QCOMPARE(child<QPushButton>(about, "cmdOK")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QPushButton>(about, "cmdSysInfo")->text(), QStringLiteral("ｼｽﾃﾑ情報(&S)..."));
    QCOMPARE(finished.count(), 0); // loading does not end it
}

// Places are in twips, 15 to a pixel here: the line called 1 pixel is 15 high and the one called 2
// pixels is 30.
void TestAboutDialog::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("twips");
    QTest::newRow("picIcon") << "picIcon" << QRectF(240, 240, 540, 540);
    QTest::newRow("lblTitle") << "lblTitle" << QRectF(1050, 240, 3885, 480);
    QTest::newRow("lblVersion") << "lblVersion" << QRectF(1050, 780, 3885, 225);
    QTest::newRow("lblDescription") << "lblDescription" << QRectF(1050, 1125, 3885, 1170);
    // The two lines make one engraved rule. Grey covers 2445 to 2460 and white begins at 2460,
    // directly below; both end at 5654 (90 + 5564 and 105 + 5549), while white starts one pixel
    // further right.
    QTest::newRow("grey line, 1 pixel") << "Line1_1" << QRectF(90, 2445, 5564, 15);
    QTest::newRow("white line, 2 pixels") << "Line1_0" << QRectF(105, 2460, 5549, 30);
    QTest::newRow("lblDisclaimer") << "lblDisclaimer" << QRectF(255, 2625, 3870, 825);
    // 1310 twips are 87.33 pixels, so the comparison holds only if platform::geometry() gives the
    // design figure and not one worked back from whole pixels.
    QTest::newRow("cmdOK") << "cmdOK" << QRectF(4260, 2625, 1310, 345);
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRectF(4260, 3075, 1310, 345);
}

void TestAboutDialog::layout()
{
    QFETCH(QString, name);
    QFETCH(QRectF, twips);
    AboutPlatform platform;
    AboutDialog about(platform);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* control = about.findChild<QWidget*>(name);
    // Stops a row whose name matches no control before the pointer is used below.
    QVERIFY(control);
    QCOMPARE(platform::geometry(*control), twips);
    // The inside of the window, without its frame: 5730 by 3555 twips are 382 by 237 pixels.
    QCOMPARE(platform::innerSize(about), QSizeF(5730, 3555));
}

void TestAboutDialog::frameAndIcon()
{
    AboutPlatform platform;
    AboutDialog about(platform);
    const Qt::WindowFlags flags = about.windowFlags();
    // Qt::Dialog is made of several bits, one of them shared with Qt::Window, so the type is
    // compared as a whole under the mask instead of testing a bit.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags
        & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    // Equal limits are what makes the window one of fixed size.
    QCOMPARE(about.minimumSize(), about.maximumSize());

    QCOMPARE(child<SeparatorLine>(about, "Line1_1")->color(), QColor(128, 128, 128));
    QCOMPARE(child<SeparatorLine>(about, "Line1_0")->color(), QColor(Qt::white));
    QCOMPARE(child<QLabel>(about, "lblTitle")->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The icon is ours, from the resources, and also the program's icon at every size.
    const auto* icon = child<PictureBox>(about, "picIcon");
    QVERIFY(icon->autoSize());
    QCOMPARE(icon->picture().size(), QSize(32, 32));
    // arg() replaces both places of %1, so 16 reads ":/icons/hicolor/16x16/apps/pikomiru.png". An
    // icon absent from the resources loads as a null image of size 0 by 0 and fails the size
    // check.
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        const QImage image(QStringLiteral(":/icons/hicolor/%1x%1/apps/pikomiru.png").arg(size));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestAboutDialog::focusOrder()
{
    AboutPlatform platform;
    AboutDialog about(platform);
    about.show();
    // Without an active window the application has no focus widget, and the key clicks below would
    // have no target.
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>(about, "cmdOK"));
    QStringList order;
    // Three steps lead back to cmdOK, where the focus began, which shows that the dialog has no
    // further tab stop. The icon is one of the three.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({ "picIcon", "cmdSysInfo", "cmdOK" }));
}

// Return and the keypad's Enter are different key codes in Qt, so a dialog that handles one may
// miss the other.
void TestAboutDialog::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestAboutDialog::keysClose()
{
    QFETCH(int, key);
    AboutPlatform platform;
    AboutDialog about(platform);
    QSignalSpy ok(child<QPushButton>(about, "cmdOK"), &QPushButton::clicked);
    QSignalSpy finished(&about, &QDialog::finished);
    QVERIFY(execPressing(about, key));
    // Both keys press OK, which ends the dialog.
    QCOMPARE(ok.count(), 1);
    QCOMPARE(finished.count(), 1);
    // OK ends the dialog as Rejected, not Accepted, so a caller cannot read from the result that
    // OK was pressed.
    QCOMPARE(about.result(), int(QDialog::Rejected));
    QVERIFY(platform.messages.isEmpty());
}

void TestAboutDialog::accessKeyPressesSysInfo()
{
    AboutPlatform platform;
    AboutDialog about(platform);
    // Set within the callback and checked after it, because a failed check there would leave only
    // the callback. It stays false if the message never comes.
    bool openAfterMessage = false;
    // The fake registry is empty, so pressing the button must end in the message, and that message
    // is the proof that Alt+S reached it. The Esc at the end lets exec() return before the guard
    // fires.
    QVERIFY(execPressing(about, Qt::Key_S, Qt::AltModifier, [&] {
        // A button pressed by its access key clicks a moment later, as it shows itself pressed.
        QTRY_COMPARE(platform.messages.size(), 1);
        openAfterMessage = about.isVisible() && platform.messages.size() == 1;
        QTest::keyClick(&about, Qt::Key_Escape);
    }));
    QVERIFY(openAfterMessage);
    QCOMPARE(platform.messages.size(), 1);
}

void TestAboutDialog::opensFromHelpMenu()
{
    AboutPlatform platform;
    MainWindow window(platform);
    QString caption;
    // Called while the dialog is up; the caption is copied out then, as the dialog no longer
    // exists after trigger().
    platform.onModal = [&](QDialog& dialog) { caption = dialog.windowTitle(); };
    window.findChild<QAction*>("mnuVersion")->trigger();
    QCOMPARE(platform.modalShown, QStringList({ "frmAbout" }));
    QCOMPARE(caption, QStringLiteral("ピコミルのﾊﾞｰｼﾞｮﾝ情報"));
    QVERIFY(window.findChildren<AboutDialog*>().isEmpty()); // gone once closed
}

// A row lists what the registry and the file system hold, then what must follow: the start
// attempts in order, the keys opened in order, and whether the user gets the message.
void TestAboutDialog::startSysInfo_data()
{
    QTest::addColumn<RegistryEntry>("first");
    QTest::addColumn<RegistryEntry>("second");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<QStringList>("keysOpened");
    QTest::addColumn<bool>("message");

    const QString program = QStringLiteral("/opt/system tools/msinfo32");
    const QString folder = QStringLiteral("/opt/msinfo");
    const QStringList both = { firstKey(), secondKey() };
    const QStringList firstOnly = { firstKey() };
    // A default entry stands for a value that is not there.
    const RegistryEntry none;

    QTest::newRow("first names a program: it starts, the second is not read")
        << stringEntry(program.toUtf8()) << stringEntry(folder.toUtf8()) << QStringList { tool(folder) }
        << QStringList { program, tool(folder) } << QStringList { program } << firstOnly << false;
    // A value that was found settles the search even when its program cannot start. The path is
    // tried without asking whether the file exists, since it is not among files.
    QTest::newRow("first names a missing file: no fallback")
        << stringEntry("/nowhere/msinfo32") << stringEntry(folder.toUtf8()) << QStringList { tool(folder) }
        << QStringList { tool(folder) } << QStringList { "/nowhere/msinfo32" } << firstOnly << true;
    QTest::newRow("first missing, second folder holds the tool")
        << none << stringEntry(folder.toUtf8()) << QStringList { tool(folder) }
        << QStringList { tool(folder) } << QStringList { tool(folder) } << both << false;
    QTest::newRow("second folder ending in a separator is joined as it is")
        << none << stringEntry((folder + platform::nativeSeparator()).toUtf8())
        << QStringList { tool(folder + platform::nativeSeparator()) }
        << QStringList { tool(folder + platform::nativeSeparator()) }
        << QStringList { tool(folder + platform::nativeSeparator()) } << both << false;
    // The tool would start, but it is not among files; no attempt is expected, so the existence
    // test comes before the start.
    QTest::newRow("second folder without the tool")
        << none << stringEntry(folder.toUtf8()) << QStringList {} << QStringList { tool(folder) }
        << QStringList {} << both << true;
    QTest::newRow("both missing") << none << none << QStringList {} << QStringList {} << QStringList {}
                                  << both << true;
    QTest::newRow("the tool exists but does not start")
        << none << stringEntry(folder.toUtf8()) << QStringList { tool(folder) } << QStringList {}
        << QStringList { tool(folder) } << both << true;
    // The 27 bytes are the 25 characters, the NUL written out and the literal's own closing NUL.
    // The value counts as found but yields no text, so the empty path is tried and the second key
    // stays unopened.
    QTest::newRow("first of another type: found and empty, start fails")
        << RegistryEntry { int(registry::TypeExpandString), QByteArray("%SystemRoot%\\msinfo32.exe\0", 27) }
        << stringEntry(folder.toUtf8()) << QStringList { tool(folder) } << QStringList { tool(folder) }
        << QStringList { "" } << firstOnly << true;
    QTest::newRow("first a number: its digits are the path")
        << RegistryEntry { int(registry::TypeDword), dwordBytes(300) } << none << QStringList {}
        << QStringList {} << QStringList { "300" } << firstOnly << true;
    // 1023 characters and the closing NUL make 1024 bytes, which just fit the buffer. The next row
    // has one character more, no longer fits, and is treated like a missing value.
    QTest::newRow("first 1023 bytes: read whole and started")
        << stringEntry(QByteArray(1023, 'p')) << none << QStringList {} << QStringList { QString(1023, 'p') }
        << QStringList { QString(1023, 'p') } << firstOnly << false;
    QTest::newRow("first too long for the buffer: the second is tried")
        << stringEntry(QByteArray(1024, 'p')) << stringEntry(folder.toUtf8()) << QStringList { tool(folder) }
        << QStringList { tool(folder) } << QStringList { tool(folder) } << both << false;
    // 1024 bytes with no NUL fit the buffer but are not a terminated string. Nothing is started,
    // and as the value was found, the second key is not tried.
    QTest::newRow("first fills the buffer without NUL: the message, no fallback")
        << RegistryEntry { int(registry::TypeString), QByteArray(1024, 'p') } << stringEntry(folder.toUtf8())
        << QStringList { tool(folder) } << QStringList { tool(folder) } << QStringList {} << firstOnly
        << true;
    QTest::newRow("second fills the buffer without NUL")
        << none << RegistryEntry { int(registry::TypeString), QByteArray(1024, 'p') } << QStringList {}
        << QStringList {} << QStringList {} << both << true;
}

void TestAboutDialog::startSysInfo()
{
    QFETCH(RegistryEntry, first);
    QFETCH(RegistryEntry, second);
    QFETCH(QStringList, files);
    QFETCH(QStringList, programs);
    QFETCH(QStringList, attempts);
    QFETCH(QStringList, keysOpened);
    QFETCH(bool, message);

    AboutPlatform platform;
    platform.fake.set(firstKey(), "PATH", first);
    platform.fake.set(secondKey(), "MSINFO", second);
    platform.files = files;
    platform.programs = programs;

    AboutDialog about(platform);
    QSignalSpy finished(&about, &QDialog::finished);
    // click() runs the whole search before it returns, so the results can be compared at once and
    // the dialog need not be shown.
    child<QPushButton>(about, "cmdSysInfo")->click();

    QCOMPARE(platform.attempts, attempts);
    QCOMPARE(platform.fake.opened, keysOpened);
    for (std::uint32_t rights : platform.fake.rights)
        QCOMPARE(rights, registry::KeyRead);
    // Each key that was opened has been closed again, also on the paths that end in the message.
    QVERIFY(platform.fake.handles.empty());
    QCOMPARE(platform.messages.size(), message ? 1 : 0);
    if (message) {
        // The count was checked just above; first() on an empty list would be an error.
        const TestPlatform::Message& shown = platform.messages.first();
        QCOMPARE(shown.text, unavailable());
        QCOMPARE(platform.rawTitles, QStringList({ QString() })); // the adapter gives the title
        QCOMPARE(shown.title, QStringLiteral("ピコミル"));
        QCOMPARE(shown.icon, platform::MessageIcon::None);
        QCOMPARE(shown.buttons, platform::MessageButtons::Ok);
    }
    QCOMPARE(finished.count(), 0); // the dialog stays open either way
}

void TestAboutDialog::pressingTwiceStartsTwice()
{
    AboutPlatform platform;
    const QString program = QStringLiteral("/opt/msinfo32");
    // Written straight into the fake, so the closing NUL has to be added by hand.
    platform.fake.keys[firstKey()]["PATH"] = { registry::TypeString, program.toStdString() + '\0' };
    platform.programs = QStringList { program };
    AboutDialog about(platform);
    QSignalSpy finished(&about, &QDialog::finished);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* systemInfoButton = child<QPushButton>(about, "cmdSysInfo");
    QTest::mouseClick(systemInfoButton, Qt::LeftButton);
    QTest::mouseClick(systemInfoButton, Qt::LeftButton);
    QCOMPARE(platform.attempts, QStringList({ program, program }));
    QVERIFY(about.isVisible());
    QCOMPARE(finished.count(), 0);

    // A failing press leaves the dialog open and the next press starts from the first entry again.
    platform.fake.keys.clear();
    // Nothing is found now, so this press adds a message but no attempt. The count at the end is
    // therefore 3: two presses before it, none here, one after the entry is back.
    QTest::mouseClick(systemInfoButton, Qt::LeftButton);
    QCOMPARE(platform.messages.size(), 1);
    QVERIFY(about.isVisible());
    platform.fake.keys[firstKey()]["PATH"] = { registry::TypeString, program.toStdString() + '\0' };
    QTest::mouseClick(systemInfoButton, Qt::LeftButton);
    QCOMPARE(platform.attempts.size(), 3);
}

// Makes the QApplication that widgets need and runs the slots. The include below it is required
// because a Q_OBJECT class defined in a .cpp file has its meta-object code in the .moc file.
QTEST_MAIN(TestAboutDialog)
#include "tst_aboutdialog.moc"
