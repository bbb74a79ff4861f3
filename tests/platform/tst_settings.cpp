#include "platform/SettingsStore.h"

#include <QFile>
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
    void saveIsOnDiskAtOnce();
    void damagedStoreGivesDefaults_data();
    void damagedStoreGivesDefaults();
    void unwritableStoreReportsFailure();
    void userStoreFollowsXdgConfigHome();
};

namespace {
const QString app = QStringLiteral("Pikomiru");
const QString section = QStringLiteral("Setting");

QString fileOf(const QTemporaryDir& dir)
{
    return dir.filePath(QStringLiteral("Pikomiru/Pikomiru.conf"));
}
} // namespace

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
    QTest::newRow("Windows folder") << R"(C:\写真\2024 夏\)";
    QTest::newRow("Linux folder") << "/home/ユーザー/pics, old;new=1/";
    QTest::newRow("quotes and hash") << R"("a" #b ;c)";
    QTest::newRow("ERROR") << "ERROR";
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    {
        platform::SettingsStore store(dir.path());
        QVERIFY(store.save(app, section, "Folder", value));
    }
    platform::SettingsStore again(dir.path());
    QCOMPARE(again.get(app, section, "Folder", "default"), value);
}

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
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe[[[\x01=\x02\n\x00", 12);
    QTest::newRow("unclosed section") << QByteArray("[Setting\nTarget=Picture\n");
    QTest::newRow("empty file") << QByteArray();
}

void TestSettings::damagedStoreGivesDefaults()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Pikomiru"));
    QFile file(fileOf(dir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    platform::SettingsStore store(dir.path());
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image"));
    QCOMPARE(store.get(app, section, "Preview", "Off"), QStringLiteral("Off"));
    // A save still succeeds, and says so.
    QVERIFY(store.save(app, section, "Target", "Picture"));
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Picture"));
}

void TestSettings::unwritableStoreReportsFailure()
{
    QTemporaryDir dir;
    QDir().mkpath(fileOf(dir)); // a folder where the file should be
    platform::SettingsStore store(dir.path());
    QVERIFY(!store.save(app, section, "Target", "Picture"));
    QCOMPARE(store.get(app, section, "Target", "Image"), QStringLiteral("Image"));
}

void TestSettings::userStoreFollowsXdgConfigHome()
{
#ifdef Q_OS_WIN
    QSKIP("the user's store is the registry on Windows");
#else
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    platform::SettingsStore user;
    QCOMPARE(user.location(app), fileOf(dir));
    QVERIFY(user.save(app, section, "Target", "Picture"));
    QCOMPARE(
        platform::SettingsStore(dir.path()).get(app, section, "Target", "Image"), QStringLiteral("Picture"));
#endif
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
