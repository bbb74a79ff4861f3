/*
 * Checks how a path is cut after its last separator and which names count as bitmaps. The folder
 * rule is run twice: with a backslash passed in, so those rows mean the same on every platform,
 * and with no separator passed, where the rows are built from the platform's own. Two helpers
 * build paths with an exact number of separators to probe the limit: 19 still give a folder, 20
 * give the error text. Qt Test runs each checking slot once per row of the slot that has its name
 * plus _data.
 */
#include "core/PathRules.h"

#include <QtTest>

namespace {

// n folder levels below C:, then a file: n + 1 separators in all.
QString deepPath(int levels, QChar sep)
{
    // The drive brings no separator; each level adds one and the file name the last. Two levels
    // with a backslash give C:\d0\d1\cat.bmp, three separators.
    QString path = QStringLiteral("C:");
    for (int i = 0; i < levels; ++i)
        path += sep + QStringLiteral("d%1").arg(i);
    return path + sep + QStringLiteral("cat.bmp");
}

QString deepFolder(int levels, QChar sep)
{
    QString path = deepPath(levels, sep);
    return path.left(path.lastIndexOf(sep) + 1);
}

} // namespace

class TestPathRules : public QObject
{
    Q_OBJECT
private slots:
    void folderOfPathRule_data();
    void folderOfPathRule();
    void folderOfPathNative_data();
    void folderOfPathNative();
    void bitmapName_data();
    void bitmapName();
};

void TestPathRules::folderOfPathRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("rest");

    QTest::newRow("file in folder") << R"(C:\pics\cat.bmp)"
                                    << R"(C:\pics\)"
                                    << "cat.bmp";
    QTest::newRow("file in root") << R"(C:\cat.bmp)"
                                  << R"(C:\)"
                                  << "cat.bmp";
    QTest::newRow("folder only") << R"(C:\pics\)"
                                 << R"(C:\pics\)"
                                 << "";
    QTest::newRow("network path") << R"(\\srv\share\cat.bmp)"
                                  << R"(\\srv\share\)"
                                  << "cat.bmp";
    QTest::newRow("no separator") << "cat.bmp"
                                  << ""
                                  << "cat.bmp";
    QTest::newRow("forward slashes are characters") << "C:/pics/cat.bmp"
                                                    << ""
                                                    << "C:/pics/cat.bmp";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // deepPath(17) already holds 18 separators, and its cat.bmp becomes one more folder name here.
    // The added backslash makes 19, the highest count that still yields a folder.
    QTest::newRow("19 separators") << deepPath(17, '\\') + R"(\x.bmp)" << deepPath(17, '\\') + R"(\)"
                                   << "x.bmp";
    QTest::newRow("20 separators") << deepPath(18, '\\') + R"(\x.bmp)"
                                   << "ERROR"
                                   << "x.bmp";
    // The limit counts separators, not names: the 20th ends the path with nothing after it, and
    // the result is still the error.
    QTest::newRow("20 separators, the last at the end") << deepPath(18, '\\') + R"(\)"
                                                        << "ERROR"
                                                        << "";
    QTest::newRow("24 separators") << deepPath(23, '\\') << "ERROR"
                                   << R"(d19\d20\d21\d22\cat.bmp)";
}

void TestPathRules::folderOfPathRule()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QFETCH(QString, rest);
    QCOMPARE(folderOfPath(path, QLatin1Char('\\')), result);
    // The folder and what follows it make up the path.
    if (result != folderOfPathError)
        QCOMPARE(result + rest, path);
}

void TestPathRules::folderOfPathNative_data()
{
    const QChar sep = platform::nativeSeparator();
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("rest");
    // Rows are written with | where the separator belongs. The text is taken by value because
    // replace changes the string it is called on.
    const auto native = [sep](QString text) { return text.replace(QLatin1Char('|'), sep); };

    QTest::newRow("file in folder") << native("|home|u|pics|cat.bmp") << native("|home|u|pics|") << "cat.bmp";
    QTest::newRow("file in root") << native("|cat.bmp") << native("|") << "cat.bmp";
    QTest::newRow("folder only") << native("|pics|") << native("|pics|") << "";
    QTest::newRow("two leading separators")
        << native("||srv|share|cat.bmp") << native("||srv|share|") << "cat.bmp";
    QTest::newRow("no separator") << "cat.bmp"
                                  << ""
                                  << "cat.bmp";
    // No further name is appended here, so 18 levels are needed for 19 separators, where the
    // backslash rows use 17.
    QTest::newRow("19 separators") << deepPath(18, sep) << deepFolder(18, sep) << "cat.bmp";
    QTest::newRow("20 separators") << deepPath(19, sep) << "ERROR"
                                   << "cat.bmp";
}

void TestPathRules::folderOfPathNative()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QFETCH(QString, rest);
    QCOMPARE(folderOfPath(path), result);
    // The error text is no part of the path, so joining it to the rest could not give the path
    // back.
    if (result != folderOfPathError)
        QCOMPARE(result + rest, path);
}

void TestPathRules::bitmapName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("bitmap");
    QTest::newRow("plain") << "/p/a.bmp" << true;
    QTest::newRow("upper case") << "/p/PHOTO.BMP" << true;
    QTest::newRow("mixed case") << "C:\\p\\Cat.Bmp" << true;
    QTest::newRow("one letter") << "a.bmp" << true;
    // At least one character has to stand before the extension.
    QTest::newRow("only the extension") << ".bmp" << false;
    // That character may be a slash: the whole path is judged, not the file name alone.
    QTest::newRow("extension after a folder") << "/.bmp" << true;
    QTest::newRow("bmp then more") << "photo.bmp.txt" << false;
    QTest::newRow("other extension") << "photo.dib" << false;
    QTest::newRow("no dot") << "photobmp" << false;
    QTest::newRow("empty") << "" << false;
}

void TestPathRules::bitmapName()
{
    QFETCH(QString, path);
    QFETCH(bool, bitmap);
    QCOMPARE(isBitmapName(path), bitmap);
}

QTEST_MAIN(TestPathRules)
#include "tst_pathrules.moc"
