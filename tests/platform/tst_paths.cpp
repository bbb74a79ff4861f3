/*
 * Checks the mapping between the bytes of a path and the QString that holds it, and the text shown
 * to a reader. Bytes that are not valid UTF-8 are held one by one as lone low surrogates, so the
 * path can be turned back into exactly the same bytes. The first table is run in both directions;
 * the second goes from bytes through the held form to the shown text, where undecodable bytes may
 * be replaced and the way back is lost.
 */
#include "platform/Paths.h"

#include <QtTest>

// Paths from the system's bytes: the exact bytes come back, and names are shown readably.
class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void displayPath_data();
    void displayPath();
};

namespace {

// How a byte that is not part of valid UTF-8 is held.
QString raw(uchar byte)
{
    // Byte 0x83 becomes U+DC83. Valid UTF-8 never decodes to a lone surrogate, so such a unit
    // cannot be mistaken for a real character.
    return QString(QChar(char16_t(0xDC00 + byte)));
}

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

void TestPaths::bytesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("path");

    QTest::newRow("ASCII") << QByteArray("/home/user/a b.bmp") << QStringLiteral("/home/user/a b.bmp");
    QTest::newRow("UTF-8 Japanese") << QByteArray("/home/ユーザー/写真.bmp")
                                    << utf8("/home/ユーザー/写真.bmp");
    QTest::newRow("largest code point") << QByteArray("\xF4\x8F\xBF\xBF") << utf8("\xF4\x8F\xBF\xBF");
    // Their second UTF-16 units fall in the range that stands for raw bytes.
    QTest::newRow("U+10080, pair ends in DC80")
        << QByteArray("/\xF0\x90\x82\x80/") << utf8("/\xF0\x90\x82\x80/");
    // U+1F4C1 is the pair D83D DCC1. DCC1 alone would mean the raw byte C1, so a unit in that
    // range may be taken as raw only when no high surrogate comes before it.
    QTest::newRow("folder emoji U+1F4C1") << QByteArray("/写真📁/") << utf8("/写真📁/");
    QTest::newRow("U+1F4FF, pair ends in DCFF") << QByteArray("\xF0\x9F\x93\xBF") << utf8("\xF0\x9F\x93\xBF");

    // The second byte of each Shift_JIS character here is plain ASCII: 83 65 is held as one raw
    // unit followed by the letter "e".
    QTest::newRow("Shift_JIS name") << QByteArray("/tmp/\x83\x65\x83\x58\x83\x67.bmp")
                                    << "/tmp/" + raw(0x83) + "e" + raw(0x83) + "X" + raw(0x83) + "g.bmp";
    QTest::newRow("invalid lead bytes")
        << QByteArray("a\x80z\xBF\xC0\xC1\xF5\xFF")
        << "a" + raw(0x80) + "z" + raw(0xBF) + raw(0xC0) + raw(0xC1) + raw(0xF5) + raw(0xFF);
    // The character before is already complete with its three bytes, so the extra continuation
    // byte stands alone as raw.
    QTest::newRow("lone continuation after a character") << QByteArray("ア\x80") << utf8("ア") + raw(0x80);
    // A sequence cut short is kept byte by byte; one replacement for the whole would lose the
    // bytes.
    QTest::newRow("2 of 3 bytes at the end") << QByteArray("a\xE3\x81") << "a" + raw(0xE3) + raw(0x81);
    QTest::newRow("3 of 4 bytes at the end")
        << QByteArray("\xF0\x9F\x93") << raw(0xF0) + raw(0x9F) + raw(0x93);
    QTest::newRow("lead byte alone at the end") << QByteArray("x\xC3") << "x" + raw(0xC3);
    // The slash after the cut sequence must stay a separator and not be swallowed as a missing
    // third byte.
    QTest::newRow("cut sequence before ASCII") << QByteArray("\xE3\x81/b") << raw(0xE3) + raw(0x81) + "/b";
    // A lax decoder would read C0 AF as "/" (0x2F), and the path would come back as another byte
    // sequence. The longer forms in the next two rows spell the same slash.
    QTest::newRow("overlong slash C0 AF") << QByteArray("\xC0\xAF") << raw(0xC0) + raw(0xAF);
    QTest::newRow("overlong 3 bytes") << QByteArray("\xE0\x80\xAF") << raw(0xE0) + raw(0x80) + raw(0xAF);
    QTest::newRow("overlong 4 bytes")
        << QByteArray("\xF0\x80\x80\xAF") << raw(0xF0) + raw(0x80) + raw(0x80) + raw(0xAF);
    // ED A0 80 would decode to the surrogate D800. If such sequences were accepted, ED B2 83 would
    // give U+DC83, the same unit as the raw byte 83, and the two could not be told apart.
    QTest::newRow("encoded surrogate ED A0 80")
        << QByteArray("\xED\xA0\x80") << raw(0xED) + raw(0xA0) + raw(0x80);
    QTest::newRow("encoded surrogate ED BF BF")
        << QByteArray("\xED\xBF\xBF") << raw(0xED) + raw(0xBF) + raw(0xBF);
    // These bytes would mean U+110000, the first value past the Unicode range.
    QTest::newRow("past U+10FFFF F4 90 80 80")
        << QByteArray("\xF4\x90\x80\x80") << raw(0xF4) + raw(0x90) + raw(0x80) + raw(0x80);
    QTest::newRow("mixed UTF-8 and raw")
        << QByteArray("/ユーザー/\x83\x65\xFF/写真.bmp")
        << utf8("/ユーザー/") + raw(0x83) + "e" + raw(0xFF) + utf8("/写真.bmp");
}

// Besides both directions, holdsRawBytes must be true exactly when the bytes are not valid UTF-8,
// so real surrogate pairs must not set it off.
void TestPaths::bytesRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, path);
    QCOMPARE(platform::pathFromBytes(bytes), path);
    QCOMPARE(platform::pathToBytes(path), bytes);
    QCOMPARE(platform::holdsRawBytes(path), !QUtf8StringView(bytes).isValidUtf8());
}

void TestPaths::displayPath_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("UTF-8") << QByteArray("/home/ユーザー/写真.bmp") << utf8("/home/ユーザー/写真.bmp");
    QTest::newRow("UTF-8 emoji") << QByteArray("/写真📁/💀.bmp") << utf8("/写真📁/💀.bmp");
    // The two encodings meet in one path: the folder stays UTF-8 while the file name is read as
    // Shift_JIS, so the path cannot be decoded as a whole with either.
    QTest::newRow("Shift_JIS name in a UTF-8 folder")
        << QByteArray("/home/ユーザー/\x83\x65\x83\x58\x83\x67.bmp") << utf8("/home/ユーザー/テスト.bmp");
    QTest::newRow("Shift_JIS folder and name")
        << QByteArray("/\x8E\xCA\x90\x5E/\x83\x65\x83\x58\x83\x67.bmp") << utf8("/写真/テスト.bmp");
    QTest::newRow("half-width katakana") << QByteArray("/tmp/\xB1\xB2.bmp") << utf8("/tmp/ｱｲ.bmp");
    QTest::newRow("lone FF") << QByteArray("/tmp/a\xFF.bmp") << utf8("/tmp/a\uFFFD.bmp");
    // A single byte that does not fit stops the Shift_JIS reading of the whole name: the valid
    // pairs before FF also fall back to a replacement character for each 83, with the ASCII
    // letters kept.
    QTest::newRow("Shift_JIS then FF")
        << QByteArray("/tmp/\x83\x65\x83\x58\x83\x67\xFF")
        << "/tmp/" + utf8("\uFFFD") + "e" + utf8("\uFFFD") + "X" + utf8("\uFFFD") + "g" + utf8("\uFFFD");
    // One replacement character for each byte, not one for the sequence.
    QTest::newRow("encoded surrogate") << QByteArray("/\xED\xA0\x80/a") << utf8("/\uFFFD\uFFFD\uFFFD/a");
    // The valid character before FF is still shown; only the stray byte is replaced.
    QTest::newRow("UTF-8 and a byte that is neither") << QByteArray("/写真/テ\xFF") << utf8("/写真/テ\uFFFD");
}

void TestPaths::displayPath()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
#ifdef Q_OS_WIN
    // Windows gives every name as UTF-16, so no path of its holds bytes to read as Shift_JIS, and its
    // Qt has no Shift_JIS decoder: such bytes show as replacement characters there.
    if (!QUtf8StringView(bytes).isValidUtf8() && !shown.contains(QChar::ReplacementCharacter))
        QSKIP("names on Windows are UTF-16, never Shift_JIS bytes");
#endif
    QCOMPARE(platform::displayPath(platform::pathFromBytes(bytes)), shown);
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
