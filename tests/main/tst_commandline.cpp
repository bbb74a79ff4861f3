/*
 * Checks how program arguments become a file to open. One table feeds whole argument lists to
 * parseCommandLine and compares the file, the version flag and the unknown options; a second feeds
 * single arguments to fileToOpen and compares the native path that comes back. The two steps are
 * tested apart, so the parse rows expect the file argument untouched. A last test looks for two
 * phrases in the usage line.
 */
#include "app/CommandLine.h"
#include "platform/Paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void fileToOpen_data();
    void fileToOpen();
    void usageSaysOnlyTheFirstFileOpens();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("nothing") << QStringList {} << "" << false << QStringList {};
    QTest::newRow("a file") << QStringList { "/p/a.bmp" } << "/p/a.bmp" << false << QStringList {};
    QTest::newRow("extra files ignored")
        << QStringList { "a.bmp", "b.bmp" } << "a.bmp" << false << QStringList {};
    QTest::newRow("version") << QStringList { "--version" } << "" << true << QStringList {};
    // An unknown option is reported but does not swallow the argument after it, so a.bmp is still
    // the file.
    QTest::newRow("unknown option, file kept")
        << QStringList { "--zoom", "a.bmp" } << "a.bmp" << false << QStringList { "--zoom" };
    // Without the "--" the leading dash would make this an option; after it, everything is a name.
    QTest::newRow("file named like an option after --")
        << QStringList { "--", "-x.bmp" } << "-x.bmp" << false << QStringList {};
    QTest::newRow("a lone dash is a name") << QStringList { "-" } << "-" << false << QStringList {};
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(bool, version);
    QFETCH(QStringList, unknown);
    // The parser expects the program's name first, as in argv, so the table rows can leave it out.
    arguments.prepend(QStringLiteral("pikomiru"));
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.file, file);
    QCOMPARE(line.version, version);
    QCOMPARE(line.unknownOptions, unknown);
}

void TestCommandLine::fileToOpen_data()
{
    QTest::addColumn<QString>("argument"); // "%cwd%": the current folder, in Qt's form
    QTest::addColumn<QString>("expected"); // in Qt's form, made native by the test
#ifdef Q_OS_WIN
    const QString root = QStringLiteral("C:/");
    // What follows file:// : the path with a slash before its drive.
    const QString uriRoot = QStringLiteral("/C:/");
#else
    const QString root = QStringLiteral("/");
    const QString& uriRoot = root;
#endif
    QTest::newRow("plain path") << root + "pics/a.bmp" << root + "pics/a.bmp";
    QTest::newRow("relative path") << "sub/a.bmp"
                                   << "%cwd%/sub/a.bmp";
    QTest::newRow("relative path with ..") << "../a.bmp"
                                           << "%cwd%/../a.bmp";
    QTest::newRow("file URI") << "file://" + uriRoot + "tmp/pics/a.bmp" << root + "tmp/pics/a.bmp";
    // %23 must end up as "#" in the name; a bare "#" in a URI would begin a fragment. %E3%83%86 is
    // the UTF-8 form of テ.
    QTest::newRow("file URI, escapes") << "file://" + uriRoot + "tmp/my%20pics/%E3%83%86%23.bmp"
                                       << root + QString::fromUtf8("tmp/my pics/テ#.bmp");
    QTest::newRow("file URI, localhost") << "file://localhost" + uriRoot + "tmp/a.bmp" << root + "tmp/a.bmp";
    QTest::newRow("file URI, upper-case scheme") << "FILE://" + uriRoot + "a.bmp" << root + "a.bmp";
    QTest::newRow("file URI, Japanese unescaped") << QString::fromUtf8("file://") + uriRoot
            + QString::fromUtf8("写真/猫.bmp") << root + QString::fromUtf8("写真/猫.bmp");
#ifndef Q_OS_WIN
    // Bytes that are not UTF-8 (テスト.bmp in Shift_JIS) are kept exactly, escaped or not.
    QTest::newRow("file URI, escaped bytes not UTF-8")
        << "file:///tmp/%83%65%83%58%83%67.bmp"
        << platform::pathFromBytes("/tmp/\x83\x65\x83\x58\x83\x67.bmp");
    QTest::newRow("plain path, bytes not UTF-8")
        << platform::pathFromBytes("/tmp/\x83\x65.bmp") << platform::pathFromBytes("/tmp/\x83\x65.bmp");
    QTest::newRow("file URI, raw bytes not UTF-8") << platform::pathFromBytes("file:///tmp/\x83\x65.bmp")
                                                   << platform::pathFromBytes("/tmp/\x83\x65.bmp");
#endif
    // The scheme has to be matched as a whole; a test for "file" alone would take this name for a
    // URI.
    QTest::newRow("a name beginning with file, no URI") << "filed.bmp"
                                                        << "%cwd%/filed.bmp";
}

void TestCommandLine::fileToOpen()
{
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    // Read back rather than taken from dir.path(), as the system may spell the folder differently,
    // for example when a symbolic link leads to it.
    const QString cwd = QDir::currentPath();
    // The placeholder is filled in before cleaning, so that "%cwd%/../a.bmp" with /tmp/x as the
    // current folder becomes /tmp/a.bmp.
    expected = QDir::toNativeSeparators(QDir::cleanPath(expected.replace(QLatin1String("%cwd%"), cwd)));
    // The "::" is needed because the test method of the same name hides the function.
    QCOMPARE(::fileToOpen(argument), expected);
    // Leaves the temporary folder before dir removes it; Windows does not delete a process's
    // current folder.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

void TestCommandLine::usageSaysOnlyTheFirstFileOpens()
{
    const QString usage = usageLine(QStringLiteral("pikomiru"));
    QVERIFY(usage.contains(QLatin1String("file://")));
    QVERIFY(usage.contains(QLatin1String("only the first file")));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
