/*
 * Tests the parser for registry export text and the read-only registry that answers open and query
 * calls from such an export. The parser tests mostly share one sample text that mixes good entries
 * with broken ones, and look up single values or keys in the parsed content. The later tests go
 * through ExportFileRegistry, built either from parsed content or from a function that returns a
 * file path. Small helpers build the expected bytes, since values are compared in their stored
 * form. Each test builds its own content, files and registry, so none depends on an earlier one.
 */
#include "platform/registry/ExportFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform::registry;

namespace {

// The result ends in a backslash, so callers append the subkey without a separator.
QString hklm()
{
    return QStringLiteral(R"(HKEY_LOCAL_MACHINE\)");
}

// Every value kind, continuations, comments and broken lines among good ones.
const char* const Version5 = R"reg(Windows Registry Editor Version 5.00

; a comment line
[HKEY_LOCAL_MACHINE\SOFTWARE\Pikomiru Test]
"Text"="C:\\Program Files\\Tool \"A\"\\a.exe"
"Empty"=""
"Japanese"="ピコミル"
"Hand written"="C:\Tools\x.exe"
@="default"
"Number"=dword:0000012c
"Short number"=dword:105
"Binary"=hex:01,02,ff,\
  0a,0B
"Empty binary"=hex:
"Expand"=hex(2):25,00,41,00,25,00,00,00
"Multi"=hex(7):61,00,00,00,62,00,00,00,00,00
"Qword"=hex(b):01,00,00,00,00,00,00,00 ; a trailing comment
"Long list"=hex:01,\
  02,\
  03
"Spaces" = "around the equals sign"
"Replaced"="first"
"Replaced"="second"
"Removed"="here"
"Removed"=-

; broken entries, each skipped
"Unterminated"="no closing quote
"Bad dword"=dword:xyz
"Too long dword"=dword:123456789
"Bad hex"=hex:01,zz,03
"Odd UTF-16"=hex(1):41,00,42
"No equals" "x"
Name without quotes="x"
"Junk after"="text" junk
"Unknown kind"=qword:12
this line means nothing
[HKEY_LOCAL_MACHINE\SOFTWARE\Pikomiru Test\Sub\Deeper]
"Deep"="yes"
[HKEY_NOWHERE\SOFTWARE\Lost]
"Lost"="never seen"
[HKEY_LOCAL_MACHINE\SOFTWARE\Broken key
"After broken key"="not kept"
[HKLM\SOFTWARE\Short Root]
"Short"="root alias"
[HKEY_LOCAL_MACHINE\SOFTWARE\Gone]
"Gone"="soon"
[HKEY_LOCAL_MACHINE\SOFTWARE\Gone\Child]
[HKEY_LOCAL_MACHINE\SOFTWARE\Gone Too]
[HKEY_LOCAL_MACHINE\SOFTWARE\Gone!]
[-HKEY_LOCAL_MACHINE\SOFTWARE\Gone]
"After removal"="not kept"
[HKEY_CURRENT_USER\Software\Pikomiru Test]
"User"="hkcu"
)reg";

// Little-endian, lowest byte first: 300 is 0x12C and gives 2C 01 00 00.
QByteArray dword(quint32 number)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((number >> (8 * i)) & 0xFF);
    return bytes;
}

// Text values are expected as UTF-8 with one closing NUL, so an empty string is a single zero byte
// and not an empty array.
QByteArray sz(const QString& text)
{
    return text.toUtf8() + '\0';
}

// True only when the file opened and took all the bytes. The file is closed on return, so a reader
// that follows sees the whole content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The mark FF FE comes first, then two bytes for each UTF-16 unit: "A" gives FF FE 41 00. One
// caller cuts the mark off again with mid(2).
QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

class TestRegistryExport : public QObject
{
    Q_OBJECT
private slots:
    void values_data();
    void values();
    void keys_data();
    void keys();
    void headers_data();
    void headers();
    void regedit4HexTextKeepsBytes();
    void garbageNeverCrashes();

    void fileEncodings_data();
    void fileEncodings();
    void missingOrUnusableFile_data();
    void missingOrUnusableFile();

    void openKeyIsReadOnly_data();
    void openKeyIsReadOnly();
    void bufferSize_data();
    void bufferSize();
    void handles();
    void fileReadAfreshAtEachOpen();
};

// Rows with found set to false carry a dummy type and data, which the test does not compare.
void TestRegistryExport::values_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");

    const QString test = hklm() + QStringLiteral(R"(SOFTWARE\Pikomiru Test)");
    QTest::newRow("string with escapes")
        << test << "Text" << true << TypeString << sz(QStringLiteral(R"(C:\Program Files\Tool "A"\a.exe)"));
    QTest::newRow("empty string") << test << "Empty" << true << TypeString << sz(QString());
    QTest::newRow("Japanese string") << test << "Japanese" << true << TypeString
                                     << sz(QStringLiteral("ピコミル"));
    // A backslash before another character, as in "C:\Tools", is no escape and stays as it is.
    QTest::newRow("lone backslashes kept")
        << test << "Hand written" << true << TypeString << sz(QStringLiteral(R"(C:\Tools\x.exe)"));
    // The entry written as @ is stored under the empty name.
    QTest::newRow("default value") << test << "" << true << TypeString << sz(QStringLiteral("default"));
    QTest::newRow("dword") << test << "Number" << true << TypeDword << dword(300);
    // The digits are hexadecimal even when fewer than eight are given: 105 is 1 * 256 + 5 = 261.
    QTest::newRow("dword with fewer digits") << test << "Short number" << true << TypeDword << dword(261);
    // The closing backslash joins the next line, whose indentation is skipped, and both cases of
    // hex digits are read.
    QTest::newRow("hex over a continuation")
        << test << "Binary" << true << TypeBinary << QByteArray("\x01\x02\xff\x0a\x0b", 5);
    // A value with no bytes still exists; found separates it from a value that is absent.
    QTest::newRow("empty hex") << test << "Empty binary" << true << TypeBinary << QByteArray();
    // The eight bytes 25 00 41 00 25 00 00 00 are "%A%" and a NUL in UTF-16, stored as four bytes
    // of UTF-8. The explicit length keeps the NUL in the expected data.
    QTest::newRow("expandable string from UTF-16")
        << test << "Expand" << true << TypeExpandString << QByteArray("%A%\0", 4);
    // Ten bytes of UTF-16 become five: "a", NUL, "b", NUL and the NUL that ends the list.
    QTest::newRow("multi-string from UTF-16")
        << test << "Multi" << true << TypeMultiString << QByteArray("a\0b\0\0", 5);
    // Only text kinds are converted from UTF-16; these eight bytes stay as written, and the
    // comment after the semicolon is dropped.
    QTest::newRow("hex(b) with a trailing comment")
        << test << "Qword" << true << TypeQword << QByteArray("\x01\0\0\0\0\0\0\0", 8);
    QTest::newRow("several continuations")
        << test << "Long list" << true << TypeBinary << QByteArray("\x01\x02\x03", 3);
    QTest::newRow("spaces around =") << test << "Spaces" << true << TypeString
                                     << sz(QStringLiteral("around the equals sign"));
    QTest::newRow("the last of two wins")
        << test << "Replaced" << true << TypeString << sz(QStringLiteral("second"));
    // The whole key path is put in upper case and the name in mixed case, so both lookups must
    // ignore case.
    QTest::newRow("names ignore case") << test.toUpper() << "nUMBER" << true << TypeDword << dword(300);
    // An entry of the form "name"=- deletes the value read earlier under that name.
    QTest::newRow("removed value") << test << "Removed" << false << 0u << QByteArray();
    QTest::newRow("deeper key") << test + QStringLiteral(R"(\Sub\Deeper)") << "Deep" << true << TypeString
                                << sz(QStringLiteral("yes"));
    // The file writes this root as HKLM while the lookup uses the long name, so both must lead to
    // the same key.
    QTest::newRow("short root name") << hklm() + QStringLiteral(R"(SOFTWARE\Short Root)") << "Short" << true
                                     << TypeString << sz(QStringLiteral("root alias"));
    QTest::newRow("current user") << QStringLiteral(R"(HKEY_CURRENT_USER\Software\Pikomiru Test)") << "User"
                                  << true << TypeString << sz(QStringLiteral("hkcu"));

    // Each of these entries is malformed in its own way, for example nine digits for a dword, or
    // three bytes where UTF-16 needs pairs. It must be missing altogether, not kept in part.
    for (const char* broken : { "Unterminated", "Bad dword", "Too long dword", "Bad hex", "Odd UTF-16",
             "No equals", "Junk after", "Unknown kind" })
        QTest::newRow(broken) << test << broken << false << 0u << QByteArray();
    // The key line without its closing bracket must end the current key. Otherwise its value could
    // land in the last key that was accepted, Sub\Deeper, which is where this row looks for it.
    QTest::newRow("value after a broken key line")
        << test + QStringLiteral(R"(\Sub\Deeper)") << "After broken key" << false << 0u << QByteArray();
}

void TestRegistryExport::values()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);

    // The sample holds Japanese text as UTF-8, so it is decoded as such before parsing. The
    // content is a named local because the value pointer below is used while it is alive.
    const ExportContent content = parseRegistryExport(QString::fromUtf8(Version5));
    const ExportValue* value = content.value(keyPath(key), name);
    QCOMPARE(value != nullptr, found);
    // Reached with a null pointer only when the row expects no value, as the comparison above
    // leaves the test on a mismatch.
    if (!value)
        return;
    QCOMPARE(value->type, type);
    QCOMPARE(value->data, data);
}

void TestRegistryExport::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("exists");

    QTest::newRow("listed") << hklm() + R"(SOFTWARE\Pikomiru Test)" << true;
    // Sub has no line of its own in the sample; it exists because Sub\Deeper does.
    QTest::newRow("only its child listed") << hklm() + R"(SOFTWARE\Pikomiru Test\Sub)" << true;
    QTest::newRow("parent of all") << hklm() + "SOFTWARE" << true;
    // A parent's name must end where a backslash follows, so "Pikomiru" is not a parent of
    // "Pikomiru Test".
    QTest::newRow("prefix of a name is no parent") << hklm() + R"(SOFTWARE\Pikomiru)" << false;
    QTest::newRow("removed with its values") << hklm() + R"(SOFTWARE\Gone)" << false;
    // The removal line names only the parent, yet the child listed before it must go too.
    QTest::newRow("removed below a removed key") << hklm() + R"(SOFTWARE\Gone\Child)" << false;
    // A space (0x20) and "!" (0x21) sort before the backslash (0x5C), so "gone too" and "gone!"
    // stand between "gone" and "gone\child" in sorted order. Removing a key with its children must
    // pass over these neighbours without deleting them or stopping at them.
    QTest::newRow("name sorting between a removed key and its children")
        << hklm() + R"(SOFTWARE\Gone Too)" << true;
    QTest::newRow("name sorting before a removed key's children") << hklm() + R"(SOFTWARE\Gone!)" << true;
    QTest::newRow("never listed") << hklm() + R"(SOFTWARE\Microsoft)" << false;
    QTest::newRow("unknown root") << R"(HKEY_NOWHERE\SOFTWARE\Lost)" << false;
}

void TestRegistryExport::keys()
{
    QFETCH(QString, key);
    QFETCH(bool, exists);
    const ExportContent content = parseRegistryExport(QString::fromUtf8(Version5));
    const QString path = keyPath(key);
    // An empty path counts as no key, so hasKey is asked only about a path that could be formed.
    QCOMPARE(!path.isEmpty() && content.hasKey(path), exists);
}

void TestRegistryExport::headers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");

    const QString body = QStringLiteral("\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"x\"\n");
    QTest::newRow("version 5") << "Windows Registry Editor Version 5.00" + body << true;
    QTest::newRow("REGEDIT4") << "REGEDIT4" + body << true;
    // Blank lines may come before the header, with either line ending, whereas the comment line in
    // a later row makes the text unreadable.
    QTest::newRow("blank lines before the header") << "\n\r\nREGEDIT4" + body << true;
    // The line ends of the whole text are changed, so a leftover CR in the header, the key or the
    // value would show.
    QTest::newRow("CR LF lines") << QString("REGEDIT4" + body).replace("\n", "\r\n") << true;
    QTest::newRow("no header") << body << false;
    QTest::newRow("other header") << "Windows Registry Editor Version 6.00" + body << false;
    QTest::newRow("header not on the first line") << "; comment\nREGEDIT4" + body << false;
    QTest::newRow("empty") << QString() << false;
}

void TestRegistryExport::headers()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    const ExportContent content = parseRegistryExport(text);
    // Whether the header was accepted is seen only from the value: a refused text must not yield
    // it.
    QCOMPARE(content.value(keyPath(R"(HKEY_LOCAL_MACHINE\A)"), "V") != nullptr, read);
}

void TestRegistryExport::regedit4HexTextKeepsBytes()
{
    // REGEDIT4 files are not Unicode: bytes of a text value are taken as they are.
    const ExportContent content
        = parseRegistryExport("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"E\"=hex(2):41,42,00\n\"O\"=hex(1):41\n");
    const ExportValue* expand = content.value(keyPath(R"(HKEY_LOCAL_MACHINE\A)"), "E");
    QVERIFY(expand);
    QCOMPARE(expand->data, QByteArray("AB\0", 3));
    // One byte is enough here, while the version 5 sample has a text value with an odd number of
    // bytes that must be skipped.
    QVERIFY(content.value(keyPath(R"(HKEY_LOCAL_MACHINE\A)"), "O"));
}

void TestRegistryExport::garbageNeverCrashes()
{
    // Fragments of a valid file cut and joined at random, and random characters.
    const QString valid = QString::fromUtf8(Version5);
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        // Without a valid header the parser would turn the text down, and the fragments would go
        // untested.
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\n");
        for (int piece = 0; piece < 20; ++piece) {
            // The start is always inside the sample; a piece has 0 to 39 characters, and mid()
            // cuts it short at the end.
            const int from = int(random.bounded(valid.size()));
            text += valid.mid(from, int(random.bounded(40)));
            // About one piece in three is followed by a random character. The upper bound is
            // exclusive and keeps it below the surrogates, and starting at 1 leaves out NUL.
            if (random.bounded(3) == 0)
                text += QChar(char16_t(random.bounded(1, 0xD7FF)));
        }
        const ExportContent content = parseRegistryExport(text);
        // Besides surviving, the parser must keep a rule: each stored key starts with a root name
        // in lower case, whatever the input was.
        for (const auto& [key, values] : content.keys)
            QVERIFY(key.startsWith("hkey_"));
    }
}

void TestRegistryExport::fileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Key, name and data all hold characters outside ASCII, so a wrongly guessed encoding makes
    // the lookup fail.
    const QString text
        = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Ä]\r\n"
                         "\"名前\"=\"ピコミル\"\r\n");
    QTest::newRow("UTF-16 with byte-order mark, as regedit writes") << utf16le(text);
    // With the mark cut off, the encoding has to be recognised from the bytes that follow.
    QTest::newRow("UTF-16 without byte-order mark") << utf16le(text).mid(2);
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TestRegistryExport::fileEncodings()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    QVERIFY(writeFile(path, bytes));
    const ExportContent content = readRegistryExport(path);
    const ExportValue* value
        = content.value(keyPath(QStringLiteral("HKEY_LOCAL_MACHINE\\Ä")), QStringLiteral("名前"));
    QVERIFY(value);
    QCOMPARE(value->data, sz(QStringLiteral("ピコミル")));
}

void TestRegistryExport::missingOrUnusableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.reg";
    QTest::newRow("a folder") << "folder";
    // For this row the path function returns an empty string instead of a path in the temporary
    // folder.
    QTest::newRow("no path") << "";
    QTest::newRow("unreadable") << "unreadable.reg";
}

void TestRegistryExport::missingOrUnusableFile()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("folder"));
    const QByteArray text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"x\"\n";
    QVERIFY(writeFile(dir.filePath("unreadable.reg"), text));
    // An empty permission set takes away all rights; it has to follow the write, which needs them.
    QFile::setPermissions(dir.filePath("unreadable.reg"), QFileDevice::Permissions());
    // Some accounts, such as root, can read the file in spite of its permissions, and then the row
    // would prove nothing.
    if (name == "unreadable.reg" && QFile(dir.filePath(name)).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");

    // The lambda refers to name and dir, which are declared before the registry and so outlive it.
    ExportFileRegistry registry([&] { return name.isEmpty() ? QString() : dir.filePath(name); });
    Key key = 0;
    QCOMPARE(registry.openKey(LocalMachine, "A", KeyRead, key), FileNotFound);
    // Without a readable file even the root, opened with an empty subkey, is reported as not
    // found.
    QCOMPARE(registry.openKey(LocalMachine, "", KeyRead, key), FileNotFound);
}

void TestRegistryExport::openKeyIsReadOnly_data()
{
    QTest::addColumn<uint>("access");
    QTest::addColumn<long>("status");
    QTest::newRow("KEY_READ") << KeyRead << Success;
    QTest::newRow("KEY_QUERY_VALUE") << KeyQueryValue << Success;
    QTest::newRow("KEY_READ | KEY_WOW64_64KEY") << (KeyRead | 0x0100u) << Success;
    // Read rights do not help a mask that also asks to write: 0x2003F contains the set-value bit
    // 0x0002, as do the two masks below.
    QTest::newRow("read and write rights (0x2003F)") << 0x2003Fu << AccessDenied;
    QTest::newRow("KEY_SET_VALUE") << 0x0002u << AccessDenied;
    QTest::newRow("KEY_ALL_ACCESS") << 0xF003Fu << AccessDenied;
}

void TestRegistryExport::openKeyIsReadOnly()
{
    QFETCH(uint, access);
    QFETCH(long, status);
    // Built from parsed content, so no file is involved.
    ExportFileRegistry registry(parseRegistryExport(QString::fromUtf8(Version5)));
    Key key = 0;
    QCOMPARE(registry.openKey(LocalMachine, R"(SOFTWARE\Pikomiru Test)", access, key), status);
}

void TestRegistryExport::bufferSize_data()
{
    QTest::addColumn<int>("length"); // characters of the text, without its NUL
    QTest::addColumn<long>("status");
    // The limit includes the NUL: 1023 + 1 = 1024 fits exactly, 1024 + 1 = 1025 does not.
    QTest::newRow("1023 and NUL fill the buffer") << 1023 << Success;
    QTest::newRow("1024 and NUL are one too many") << 1024 << MoreData;
    QTest::newRow("1025 and NUL") << 1025 << MoreData;
}

void TestRegistryExport::bufferSize()
{
    QFETCH(int, length);
    QFETCH(long, status);
    const QString text
        = QStringLiteral("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"%1\"\n").arg(QString(length, 'x'));
    ExportFileRegistry registry(parseRegistryExport(text));
    Key key = 0;
    QCOMPARE(registry.openKey(LocalMachine, "A", KeyRead, key), Success);
    const QueryResult read = registry.queryValue(key, "V", 1024);
    QCOMPARE(read.status, status);
    // A text that is too long comes back empty with its status, not cut off at the limit.
    QCOMPARE(read.data.size(), status == Success ? std::size_t(length + 1) : 0u);
}

void TestRegistryExport::handles()
{
    ExportFileRegistry registry(parseRegistryExport(QString::fromUtf8(Version5)));
    Key software = 0;
    QCOMPARE(registry.openKey(LocalMachine, "software", KeyRead, software), Success);
    Key test = 0;
    // Opened relative to the handle of its parent, in another case than in the file.
    QCOMPARE(registry.openKey(software, "PIKOMIRU TEST", KeyRead, test), Success);
    QVERIFY(test != software);
    QCOMPARE(registry.queryValue(test, "text", 1024).status, Success);
    QCOMPARE(registry.queryValue(test, "nothing", 1024).status, FileNotFound);
    // A query looks only in the handle's own key, so a value of the subkey is not found here.
    QCOMPARE(registry.queryValue(software, "Text", 1024).status, FileNotFound);
    registry.closeKey(test);
    // A closed handle is told apart from a missing value: the same query gave Success or
    // FileNotFound while it was open.
    QCOMPARE(registry.queryValue(test, "Text", 1024).status, InvalidHandle);
    Key other = 0;
    // A handle that was never given out is refused as such, before the subkey matters.
    QCOMPARE(registry.openKey(Key(12345), "x", KeyRead, other), InvalidHandle);
    QCOMPARE(registry.textFromCodePage("ピコミル"), std::string("ピコミル"));
}

void TestRegistryExport::fileReadAfreshAtEachOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.reg");
    // The lambda returns a reference to path, so path has to outlive the registry.
    ExportFileRegistry registry([&]() -> const QString& { return path; });
    Key key = 0;
    // The file does not exist yet. This failure must not be remembered, since the same registry
    // has to find the key once the file is written.
    QCOMPARE(registry.openKey(LocalMachine, "A", KeyRead, key), FileNotFound);
    QVERIFY(writeFile(path, "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"V\"=\"x\"\n"));
    QCOMPARE(registry.openKey(LocalMachine, "A", KeyRead, key), Success);
    // The data includes the closing NUL, so the expected string needs its length of 2 spelled out.
    QCOMPARE(registry.queryValue(key, "V", 1024).data, std::string("x\0", 2));
}

// No application object is created, so the code under test has to work without an event loop.
QTEST_APPLESS_MAIN(TestRegistryExport)
#include "tst_registryexport.moc"
