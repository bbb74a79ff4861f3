/*
 * Checks, row by row, the text made for a picture's path and for a thumbnail's index, file count
 * and failure flag. Qt Test runs a function ending in _data first, then calls its namesake once
 * for each row it added. The names and types fetched must match the columns added there, since
 * QFETCH looks them up at run time.
 */
#include "core/AccessibleNames.h"
#include "platform/Paths.h"

#include <QtTest>

// What a screen reader is told of a picture and of a thumbnail's place.
class TestAccessibleNames : public QObject
{
    Q_OBJECT
private slots:
    void pictureName_data();
    void pictureName();
    void thumbnailDescription_data();
    void thumbnailDescription();
};

void TestAccessibleNames::pictureName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    const QString sep = platform::nativeSeparator();
    QTest::newRow("no picture") << QString() << QStringLiteral("画像なし");
    // Built with the platform's separator, while the next row keeps plain slashes everywhere.
    QTest::newRow("a file in a folder")
        << sep + QStringLiteral("pics") + sep + QStringLiteral("猫.bmp") << QStringLiteral("猫.bmp");
    QTest::newRow("a slash-separated path") << QStringLiteral("/pics/dog.bmp") << QStringLiteral("dog.bmp");
    QTest::newRow("a bare name") << QStringLiteral("cat.bmp") << QStringLiteral("cat.bmp");
    // Trimming the result would lose the leading space, which belongs to the file name.
    QTest::newRow("a name with spaces kept") << QStringLiteral("/p/ a b .bmp") << QStringLiteral(" a b .bmp");
}

void TestAccessibleNames::pictureName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(accessible::pictureName(path), name);
}

void TestAccessibleNames::thumbnailDescription_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("description");
    QTest::newRow("first") << 0 << 10 << false << QStringLiteral("1 / 10");
    QTest::newRow("third of ten") << 2 << 10 << false << QStringLiteral("3 / 10");
    QTest::newRow("last of a second page") << 14 << 15 << false << QStringLiteral("15 / 15");
    // Index 15 is one past the last of 15 files, so the text is empty and not "16 / 15".
    QTest::newRow("past the last: an empty cell") << 15 << 15 << false << QString();
    QTest::newRow("no files") << 0 << 0 << false << QString();
    QTest::newRow("a file that did not load") << 4 << 10 << true << QStringLiteral("5 / 10、表示できません");
    // The range outranks the flag: index 10 of 10 has no file, so no failure text appears.
    QTest::newRow("an empty cell is never failed") << 10 << 10 << true << QString();
}

void TestAccessibleNames::thumbnailDescription()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, failed);
    QFETCH(QString, description);
    QCOMPARE(accessible::thumbnailDescription(index, count, failed), description);
}

QTEST_GUILESS_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
