/*
 * Runs tables of folders, file names, drives and mounts through the chooser, filenames and
 * platform functions and compares the results. Path rules take the separator as an argument and
 * drive rules take a list, so these inputs do not depend on the machine. Two tests do reach the
 * real system: one asks for its drives, the other creates a temporary folder. No state passes from
 * one test to another.
 */
#include "core/ChooserRules.h"
#include "core/FileOrdering.h"
#include "platform/Drives.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using platform::Drive;
using platform::Mount;

// A test and its table are paired by name alone, so renaming one slot means renaming its _data
// partner too.
class TestChooserRules : public QObject
{
    Q_OBJECT
private slots:
    void joinFolderAndName_data();
    void indentSteps_data();
    void indentSteps();
    void joinFolderAndName();
    void folderChain_data();
    void folderChain();
    void matchesPattern_data();
    void matchesPattern();
    void sortForUser_data();
    void sortForUser();
    void neighbour_data();
    void neighbour();
    void browsedDrives();
    void systemDrivesHoldTheSystemRoot();
    void driveOf_data();
    void driveOf();
    void nearestUsableFolder_data();
    void nearestUsableFolder();
};

void TestChooserRules::indentSteps_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("deepest");
    QTest::addColumn<int>("stepWidth");
    QTest::addColumn<int>("listWidth");
    QTest::addColumn<int>("steps");
    // A list 113 pixels wide with steps of 7: five steps fit in its first third.
    QTest::newRow("root") << 0 << 3 << 7 << 113 << 0;
    // The deepest level, 3, is within the limit of five steps, so the level itself is the answer.
    QTest::newRow("shallow: one step a level") << 3 << 3 << 7 << 113 << 3;
    QTest::newRow("deepest at the limit") << 5 << 5 << 7 << 113 << 5;
    // Sixteen levels share room for five steps. The deepest gets all five, level 15 gets four so
    // that it still stands apart from its child, and level 3 has none left.
    QTest::newRow("16 levels: the deepest at the limit") << 16 << 16 << 7 << 113 << 5;
    QTest::newRow("16 levels: its parent one step less") << 15 << 16 << 7 << 113 << 4;
    QTest::newRow("16 levels: near the root, none") << 3 << 16 << 7 << 113 << 0;
    // A third of 15 pixels is 5, less than one step of 7, so the limit is 0.
    QTest::newRow("a list too narrow for any step") << 2 << 2 << 7 << 15 << 0;
    // Dividing by a step width of 0 is undefined for integers, so this case has to be answered
    // with 0 before any such division.
    QTest::newRow("no step width") << 2 << 2 << 0 << 113 << 0;
}

void TestChooserRules::indentSteps()
{
    QFETCH(int, level);
    QFETCH(int, deepest);
    QFETCH(int, stepWidth);
    QFETCH(int, listWidth);
    QFETCH(int, steps);
    QCOMPARE(chooser::indentSteps(level, deepest, stepWidth, listWidth), steps);
}

void TestChooserRules::joinFolderAndName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // The separator is a column, so Windows and Unix paths are both checked on whichever platform
    // runs the test.
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("path");
    const QChar back = QLatin1Char('\\');
    const QChar slash = QLatin1Char('/');
    // A root already ends in its separator and must not get a second one, while "C:\\pics" in the
    // next row needs one added.
    QTest::newRow("windows root") << "C:\\"
                                  << "cat.bmp" << back << "C:\\cat.bmp";
    QTest::newRow("windows folder") << "C:\\pics"
                                    << "cat.bmp" << back << "C:\\pics\\cat.bmp";
    QTest::newRow("network share") << "\\\\srv\\share"
                                   << "cat.bmp" << back << "\\\\srv\\share\\cat.bmp";
    QTest::newRow("unix root") << "/"
                               << "cat.bmp" << slash << "/cat.bmp";
    QTest::newRow("unix folder") << "/home/u"
                                 << "cat.bmp" << slash << "/home/u/cat.bmp";
    QTest::newRow("mount point") << "/media/usb"
                                 << "PHOTO.BMP" << slash << "/media/usb/PHOTO.BMP";
    // Only the given separator counts. The folder ends in a slash, not a backslash, so a backslash
    // is still added after it.
    QTest::newRow("slash is a name character on windows") << "C:\\a/"
                                                          << "x.bmp" << back << "C:\\a/\\x.bmp";
}

void TestChooserRules::joinFolderAndName()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QChar, separator);
    QFETCH(QString, path);
    QCOMPARE(chooser::joinFolderAndName(folder, name, separator), path);
}

void TestChooserRules::folderChain_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("chain");
    const QChar back = QLatin1Char('\\');
    const QChar slash = QLatin1Char('/');
    QTest::newRow("windows root") << "C:\\"
                                  << "C:\\" << back << QStringList { "C:\\" };
    QTest::newRow("windows deep") << "C:\\pics\\2024"
                                  << "C:\\" << back << QStringList { "C:\\", "C:\\pics", "C:\\pics\\2024" };
    QTest::newRow("unix root") << "/"
                               << "/" << slash << QStringList { "/" };
    QTest::newRow("unix home") << "/home/u"
                               << "/" << slash << QStringList { "/", "/home", "/home/u" };
    // The chain starts at the drive's root, not at the top of the file system: "/media" is not
    // listed.
    QTest::newRow("mounted drive") << "/media/usb/dcim"
                                   << "/media/usb" << slash
                                   << QStringList { "/media/usb", "/media/usb/dcim" };
    // A folder outside the root gives the root alone. The chain therefore still has an entry,
    // which the test needs for chain.last().
    QTest::newRow("not on the drive") << "/srv/x"
                                      << "/media/usb" << slash << QStringList { "/media/usb" };
}

void TestChooserRules::folderChain()
{
    QFETCH(QString, folder);
    QFETCH(QString, root);
    QFETCH(QChar, separator);
    QFETCH(QStringList, chain);
    QCOMPARE(chooser::folderChain(folder, root, separator), chain);
    // A root is named by its full text, a deeper folder by what follows the last separator:
    // "C:\\pics\\2024" gives "2024". The size check is needed because the last section of "C:\\"
    // or "/" is empty. The comparison above returns on failure, so a wrong chain does not get this
    // far.
    QCOMPARE(chooser::folderName(chain.last(), root, separator),
        chain.size() == 1 ? root : chain.last().section(separator, -1));
}

void TestChooserRules::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("lower") << "photo.bmp" << true;
    QTest::newRow("upper") << "PHOTO.BMP" << true;
    QTest::newRow("mixed") << "Photo.Bmp" << true;
    QTest::newRow("japanese") << "写真.bmp" << true;
    QTest::newRow("two dots") << "a.b.bmp" << true;
    // The pattern has to cover the whole name, so ".bmp" followed by anything more does not match.
    QTest::newRow("bmp then txt") << "photo.bmp.txt" << false;
    QTest::newRow("bmpx") << "photo.bmpx" << false;
    QTest::newRow("dib") << "photo.dib" << false;
    QTest::newRow("no dot") << "photobmp" << false;
}

void TestChooserRules::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The function filters a list, so a single name matches exactly when the result is not empty.
    QCOMPARE(!filenames::matching({ name }, QStringLiteral("*.bmp")).isEmpty(), matches);
}

void TestChooserRules::sortForUser_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // Plain text order would put img10 before img2. Here the digits compare as numbers: 1, 2, 10.
    QTest::newRow("numbers by value") << QStringList { "img10.bmp", "img2.bmp", "img1.bmp" }
                                      << QStringList { "img1.bmp", "img2.bmp", "img10.bmp" };
    QTest::newRow("case does not decide")
        << QStringList { "b.bmp", "C.bmp", "A.bmp" } << QStringList { "A.bmp", "b.bmp", "C.bmp" };
    // The input has the small letter first and the result has it last, so a stable sort that
    // merely ignores case would fail. Names equal but for case need a second comparison to settle
    // their order.
    QTest::newRow("same but case keeps one order")
        << QStringList { "a.bmp", "A.bmp" } << QStringList { "A.bmp", "a.bmp" };
}

void TestChooserRules::sortForUser()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // Sorts in place, so names holds the result afterwards.
    filenames::sortForUser(names);
    QCOMPARE(names, sorted);
}

void TestChooserRules::neighbour_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<Qt::CaseSensitivity>("nameCase");
    QTest::addColumn<QString>("expected");
    const QStringList listed { "img1.bmp", "img2.bmp", "img10.bmp", "photo.bmp" };
    const auto exact = Qt::CaseSensitive;
    QTest::newRow("middle, forward") << listed << "img2.bmp" << true << exact << "img10.bmp";
    QTest::newRow("middle, back") << listed << "img10.bmp" << false << exact << "img2.bmp";
    // There is no wrapping round: past either end the answer is an empty string.
    QTest::newRow("last, forward") << listed << "photo.bmp" << true << exact << QString();
    QTest::newRow("first, back") << listed << "img1.bmp" << false << exact << QString();
    QTest::newRow("only one") << QStringList { "a.bmp" } << "a.bmp" << true << exact << QString();
    QTest::newRow("empty list") << QStringList() << "a.bmp" << true << exact << QString();
    // Removed or renamed since it was shown: counted from where it would stand.
    QTest::newRow("gone, forward") << listed << "img3.bmp" << true << exact << "img10.bmp";
    // img3 would stand between img2 at index 1 and img10 at index 2, so back gives the first and
    // forward the second.
    QTest::newRow("gone, back") << listed << "img3.bmp" << false << exact << "img2.bmp";
    QTest::newRow("gone, before the first") << listed << "img0.bmp" << false << exact << QString();
    QTest::newRow("gone, after the last") << listed << "zebra.bmp" << true << exact << QString();
    // Windows takes IMG2.BMP for img2.bmp: the next is img10, not img2 itself.
    QTest::newRow("other case, names without case")
        << listed << "IMG2.BMP" << true << Qt::CaseInsensitive << "img10.bmp";
    // With case counting, A.bmp and a.bmp are two files. Looking up a.bmp without case could stop
    // at A.bmp, the first entry, and find nothing before it.
    QTest::newRow("other case, names with case")
        << QStringList { "A.bmp", "a.bmp", "b.bmp" } << "a.bmp" << false << exact << "A.bmp";
}

void TestChooserRules::neighbour()
{
    QFETCH(QStringList, names);
    QFETCH(QString, name);
    QFETCH(bool, forward);
    QFETCH(Qt::CaseSensitivity, nameCase);
    QFETCH(QString, expected);
    // The list as the program holds it: in its own order.
    QStringList sorted = names;
    filenames::sortForUser(sorted);
    // Guards the table itself: a missing name's place can only be worked out in a sorted list, so
    // a new row has to list its names in sortForUser() order.
    QCOMPARE(sorted, names);
    QCOMPARE(filenames::neighbour(names, name, forward, nameCase), expected);
}

void TestChooserRules::browsedDrives()
{
#ifdef Q_OS_WIN
    // QSKIP leaves the function, so on Windows the rest is compiled but not run.
    QSKIP("the mounts a user browses are the drive list outside Windows; Windows lists its drives");
#endif
    // Each entry is a path, a file system type and a label. The list mixes mounts to keep with
    // ones to drop: /boot goes although it is ext4 like /home, and /mnt/scratch goes although it
    // lies beside /mnt/data, being tmpfs.
    const QList<Mount> mounts = {
        { "/", "ext4", "" },
        { "/proc", "proc", "" },
        { "/sys", "sysfs", "" },
        { "/run", "tmpfs", "" },
        { "/dev/shm", "tmpfs", "" },
        { "/boot", "ext4", "" },
        { "/home", "ext4", "" },
        { "/media/u/USB", "vfat", "USB" },
        { "/run/media/u/CARD", "exfat", "" },
        { "/mnt/data", "ext4", "" },
        { "/mnt/scratch", "tmpfs", "" },
        { "/snap/core/1", "squashfs", "" },
    };
    const QList<Drive> drives = platform::browsedDrives(mounts, "/home/u");
    QStringList roots;
    for (const Drive& drive : drives)
        roots.append(drive.root);
    // The result is ordered by path, not as reported: /mnt/data comes before /run/media/u/CARD
    // although it was listed after it. The parentheses round the list keep the macro from
    // splitting it at its commas.
    QCOMPARE(roots, (QStringList { "/", "/home", "/media/u/USB", "/mnt/data", "/run/media/u/CARD" }));
    // Index 2 relies on the order just checked. A mount with a label shows it in brackets after
    // the path.
    QCOMPARE(drives.at(2).label, QStringLiteral("/media/u/USB [USB]"));

    // The root is there even when the system does not report it, and only once.
    QCOMPARE(platform::browsedDrives({}, "/root").size(), 1);
    QCOMPARE(platform::browsedDrives({ { "/", "overlay", "" } }, "/root").size(), 1);
}

void TestChooserRules::systemDrivesHoldTheSystemRoot()
{
    // The system's own list: Windows' drives ("C:\\", shown as "c:"), else the browsed mounts.
    const QList<Drive> drives = platform::systemDrives();
    // QDir gives the root with forward slashes, such as "C:/", so it is converted before being
    // compared with a drive's root.
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    const auto found
        = std::find_if(drives.cbegin(), drives.cend(), [&](const Drive& d) { return d.root == root; });
    // Returns when nothing was found, so the iterator can be dereferenced below.
    QVERIFY2(found != drives.cend(), qPrintable(root));
#ifdef Q_OS_WIN
    // The label is the root's first two characters in lower case: "C:\\" gives "c:".
    QCOMPARE(found->label, root.left(2).toLower());
    // A root is one capital letter, a colon and one backslash. The four backslashes in the literal
    // reach the expression as two, which match one.
    for (const Drive& drive : drives)
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]:\\\\$")).match(drive.root).hasMatch(),
            qPrintable(drive.root));
#else
    QCOMPARE(drives.first().root, root);
#endif
}

void TestChooserRules::driveOf_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("drive");
#ifdef Q_OS_WIN
    QTest::newRow("root") << "C:\\"
                          << "C:\\";
    QTest::newRow("on a drive") << "C:\\pics\\2024"
                                << "C:\\";
    // The letter's case is ignored in the search, but the answer is spelled as in the drive list.
    QTest::newRow("another drive, other case") << "d:\\DCIM"
                                               << "D:\\";
    QTest::newRow("no such drive") << "E:\\pics"
                                   << "";
    QTest::newRow("relative") << "ERROR"
                              << "";
#else
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("on root") << "/usr/share"
                             << "/";
    // Both "/" and "/home" hold this folder, and the longer root wins.
    QTest::newRow("home") << "/home/u/pics"
                          << "/home";
    QTest::newRow("mount point itself") << "/media/usb"
                                        << "/media/usb";
    QTest::newRow("below a mount") << "/media/usb/dcim"
                                   << "/media/usb";
    // "/media/usb" begins this text but is not a parent folder of it. A root has to end where a
    // folder name ends, so only "/" is left.
    QTest::newRow("whole names only") << "/media/usb2/dcim"
                                      << "/";
    // Text without a leading slash lies on no drive, not even on "/".
    QTest::newRow("relative") << "ERROR"
                              << "";
#endif
}

void TestChooserRules::driveOf()
{
    QFETCH(QString, folder);
    QFETCH(QString, drive);
#ifdef Q_OS_WIN
    const QList<Drive> drives = { { "C:\\", "c:" }, { "D:\\", "d:" } };
#else
    // A fixed list, so the rows do not depend on what is mounted. A new row may expect only these
    // roots or an empty string.
    const QList<Drive> drives = { { "/", "/" }, { "/home", "/home" }, { "/media/usb", "/media/usb" } };
#endif
    QCOMPARE(platform::driveOf(folder, drives), drive);
}

void TestChooserRules::nearestUsableFolder_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected"); // relative to the temporary folder; "fallback" for the fallback
    QTest::newRow("existing") << "pics"
                              << "pics";
    // The trailing separator is dropped from the result.
    QTest::newRow("existing with separator") << "pics/"
                                             << "pics";
    // The search climbs until a folder exists: deeper and gone are missing, so pics is the answer.
    QTest::newRow("removed sub-folder") << "pics/gone/deeper/"
                                        << "pics";
    // This path exists, but existing is not enough: a file gives way to the folder that holds it.
    QTest::newRow("a file, not a folder") << "pics/a.bmp"
                                          << "pics";
    QTest::newRow("ERROR") << "ERROR"
                           << "fallback";
    QTest::newRow("empty") << ""
                           << "fallback";
}

void TestChooserRules::nearestUsableFolder()
{
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    // Each row gets a new folder, which is deleted with its contents when the function ends, also
    // after a failed check.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("pics"));
    QFile file(dir.filePath("pics/a.bmp"));
    // Opening for writing creates the file. It stays empty, as only its presence matters.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Nothing here creates this folder; it is expected back exactly as passed.
    const QString fallback = QStringLiteral("/fallback");
    // Relative rows are texts as stored, not below the temporary folder.
    const bool relative = wanted.isEmpty() || wanted == QLatin1String("ERROR");
    const QString input = relative ? wanted : dir.filePath(wanted);
    const QString result = platform::nearestUsableFolder(input, fallback);
    // The input is joined with forward slashes, but the result is expected with the platform's own
    // separators.
    QCOMPARE(result,
        expected == QLatin1String("fallback") ? fallback : QDir::toNativeSeparators(dir.filePath(expected)));
}

// Starts the tests without a GUI application, so no display is needed. The moc include after it
// has to stay, because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestChooserRules)
#include "tst_chooser_rules.moc"
