/*
 * Runs the real adapter against real files: starting programs, testing for files, and reading a
 * registry export. The started program and the test talk through marker files in the program's
 * folder: it writes "started" with its argument count, waits for "release", then writes
 * "finished". That order lets a test prove that the start returned while the program was still
 * running. The last test goes the whole way from the dialog's button through the export file to a
 * running program.
 */
#include "core/SettingsKeys.h"
#include "platform/registry/ExportFile.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/about/AboutDialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace registry = platform::registry;
namespace exportfile = platform::registry;

namespace {

// Returns false when the file cannot be opened, when fewer bytes than given are written, or when
// the execute permission cannot be set.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // The file must be closed before it is run: the bytes may still be buffered, and Linux refuses
    // to execute a file that is open for writing.
    file.close();
    return !executable
        || file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A program that notes that it ran and with how many arguments, then waits until released.
constexpr char Script[]
    = "#!/bin/sh\n"
      "here=$(dirname \"$0\")\n"
      "echo \"$#\" > \"$here/started\"\n"
      "i=0; while [ ! -e \"$here/release\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
      "echo done > \"$here/finished\"\n";

// Writes the program that the start tests run at path.
bool writeProgram(const QString& path)
{
#ifdef Q_OS_WIN
    // Windows starts only programs: the same steps, built as one.
    QFile::remove(path);
    // QFile::copy() does not overwrite, which is why an older file at path is removed first.
    return QFile::copy(QStringLiteral(PIKOMIRU_STARTMARK), path);
#else
    return writeFile(path, Script, true);
#endif
}

// A file that cannot be opened reads as empty, so callers can poll it until the program has
// written it. Trimming drops the line end, which differs between systems.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

// Program start, the file test and the registry file of the real adapter on this system.
class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void startsExactlyThatProgramWithoutWaiting_data();
    void startsExactlyThatProgramWithoutWaiting();
    void failsToStart_data();
    void failsToStart();
    void fileExists_data();
    void fileExists();
    void registryFileFromSettings();
    void sysInfoStartsThroughTheRegistryFile();
};

// The names would be split or expanded if a shell or a command-line parser saw them. Starting them
// shows that the path is taken as one plain file name.
void TestProgramStart::startsExactlyThatProgramWithoutWaiting_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
#ifdef Q_OS_WIN
    // A program file is named with its extension there; " * ? < > | cannot be in a name.
    QTest::newRow("plain") << "tools"
                           << "msinfo32.exe";
    QTest::newRow("spaces") << "system tools"
                            << "ms info 32.exe";
    QTest::newRow("shell characters") << "a;b&c^d%PATH%(e)!f!"
                                      << "x'y &^%z.exe";
#else
    QTest::newRow("plain") << "tools"
                           << "msinfo32";
    QTest::newRow("spaces") << "system tools"
                            << "ms info 32";
    QTest::newRow("shell characters") << "a;b&c|d$(e)`f`"
                                      << "x'y\"z *?<>";
#endif
}

void TestProgramStart::startsExactlyThatProgramWithoutWaiting()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString here = dir.filePath(folder);
    QVERIFY(writeProgram(here + '/' + name));

    TestPlatform platform;
    QVERIFY(platform.startProgram(here + '/' + name));
    // "0" means that no part of the path arrived as an argument; "ms info 32" split at its spaces
    // would give "2".
    QTRY_COMPARE_WITH_TIMEOUT(contents(here + "/started"), QByteArray("0"), 10000);
    // It is still running: the start did not wait for it.
    QVERIFY(!QFile::exists(here + "/finished"));
    QVERIFY(writeFile(here + "/release", "x"));
    // The program gives up waiting by itself after about 10 seconds, so 15 leaves room for that.
    // Waiting for its end also keeps it from writing into a temporary folder already removed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(here + "/finished"), 15000);
}

void TestProgramStart::failsToStart_data()
{
    QTest::addColumn<QString>("path"); // relative to a temporary folder holding "prog" and "plain"
    QTest::newRow("missing file") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("not executable") << "plain";
    // The whole text is the name of a file that does not exist, although "prog" beside it could
    // run. It must fail and not be read as a command.
    QTest::newRow("a command line, not a path") << "prog; touch pwned";
    QTest::newRow("a command with an argument") << "prog --help";
}

void TestProgramStart::failsToStart()
{
    QFETCH(QString, path);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder"));
    QVERIFY(writeProgram(dir.filePath("prog")));
    // The same text as a working program but without the execute permission, so the permission
    // alone makes the difference where the system has one.
    QVERIFY(writeFile(dir.filePath("plain"), Script));
    TestPlatform platform;
    QVERIFY(!platform.startProgram(dir.filePath(path)));
    QVERIFY(!platform.startProgram(QString()));
    // A bare name is a file in the current folder, as on Windows, not a program found on PATH.
    QVERIFY(!platform.startProgram(QStringLiteral("true")));
    // prog writes "started" beside itself, so the marker would show that a leading part of the
    // path had been run.
    QVERIFY(!QFile::exists(dir.filePath("started")));
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
}

// Links are followed and judged by what they lead to, and a folder does not count as a file.
void TestProgramStart::fileExists_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    QTest::newRow("ordinary file") << "file" << true;
    QTest::newRow("folder") << "folder" << false;
#ifndef Q_OS_WIN
    // QFile::link makes a shell shortcut on Windows, an ordinary file to the system.
    QTest::newRow("link to a file") << "link" << true;
    QTest::newRow("link to a folder") << "folderlink" << false;
    QTest::newRow("dangling link") << "dangling" << false;
#endif
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("empty path") << "" << false;
}

void TestProgramStart::fileExists()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("file"), "x"));
    QVERIFY(QDir(dir.path()).mkpath("folder"));
#ifndef Q_OS_WIN
    QVERIFY(QFile::link(dir.filePath("file"), dir.filePath("link")));
    QVERIFY(QFile::link(dir.filePath("folder"), dir.filePath("folderlink")));
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
#endif
    TestPlatform platform;
    // An empty name is passed on as an empty path, because filePath() would turn it into the
    // temporary folder itself.
    QCOMPARE(platform.fileExists(path.isEmpty() ? QString() : dir.filePath(path)), exists);
}

void TestProgramStart::registryFileFromSettings()
{
    if (platform::registry::hasSystemRegistry())
        QSKIP("Windows reads its own registry, not an export file");
    const QByteArray text
        = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\T]\n\"V\"=\"x\"\n";
    // Without the setting: registry.reg in the program's configuration folder.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The test writes into this folder and later deletes from it, so the run has to name one;
    // otherwise it stops here.
    QVERIFY(!config.isEmpty());
    QCOMPARE(exportfile::defaultExportFilePath(), config + "/Pikomiru/registry.reg");
    QVERIFY(QDir(config).mkpath("Pikomiru"));
    QVERIFY(writeFile(config + "/Pikomiru/registry.reg", text));

    TestPlatform platform;
    registry::Key key = 0;
    QCOMPARE(platform.registry().openKey(registry::LocalMachine, "SOFTWARE\\T", registry::KeyRead, key),
        registry::Success);

    // The setting names another file; it counts from the next opening.
    QTemporaryDir dir;
    // The other file differs only in its key, U in place of T, so which key opens tells which file
    // was read.
    QVERIFY(writeFile(dir.filePath("other.reg"), QByteArray(text).replace("\\T]", "\\U]")));
    // Saved while the adapter is in use and after it has opened a key, to show that the path is
    // looked up anew and not kept.
    QVERIFY(platform.settings().save(settings::Application, exportfile::ExportFileSection,
        exportfile::ExportFileKey, dir.filePath("other.reg")));
    QCOMPARE(platform.registry().openKey(registry::LocalMachine, "SOFTWARE\\T", registry::KeyRead, key),
        registry::FileNotFound);
    QCOMPARE(platform.registry().openKey(registry::LocalMachine, "SOFTWARE\\U", registry::KeyRead, key),
        registry::Success);
    // The file lies outside the temporary folder, so it must be removed by hand or later tests
    // would find it.
    QVERIFY(QFile::remove(config + "/Pikomiru/registry.reg"));
}

void TestProgramStart::sysInfoStartsThroughTheRegistryFile()
{
    if (platform::registry::hasSystemRegistry())
        QSKIP("Windows reads its own registry, not an export file (the Wine end-to-end test starts the "
              "program the registry names)");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("system info"));
    const QString folder = dir.filePath("system info");
    // Upper case as the dialog builds the name, which matters on file systems that tell case
    // apart.
    QVERIFY(writeFile(folder + "/MSINFO32.EXE", Script, true));
    // Holds only the second of the dialog's two keys, so the start goes through the fallback. The
    // folder can be inserted as it is, since a path with '/' has no backslash to double.
    QString reg
        = QStringLiteral("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\n"
                         "\"MSINFO\"=\"%1\"\n")
              .arg(folder);
    QVERIFY(writeFile(dir.filePath("registry.reg"), reg.toUtf8()));

    TestPlatform platform;
    QVERIFY(platform.settings().save(settings::Application, exportfile::ExportFileSection,
        exportfile::ExportFileKey, dir.filePath("registry.reg")));
    AboutDialog about(platform);
    child<QPushButton>(about, "cmdSysInfo")->click();
    QVERIFY(platform.messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(contents(folder + "/started"), QByteArray("0"), 10000);
    QVERIFY(writeFile(folder + "/release", "x"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/finished"), 15000);

    // Without the file nothing is found: the message.
    QVERIFY(QFile::remove(dir.filePath("registry.reg")));
    // The same dialog is pressed again, which shows that it kept nothing from the first reading.
    child<QPushButton>(about, "cmdSysInfo")->click();
    QCOMPARE(platform.messages.size(), 1);
    QCOMPARE(platform.messages.first().text, QStringLiteral("現時点ではｼｽﾃﾑ情報を使用できません"));
}

// A full QApplication is needed, as the last test builds a dialog with widgets.
QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
