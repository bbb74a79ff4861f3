// Why a file was refused is logged, with the file, to the program's categories at debug level, and
// nothing is logged unless asked for.
#include "core/FittedPicture.h"
#include "core/PictureLoader.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

struct Logged
{
    QString category;
    QString text;
};

// What was logged meanwhile; loads log on the thread that runs them.
std::mutex loggedMutex;
QList<Logged> logged;

// Runs on whichever thread logs, so it touches the shared list only under the lock. Messages of
// other types are dropped, not passed on to the handler it replaced.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtDebugMsg)
        return;
    const std::lock_guard<std::mutex> lock(loggedMutex);
    logged.append({ QString::fromLatin1(context.category ? context.category : ""), text });
}

// Empties the list in the same locked step that hands it over, so a call whose result is ignored
// serves to clear it.
QList<Logged> takeLogged()
{
    const std::lock_guard<std::mutex> lock(loggedMutex);
    return std::exchange(logged, {});
}

} // namespace

class TestRefusals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusalIsLoggedWithItsFile_data();
    void refusalIsLoggedWithItsFile();
    void silentByDefault();

private:
    QTemporaryDir dir_;
    QtMessageHandler before_ = nullptr;
};

// The handler goes in last. If a check here fails first, before_ stays null, and installing null
// in cleanupTestCase() gives Qt's default handler.
void TestRefusals::initTestCase()
{
    QVERIFY(dir_.isValid());
    fixtures::writeFile(dir_.filePath(QStringLiteral("short.bmp")), "BM");
    QByteArray badHeader = fixtures::bmp24(fixtures::picture(QSize(2, 2), Qt::red));
    // Offset 14 is the first byte after the 14-byte file header: the low byte of the little-endian
    // size of the header that follows.
    badHeader[14] = 7; // no header has 7 bytes
    fixtures::writeFile(dir_.filePath(QStringLiteral("bad header.bmp")), badHeader);
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.bmp")));
#ifndef Q_OS_WIN
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath(QStringLiteral("fifo.bmp"))).constData(), 0600), 0);
#endif
    before_ = qInstallMessageHandler(capture);
}

void TestRefusals::cleanupTestCase()
{
    qInstallMessageHandler(before_);
    QLoggingCategory::setFilterRules(QString());
}

// Each reason need only occur somewhere in the logged text, in any case, so a single word such as
// "header" is enough.
void TestRefusals::refusalIsLoggedWithItsFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing.bmp"
                                  << "pikomiru.files"
                                  << "No such file or directory";
    QTest::newRow("folder named as a bitmap") << "folder.bmp"
                                              << "pikomiru.files"
                                              << "a folder";
#ifndef Q_OS_WIN
    QTest::newRow("FIFO") << "fifo.bmp"
                          << "pikomiru.files"
                          << "a FIFO";
#endif
    QTest::newRow("too short") << "short.bmp"
                               << "pikomiru.decoder"
                               << "file too short for a BMP header";
    QTest::newRow("damaged header") << "bad header.bmp"
                                    << "pikomiru.decoder"
                                    << "header";
}

void TestRefusals::refusalIsLoggedWithItsFile()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, reason);
    // The same spelling is used to load the file and to search the log, so separators cannot make
    // the match fail.
    const QString path = QDir::toNativeSeparators(dir_.filePath(name));
    // The wildcard turns on both categories the rows name. The rule holds for the whole process
    // until replaced.
    QLoggingCategory::setFilterRules(QStringLiteral("pikomiru.*.debug=true"));
    takeLogged();
    // Each way the program reads a file: a whole picture, a thumbnail, a file opened for the main
    // window, and the file manager's thumbnail.
    const pictures::PictureLoad whole = pictures::loadPicture({ path });
    const pictures::PictureLoad thumbnail = pictures::loadPicture({ path, QSize(40, 30) });
    const pictures::PictureFile opened(path);
    const pictures::PictureLoad fitted = pictures::loadFitted(path, 64);
    QVERIFY(!whole.ok());
    QVERIFY(!thumbnail.ok());
    QVERIFY(!opened.ok());
    QVERIFY(!fitted.ok());

    // Four reads must give exactly four lines: a read that logs twice fails the count just as a
    // silent one does.
    const QList<Logged> lines = takeLogged();
    QCOMPARE(lines.size(), 4);
    for (const Logged& line : lines) {
        QCOMPARE(line.category, category);
        QVERIFY2(line.text.contains(path), qPrintable(line.text));
        QVERIFY2(line.text.contains(reason, Qt::CaseInsensitive), qPrintable(line.text));
    }
}

void TestRefusals::silentByDefault()
{
    // Replaces the rule left by the rows of the test before, which would otherwise still let debug
    // lines through.
    QLoggingCategory::setFilterRules(QString());
    takeLogged();
    // One refusal for each category: the missing file belongs to pikomiru.files, the short one to
    // pikomiru.decoder.
    QVERIFY(!pictures::loadPicture({ dir_.filePath(QStringLiteral("missing.bmp")) }).ok());
    QVERIFY(!pictures::loadPicture({ dir_.filePath(QStringLiteral("short.bmp")) }).ok());
    QVERIFY(takeLogged().isEmpty());
}

QTEST_GUILESS_MAIN(TestRefusals)
#include "tst_refusals.moc"
