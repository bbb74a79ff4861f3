/*
 * Drives platform::SettingsStore against real files: a test makes a temporary folder, points a
 * store at it, and compares what get returns, what save reports and which bytes end up in the file
 * that fileOf names. Contents are planted with writeFile and inspected with readFile, so the file
 * is judged apart from the store's own reading. A slot ending in _data fills a table, and the slot
 * without that ending fetches its columns by name, once per row. The damage tests also follow the
 * copies that save puts beside the file and lastKeptDamagedCopy reports.
 */
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The settings store: values survive, saves reach the disk at once, damaged stores give defaults.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void absentGivesDefault();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void textIsStoredAsText_data();
    void textIsStoredAsText();
    void saveIsOnDiskAtOnce();
    void damagedStoreGivesDefaults_data();
    void damagedStoreGivesDefaults();
    void parsedStoreGivesItsValues_data();
    void parsedStoreGivesItsValues();
    void damagedFileIsKeptBeforeItIsWrittenOver();
    void laterDamageKeepsEarlierCopies();
    void damagedMeansWhatQSettingsCannotParse();
    void unwritableStoreReportsFailure();
    void userStoreFollowsXdgConfigHome();
    void leftoversOfCutSaves_data();
    void leftoversOfCutSaves();
};

namespace {
// fileOf spells this name out again as folder and file name; the two must change together.
constexpr QLatin1String app("Pikomiru");
// Has to match the [Setting] header in the hand-written contents, or the values planted there
// would not be found.
constexpr QLatin1String section("Setting");

// Composes the path without creating anything, so absentGivesDefault can use it to show that no
// file appeared.
QString fileOf(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("Pikomiru/Pikomiru.conf"));
}

// Creates missing parent folders and replaces what the file held. A failed check marks the test as
// failed but returns from this helper alone, so the caller runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// callers compare with content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A store's file holding each of the three settings, with the damage given.
QByteArray allThree()
{
    // The header line is exactly ten bytes, newline included. The last row of
    // parsedStoreGivesItsValues_data cuts it off with mid(10) and depends on that length.
    return QByteArrayLiteral("[Setting]\nTarget=Picture\nPreview=On\nFolder=/home/u/pics/\n");
}
} // namespace

// An empty default must come back empty as well; the comparison with QString() holds for a null
// and for an empty string, so it does not tell them apart.
void TestSettings::absentGivesDefault()
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image"));
    QCOMPARE(store.get(app, section, "Folder", ""), QString());
    QVERIFY(!QFile::exists(fileOf(dir))); // reading writes nothing
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "Picture";
    QTest::newRow("empty") << "";
    // The backslash is the escape character of the INI format, and the one at the very end would
    // swallow whatever follows it if it were written unescaped.
    QTest::newRow("Windows folder") << R"(C:\写真\2024 夏\)";
    // Comma, semicolon and equals sign all mean something in a QSettings file: a list separator, a
    // comment and the end of a key.
    QTest::newRow("Linux folder") << "/home/ユーザー/pics, old;new=1/";
    QTest::newRow("quotes and hash") << R"("a" #b ;c)";
    QTest::newRow("ERROR") << "ERROR";
    // QSettings marks its own encoded values with a leading @, so plain text of that shape must
    // not come back decoded.
    QTest::newRow("text like a stored byte array") << "@ByteArray(/tmp/x)";
    QTest::newRow("emoji folder") << "/home/u/📁 写真/";
    // These bytes are not valid UTF-8. pathFromBytes has to carry them in the QString in a form
    // that the store can write and read back unchanged.
    QTest::newRow("Shift_JIS folder name") << platform::pathFromBytes("/home/u/\x83\x65\x83\x58\x83\x67/");
    QTest::newRow("lone FF byte") << platform::pathFromBytes("/tmp/a\xFF/");
    QTest::newRow("mixed UTF-8 and raw, INI specials")
        << platform::pathFromBytes("/home/ユーザー/\x83\x65\x83\x58 ;\"=[x\n\\\xFF/");
}

// Checks the value twice: through a second store on the same folder, then through a copy of the
// file under a path this process has not read before.
void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    {
        // The inner scope destroys the first store before the second one reads, so nothing held in
        // the first object can supply the value.
        platform::SettingsStore store(dir.path());
        QVERIFY(store.save(app, section, "Folder", value));
    }
    platform::SettingsStore again(dir.path());
    QCOMPARE(again.get(app, section, "Folder", "default"), value);
    // QSettings serves a file it has written from memory; the next start of the program parses it.
    QTemporaryDir next;
    writeFile(fileOf(next), readFile(fileOf(dir)));
    QCOMPARE(platform::SettingsStore(next.path()).get(app, section, "Folder", "default"), value);
}

// Stores written before raw bytes were kept, and scripts that read the file, see the same text.
void TestSettings::textIsStoredAsText_data()
{
    QTest::addColumn<QString>("value");
    // The raw-byte row gives just the start of its line, without a newline, because the encoded
    // bytes follow; the text rows give the line to its end.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("UTF-8 folder") << "/home/ユーザー/pics/" << QByteArray("Folder=/home/ユーザー/pics/\n");
    QTest::newRow("emoji folder") << "/home/u/📁/" << QByteArray("Folder=/home/u/📁/\n");
    QTest::newRow("Shift_JIS folder")
        << platform::pathFromBytes("/tmp/\x83\x65\x83\x58\x83\x67/") << QByteArray("Folder=@ByteArray(");
}

void TestSettings::textIsStoredAsText()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    QVERIFY(store.save(app, section, "Folder", value));
    // QSettings ends its lines with CR LF on Windows.
    const QByteArray text = readFile(fileOf(dir)).replace("\r\n", "\n");
    // The leading newline ties the match to the start of a line, so the key cannot match as the
    // tail of a longer one. It relies on the section header standing above.
    QVERIFY2(text.contains("\n" + line), text.constData());
}

// The store is still alive while the file is read, so a write put off until its destructor would
// fail here.
void TestSettings::saveIsOnDiskAtOnce()
{
    QTemporaryDir dir;
    platform::SettingsStore store(dir.path());
    QVERIFY(store.save(app, section, "Preview", "On"));
    QFile file(fileOf(dir));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("[Setting]"));
    QVERIFY(text.contains("Preview=On"));
}

void TestSettings::damagedStoreGivesDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // The length is passed because the first byte is NUL; a plain conversion from the literal
    // would stop there and give an empty array.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[[\x01=\x02\n\x00", 12);
    QTest::newRow("unclosed section") << QByteArray("[Setting\nTarget=Picture\n");
    QTest::newRow("empty file") << QByteArray();
    // The first section is sound by itself, yet Target must read as the default: damage anywhere
    // in the file discounts all of it.
    QTest::newRow("later section unclosed") << QByteArray("[Setting]\nTarget=Picture\nPreview=On\n[Other");
    // The reverse case: three good settings after the garbage must not be picked out of it.
    QTest::newRow("garbage before a whole section") << "\x01\xfe\xffPK\x03\x04 junk\n" + allThree();
    QTest::newRow("line without '='") << allThree() + "Folder\n";
    QTest::newRow("zero-filled tail") << allThree() + QByteArray(40, '\0');
    // The '=' makes the line look like a key with a value, so a check for lines lacking '=' would
    // miss it. The NULs again call for an explicit length.
    QTest::newRow("NUL in a line with '='") << allThree() + QByteArray("\0\0=\0\n", 5);
}

// Expects the default for each of the three settings whatever the file still holds, and then that
// a save starts afresh instead of merging with the remains.
void TestSettings::damagedStoreGivesDefaults()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeFile(fileOf(dir), content);
    // QSettings reports a parse error only to the first reader of a file: every read must agree.
    for (int pass = 0; pass < 2; ++pass) {
        // A new store per pass makes the second read independent of the first object, while the
        // process and anything QSettings remembers stay the same.
        platform::SettingsStore store(dir.path());
        QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image"));
        QCOMPARE(store.get(app, section, "Preview", "Off"), QStringLiteral("Off"));
        QCOMPARE(store.get(app, section, "Folder", "none"), QStringLiteral("none"));
    }
    platform::SettingsStore store(dir.path());
    // A save still succeeds, and says so.
    QVERIFY(store.save(app, section, "Target", "Picture"));
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Picture"));
    // What the damaged file half held does not come back with the save.
    QCOMPARE(store.get(app, section, "Preview", "Off"), QStringLiteral("Off"));
    // In the rows built on allThree the old file did hold a Folder, so this would give
    // /home/u/pics/ if the save had carried the remains over.
    QCOMPARE(store.get(app, section, "Folder", "none"), QStringLiteral("none"));
}

// Files QSettings parses in full, though not written by it, are not damage.
void TestSettings::parsedStoreGivesItsValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("as written") << allThree();
    QTest::newRow("CR LF") << QByteArray(
        "[Setting]\r\nTarget=Picture\r\nPreview=On\r\nFolder=/home/u/pics/\r\n");
    // Also covers a comment after a value, which must be cut so that Target reads "Picture", and a
    // last line without a newline.
    QTest::newRow("comments and blank lines") << QByteArray(
        "; mine\n\n[Setting]\n  ; why\nTarget=Picture ; big\nPreview=On\n\nFolder=/home/u/pics/");
    QTest::newRow("spaces around '='")
        << QByteArray("[Setting]\nTarget = Picture\nPreview=On\nFolder=/home/u/pics/\n");
    QTest::newRow("other sections") << "[General]\nx=1\n" + allThree() + "[Other]\n;\n";
    // With the ten header bytes cut off, the three settings follow A inside the one [Setting]
    // section. The second '=' is inside quotes and belongs to the value "b=c".
    QTest::newRow("quoted '=' after one outside") << "[Setting]\nA=\"b=c\"\n" + allThree().mid(10);
}

// The counterpart to damagedStoreGivesDefaults: the planted values must be read, and a save must
// change its own key and leave the others.
void TestSettings::parsedStoreGivesItsValues()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeFile(fileOf(dir), content);
    platform::SettingsStore store(dir.path());
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Picture"));
    QCOMPARE(store.get(app, section, "Preview", "Off"), QStringLiteral("On"));
    QCOMPARE(store.get(app, section, "Folder", "none"), QStringLiteral("/home/u/pics/"));
    QVERIFY(store.save(app, section, "Preview", "Off"));
    // An empty name means that the save found nothing to keep; a false alarm about a readable file
    // would show here.
    QCOMPARE(store.lastKeptDamagedCopy(), QString());
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Picture"));
    QCOMPARE(store.get(app, section, "Folder", "none"), QStringLiteral("/home/u/pics/"));
}

void TestSettings::damagedFileIsKeptBeforeItIsWrittenOver()
{
    QTemporaryDir dir;
    QByteArray garbage;
    // 151 is odd, so the first 256 steps pass through each byte value once (7, 158, 53, ...), and
    // the garbage contains NUL, line ends and brackets alike.
    for (int i = 0; i < 300; ++i)
        garbage += char((i * 151 + 7) % 256);
    // A readable section after the garbage makes the file worth keeping: the folder in it is what
    // the user could still recover from the copy.
    const QByteArray damaged = garbage + "\n[Setting]\nFolder=/home/u/pics/\n";
    writeFile(fileOf(dir), damaged);
    platform::SettingsStore store(dir.path());
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image")); // reading keeps nothing
    QVERIFY(!QFile::exists(fileOf(dir) + ".damaged"));

    QVERIFY(store.save(app, section, "Target", "Picture"));
    QCOMPARE(store.lastKeptDamagedCopy(), fileOf(dir) + ".damaged");
    QCOMPARE(readFile(fileOf(dir) + ".damaged"), damaged);
    // A copy open to more users than the original would expose its contents, and a stricter one
    // could lock its owner out.
    QCOMPARE(QFile(fileOf(dir) + ".damaged").permissions(), QFile(fileOf(dir)).permissions());

    // The file is whole again: the next save has nothing to keep.
    QVERIFY(store.save(app, section, "Preview", "On"));
    // The name describes the latest save, so it is cleared when that save kept nothing.
    QCOMPARE(store.lastKeptDamagedCopy(), QString());
    QCOMPARE(readFile(fileOf(dir) + ".damaged"), damaged);
    // Two files, the store and its copy; a temporary file left behind by either save would raise
    // the count.
    QCOMPARE(QDir(dir.filePath("Pikomiru")).entryList(QDir::Files).size(), 2);
}

void TestSettings::laterDamageKeepsEarlierCopies()
{
    QTemporaryDir dir;
    const QString file = fileOf(dir);
    platform::SettingsStore store(dir.path());
    // Either line planted through this has no '=', which is enough to count as damage. Each call
    // overwrites the store's file first, so the save meets fresh damage although an earlier save
    // had made the file whole.
    const auto damageAndSave = [&](const QByteArray& content) {
        writeFile(file, content);
        QVERIFY(store.save(app, section, "Target", "Picture"));
    };
    damageAndSave("first\n");
    QCOMPARE(store.lastKeptDamagedCopy(), file + ".damaged");
    damageAndSave("second\n");
    QCOMPARE(store.lastKeptDamagedCopy(), file + ".damaged.1");
    // The same damage again is kept once.
    damageAndSave("first\n");
    // Names are chosen by content as well as by number: ".damaged" already holds these bytes, so
    // it is reported again and no ".damaged.2" is made.
    QCOMPARE(store.lastKeptDamagedCopy(), file + ".damaged");
    // A name taken by something that is not a copy is passed over.
    QVERIFY(QFile::link(dir.filePath("nowhere"), file + ".damaged.2"));
    damageAndSave("third\n");
    QCOMPARE(store.lastKeptDamagedCopy(), file + ".damaged.3");

    QCOMPARE(readFile(file + ".damaged"), QByteArray("first\n"));
    QCOMPARE(readFile(file + ".damaged.1"), QByteArray("second\n"));
    QCOMPARE(readFile(file + ".damaged.3"), QByteArray("third\n"));
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Picture"));
}

// The store's own check against QSettings' full parse of a fresh copy, over lines made of the
// characters its syntax gives meaning to. A save keeps a copy exactly when the file is damaged.
void TestSettings::damagedMeansWhatQSettingsCannotParse()
{
    QTemporaryDir dir;
    const char alphabet[] = "[]=;\"\\\n\r \tab";
    // The fixed seed repeats the same samples on each run, so a failing one can be met again.
    QRandomGenerator random(20240601);
    for (int n = 0; n < 300; ++n) {
        QByteArray content;
        // The upper bound is exclusive: lengths run from 1 to 11. The sizeof below counts the
        // closing NUL, hence the minus one, which leaves the 12 characters listed.
        const int length = random.bounded(1, 12);
        for (int k = 0; k < length; ++k)
            content += alphabet[random.bounded(int(sizeof(alphabet) - 1))];
        const QString sample = dir.filePath(QStringLiteral("sample%1.conf").arg(n));
        writeFile(sample, content);
        // Each sample has its own path, because QSettings would serve a path it already knows from
        // memory instead of parsing it.
        QSettings fresh(sample, QSettings::IniFormat);
        // Asking for all keys takes QSettings through each section, so the status read next speaks
        // for the whole file.
        fresh.allKeys();
        const bool damaged = fresh.status() != QSettings::NoError;

        const QString folder = dir.filePath(QString::number(n));
        writeFile(folder + "/Pikomiru/Pikomiru.conf", content);
        platform::SettingsStore store(folder);
        QVERIFY(store.save(app, section, "Target", "Picture"));
        // The two sides must differ: damaged goes with a name that is not empty, sound with an
        // empty one. Percent-encoding keeps control characters visible in the failure message.
        QVERIFY2(store.lastKeptDamagedCopy().isEmpty() != damaged, content.toPercentEncoding().constData());
    }
}

void TestSettings::unwritableStoreReportsFailure()
{
    QTemporaryDir dir;
    QDir().mkpath(fileOf(dir)); // a folder where the file should be
    platform::SettingsStore store(dir.path());
    QVERIFY(!store.save(app, section, "Target", "Picture"));
    // The rejected value must not linger in memory and be served as though it had been stored.
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image"));
}

void TestSettings::userStoreFollowsXdgConfigHome()
{
#ifdef Q_OS_WIN
    QSKIP("the user's store is the registry on Windows");
#else
    QTemporaryDir dir;
    // Set before the store is constructed, so it is in place whenever the store looks it up. It
    // stays set for the rest of the process.
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    platform::SettingsStore user;
    QCOMPARE(user.location(app), fileOf(dir));
    QVERIFY(user.save(app, section, "Target", "Picture"));
    // Reading through a store given the folder outright shows that both ways of opening lead to
    // the same file and layout.
    QCOMPARE(
        platform::SettingsStore(dir.path()).get(app, section, "Target", "Image"), QStringLiteral("Picture"));
#endif
}

// The rule the rows pin down: the store's exact file name, a dot, then six letters or digits and
// nothing more, and a plain file. Each refused row breaks one part of it.
void TestSettings::leftoversOfCutSaves_data()
{
    QTest::addColumn<QString>("name"); // beside the store's file
    QTest::addColumn<QString>("kind"); // "file", "folder" or "link" (to a file elsewhere)
    QTest::addColumn<bool>("removed");
    QTest::newRow("a save's copy") << "Pikomiru.conf.TrnTAN"
                                   << "file" << true;
    QTest::newRow("with digits") << "Pikomiru.conf.a1B2c3"
                                 << "file" << true;
    QTest::newRow("five letters") << "Pikomiru.conf.TrnTA"
                                  << "file" << false;
    QTest::newRow("seven letters") << "Pikomiru.conf.TrnTANx"
                                   << "file" << false;
    QTest::newRow("not a letter") << "Pikomiru.conf.Trn-AN"
                                  << "file" << false;
    QTest::newRow("more after it") << "Pikomiru.conf.TrnTAN.bak"
                                   << "file" << false;
    QTest::newRow("another case") << "pikomiru.conf.TrnTAN"
                                  << "file" << false;
    QTest::newRow("another store") << "Other.conf.TrnTAN"
                                   << "file" << false;
    QTest::newRow("no dot") << "Pikomiru.confTrnTAN"
                            << "file" << false;
    // This name ends in seven letters after the dot, so the length alone keeps the user's rescued
    // settings from being removed.
    QTest::newRow("a damaged copy") << "Pikomiru.conf.damaged"
                                    << "file" << false;
    QTest::newRow("a folder so named") << "Pikomiru.conf.TrnTAN"
                                       << "folder" << false;
    QTest::newRow("a link so named") << "Pikomiru.conf.TrnTAN"
                                     << "link" << false;
}

void TestSettings::leftoversOfCutSaves()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString file = fileOf(dir);
    writeFile(file, allThree());
    const QString entry = QFileInfo(file).dir().filePath(name);
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(entry));
    } else if (kind == QLatin1String("link")) {
        writeFile(elsewhere, "kept");
        // Windows makes a shortcut instead, which without its .lnk ending is a plain file by that name.
        if (!QFile::link(elsewhere, entry) || !QFileInfo(entry).isSymLink())
            QSKIP("no symbolic links here");
    } else {
        writeFile(entry, allThree());
    }

    platform::SettingsStore store(dir.path());
    QCOMPARE(store.removeLeftovers(app), removed ? 1 : 0);
    // exists() follows a link to its target, so isSymLink() is asked too; otherwise a link whose
    // target had gone would pass for removed.
    QCOMPARE(QFileInfo::exists(entry) || QFileInfo(entry).isSymLink(), !removed);
    // The store itself, and anything a link leads to, stay as they were.
    QCOMPARE(readFile(file), allThree());
    QCOMPARE(store.get(app, section, QStringLiteral("Target"), QString()), QStringLiteral("Picture"));
    if (kind == QLatin1String("link"))
        QCOMPARE(readFile(elsewhere), QByteArray("kept"));
}

// Nothing here opens a window, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
