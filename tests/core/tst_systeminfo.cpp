/*
 * Checks the reading of one registry value as text, and the two-step search for the
 * system-information program built on such values, against a fake registry. The search takes the
 * first key's value as the program itself. If that value is not read, it takes the second key's
 * value as a folder, joins the tool's name to it and asks a callback whether that file exists. An
 * unreadable first value ends the search at once. The fake records the keys opened and the
 * callback the files tested, so the rows fix the route as well as the result.
 */
#include "core/SystemInfo.h"
#include "support/FakeRegistry.h"

#include <QtTest>

namespace registry = platform::registry;

namespace {

// This and secondKey have to match the paths the search opens character for character, because
// they both fill the fake and form the expected list of opened keys.
QString firstKey()
{
    return QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)");
}
QString secondKey()
{
    return QStringLiteral(R"(SOFTWARE\Microsoft\Shared Tools Location)");
}

} // namespace

// Lets the nested enum be stored in a test column; the macro has to stand at global scope.
Q_DECLARE_METATYPE(RegistryText::Outcome)

// The registry read and the search for the system-information tool, without the dialog.
class TestSystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void readRegistryText_data();
    void readRegistryText();
    void systemInfoProgram_data();
    void systemInfoProgram();
};

void TestSystemInfo::readRegistryText_data()
{
    QTest::addColumn<RegistryEntry>("entry");
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<RegistryText::Outcome>("outcome");
    // Kept apart from the text because a missing text and an empty one look the same once value_or
    // has replaced the missing one.
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("text");

    using Outcome = RegistryText::Outcome;
    QTest::newRow("REG_SZ") << stringEntry("C:\\Tools\\msinfo32.exe") << true << Outcome::Read << true
                            << R"(C:\Tools\msinfo32.exe)";
    QTest::newRow("REG_SZ Japanese") << stringEntry("ツール") << true << Outcome::Read << true << "ツール";
    QTest::newRow("REG_DWORD 300") << RegistryEntry { int(registry::TypeDword), dwordBytes(300) } << true
                                   << Outcome::Read << true << "300";
    QTest::newRow("REG_DWORD 261") << RegistryEntry { int(registry::TypeDword), dwordBytes(261) } << true
                                   << Outcome::Read << true << "261";
    // Outcome and text are separate answers: a type that gives no text still counts as read, and
    // the search below depends on that.
    QTest::newRow("REG_EXPAND_SZ is read, without a text")
        << RegistryEntry { int(registry::TypeExpandString), "%ProgramFiles%\\x.exe" } << true << Outcome::Read
        << false << "";
    // With its NUL the value takes 1024 bytes, the largest size that is read whole.
    QTest::newRow("1023 bytes and NUL: read whole")
        << stringEntry(QByteArray(1023, 'a')) << true << Outcome::Read << true << QString(1023, 'a');
    // One character more makes 1025 bytes with the NUL, and the value counts as not read, just
    // like a missing one.
    QTest::newRow("1024 bytes and NUL: too long")
        << stringEntry(QByteArray(1024, 'a')) << true << Outcome::NotRead << false << "";
    QTest::newRow("1025 bytes and NUL: too long")
        << stringEntry(QByteArray(1025, 'a')) << true << Outcome::NotRead << false << "";
    // These 1024 bytes are within the size limit but have no NUL, which gives Unreadable instead
    // of NotRead. The search treats the two differently.
    QTest::newRow("1024 bytes, no NUL") << RegistryEntry { int(registry::TypeString), QByteArray(1024, 'a') }
                                        << true << Outcome::Unreadable << false << "";
    QTest::newRow("no such value") << RegistryEntry {} << true << Outcome::NotRead << false << "";
    QTest::newRow("no such key") << RegistryEntry {} << false << Outcome::NotRead << false << "";
}

void TestSystemInfo::readRegistryText()
{
    QFETCH(RegistryEntry, entry);
    QFETCH(bool, keyExists);
    QFETCH(RegistryText::Outcome, outcome);
    QFETCH(bool, hasText);
    QFETCH(QString, text);

    FakeRegistry fake;
    // Indexing alone creates the key without values, which sets a missing value apart from a
    // missing key.
    if (keyExists)
        fake.keys[firstKey()];
    fake.set(firstKey(), "PATH", entry);
    // The leading :: is needed because the test slot of the same name hides the free function.
    const RegistryText read = ::readRegistryText(fake, registry::LocalMachine, firstKey(), "PATH");
    QCOMPARE(read.outcome, outcome);
    QCOMPARE(read.text.has_value(), hasText);
    QCOMPARE(read.text.value_or(QString()), text);
    // Opened read-only, and closed again however the reading ended.
    QCOMPARE(fake.rights, QList<std::uint32_t>({ registry::KeyRead }));
    QVERIFY(fake.handles.empty());
}

void TestSystemInfo::systemInfoProgram_data()
{
    QTest::addColumn<RegistryEntry>("first");
    QTest::addColumn<RegistryEntry>("second");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("files"); // those that exist
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("keysOpened");
    QTest::addColumn<QStringList>("filesTested");

    // Lists are compared in order, so this also states that the first key is opened before the
    // second.
    const QStringList both = { firstKey(), secondKey() };
    const QStringList firstOnly = { firstKey() };
    const RegistryEntry none;
    const RegistryEntry tools = stringEntry(R"(C:\Tools)");
    const QString inTools = QStringLiteral(R"(C:\Tools\MSINFO32.EXE)");
    const QChar backslash = QLatin1Char('\\');

    // No file exists in this row, yet the program is found: the first value is returned as it
    // stands and the second key is never opened.
    QTest::newRow("first names a program: taken without a file test")
        << stringEntry(R"(C:\Program Files\msinfo32.exe)") << tools << backslash << QStringList {} << true
        << R"(C:\Program Files\msinfo32.exe)" << firstOnly << QStringList {};
    QTest::newRow("first missing, the folder holds the tool")
        << none << tools << backslash << QStringList { inTools } << true << inTools << both
        << QStringList { inTools };
    QTest::newRow("the folder joined with the separator given")
        << none << stringEntry("/opt/msinfo") << QChar('/') << QStringList { "/opt/msinfo/MSINFO32.EXE" }
        << true << "/opt/msinfo/MSINFO32.EXE" << both << QStringList { "/opt/msinfo/MSINFO32.EXE" };
    QTest::newRow("a folder ending in a separator gets another")
        << none << stringEntry(R"(C:\Tools\)") << backslash << QStringList { R"(C:\Tools\\MSINFO32.EXE)" }
        << true << R"(C:\Tools\\MSINFO32.EXE)" << both << QStringList { R"(C:\Tools\\MSINFO32.EXE)" };
    QTest::newRow("the folder without the tool")
        << none << tools << backslash << QStringList {} << false << "" << both << QStringList { inTools };
    QTest::newRow("both missing") << none << none << backslash << QStringList {} << false << "" << both
                                  << QStringList {};
    // The value is read but has no text, so the search ends with a result that is present and
    // empty, although the folder holds the tool.
    QTest::newRow("first of another type: found and empty")
        << RegistryEntry { int(registry::TypeExpandString), QByteArray("%SystemRoot%\\msinfo32.exe\0", 27) }
        << tools << backslash << QStringList { inTools } << true << "" << firstOnly << QStringList {};
    // Too long means not read, so the search goes on to the second key as if the first value were
    // missing.
    QTest::newRow("first too long for the buffer: the folder is tried")
        << stringEntry(QByteArray(1024, 'p')) << tools << backslash << QStringList { inTools } << true
        << inTools << both << QStringList { inTools };
    // Here the bytes have no NUL. Unreadable stops the search, even though the folder would have
    // led to an existing file.
    QTest::newRow("first unreadable: nothing, the folder not read")
        << RegistryEntry { int(registry::TypeString), QByteArray(1024, 'p') } << tools << backslash
        << QStringList { inTools } << false << "" << firstOnly << QStringList {};
    // A folder value without text counts as an empty folder, so only the separator comes before
    // the tool's name.
    QTest::newRow("folder of another type: the tool at the top")
        << none << RegistryEntry { int(registry::TypeQword), dwordBytes(1) + dwordBytes(0) } << backslash
        << QStringList { R"(\MSINFO32.EXE)" } << true << R"(\MSINFO32.EXE)" << both
        << QStringList { R"(\MSINFO32.EXE)" };
    // Unlike the row above, an unreadable folder leads to no file test at all.
    QTest::newRow("folder unreadable")
        << none << RegistryEntry { int(registry::TypeString), QByteArray(1024, 'p') } << backslash
        << QStringList {} << false << "" << both << QStringList {};
}

void TestSystemInfo::systemInfoProgram()
{
    QFETCH(RegistryEntry, first);
    QFETCH(RegistryEntry, second);
    QFETCH(QChar, separator);
    QFETCH(QStringList, files);
    QFETCH(bool, found);
    QFETCH(QString, program);
    QFETCH(QStringList, keysOpened);
    QFETCH(QStringList, filesTested);

    FakeRegistry fake;
    fake.set(firstKey(), "PATH", first);
    fake.set(secondKey(), "MSINFO", second);
    QStringList tested;
    // Notes each path before answering, so failed tests are recorded too. The match with files is
    // exact, including case.
    const auto exists = [&](const QString& path) {
        tested << path;
        return files.contains(path);
    };
    const std::optional<QString> result = ::systemInfoProgram(fake, exists, separator);
    // Compared first because an empty program and no program both become an empty string in the
    // next comparison.
    QCOMPARE(result.has_value(), found);
    QCOMPARE(result.value_or(QString()), program);
    QCOMPARE(fake.opened, keysOpened);
    QCOMPARE(tested, filesTested);
    QVERIFY(fake.handles.empty());
}

QTEST_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
