/*
 * Prints the main window through a private CUPS server and checks the colours of the page that
 * comes out. The server's socket path goes into the environment first, so the case without a
 * printer sees a server that does not answer yet. The next case starts cupsd, adds a PDF queue,
 * prints, waits for the job to leave the queue and renders the PDF to an image. One service
 * object, shared by the cases, holds the server process and its folder until the closing step
 * drops it.
 */
#include "support/Fixtures.h"
#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/controls/ImageControl.h"
#include "windows/main/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Full path of a CUPS or poppler tool; empty when it is not installed.
QString tool(const char* name)
{
    QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty())
        return found;
    // The system folders are a second try because cupsd and lpadmin usually live in an sbin
    // folder, which an ordinary user's PATH may leave out.
    return QStandardPaths::findExecutable(
        QString::fromLatin1(name), { "/usr/sbin", "/usr/bin", "/sbin", "/bin" });
}

#ifdef Q_OS_WIN
// Windows prints through its own spooler: the real print is checked on Linux, through CUPS.
class PrintService
{
public:
    // Never empty, so the printing case skips before it calls start(). The other members exist so
    // that the same test code compiles here.
    static QString unavailable() { return QStringLiteral("Windows has no CUPS service to print to a file"); }
    QString socket() const { return {}; }
    bool start(QString&) { return false; }
    bool addDefaultPdfPrinter() { return false; }
    bool waitIdle(int) { return false; }
    QStringList pdfs() const { return {}; }
    QString outFolder() const { return {}; }
};
#else
// A print service of the test's own: cupsd on a socket in a temporary folder, with a PDF printer
// (cups-pdf) whose output lands in a folder of the test's. cups-pdf works only as root.
class PrintService
{
public:
    QString folder() const { return dir_.path(); }
    QString socket() const { return folder() + QStringLiteral("/cups.sock"); }
    QString outFolder() const { return folder() + QStringLiteral("/out"); }

    // Why the service cannot run here, or empty.
    static QString unavailable()
    {
        if (::geteuid() != 0)
            return QStringLiteral("the PDF printer (cups-pdf) writes files only as root");
        for (const char* name : { "cupsd", "lpadmin", "lpstat", "pdftoppm" }) {
            if (tool(name).isEmpty())
                return QStringLiteral("%1 is not installed (scripts/install-deps)").arg(name);
        }
        // A CUPS backend lies outside the search path, so its file is looked up directly instead
        // of through tool().
        if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral("cups-pdf is not installed (scripts/install-deps)");
        return {};
    }

    // Writes the configuration, launches cupsd and returns true once its socket exists; on false,
    // why holds the reason. It must run before addDefaultPdfPrinter(), which needs the printer
    // name set here.
    bool start(QString& why)
    {
        // The filters run as the lp user: they must reach the folders.
        QFile::setPermissions(folder(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        for (const char* sub : { "etc", "spool", "cache", "state", "log", "out", "pdfspool" })
            QDir(folder()).mkpath(QString::fromLatin1(sub));
        // Mode 01777 lets any user create files here but delete only their own. The explicit chmod
        // is needed because the umask trims the mode of a newly made folder.
        QDir(folder()).mkpath(QStringLiteral("tmp"));
        ::chmod(QFile::encodeName(folder() + QStringLiteral("/tmp")).constData(), 01777);

        // The server listens on the socket alone, with no network port, and the policy asks for no
        // login, so lpadmin can add a printer without a password.
        write(QStringLiteral("cupsd.conf"),
            QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(socket()));
        const QString f = folder();
        // One arg() call fills every %1, which puts the server's spool, state and logs under the
        // temporary folder, apart from those of a system CUPS.
        write(QStringLiteral("cups-files.conf"),
            QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                           "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                           "PageLog %1/log/page_log\nPrintcap %1/printcap\n")
                .arg(f));
        // The process id keeps two runs at once from sharing a queue or a configuration file:
        // process 4321 gets /etc/cups/cups-pdf-pikomiru4321.conf.
        printer_ = QStringLiteral("pikomiru%1").arg(::getpid());
        // cups-pdf reads the configuration named after the printer's URI from /etc/cups only.
        pdfConfig_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(printer_);
        QFile config(pdfConfig_);
        if (!config.open(QIODevice::WriteOnly)) {
            why = QStringLiteral("cannot write %1").arg(pdfConfig_);
            return false;
        }
        // Out and AnonDirName name the same folder, so pdfs() finds the output whether or not
        // cups-pdf knows the job's user.
        config.write(QStringLiteral("Out %1/out\nAnonDirName %1/out\nSpool %1/pdfspool\nLog %1/log\n"
                                    "UserUMask 0000\n")
                         .arg(f)
                         .toLocal8Bit());
        config.close();

        cupsd_.setProcessChannelMode(QProcess::ForwardedChannels);
        // With -f cupsd stays in the foreground, so cupsd_ is the daemon itself. Otherwise it
        // would fork away and the destructor could not stop it.
        cupsd_.start(tool("cupsd"),
            { "-f", "-c", f + QStringLiteral("/cupsd.conf"), "-s", f + QStringLiteral("/cups-files.conf") });
        if (!cupsd_.waitForStarted()) {
            why = QStringLiteral("cupsd did not start: %1").arg(cupsd_.errorString());
            return false;
        }
        // A started process has not necessarily opened its socket yet: poll up to 100 times 50 ms,
        // about 5 seconds.
        for (int i = 0; i < 100 && !QFile::exists(socket()); ++i)
            QTest::qWait(50);
        if (!QFile::exists(socket())) {
            why = QStringLiteral("cupsd made no socket");
            return false;
        }
        return true;
    }

    // The URI must end in the printer's name, since that selects the configuration file start()
    // wrote. The queue becomes the default only if creating it succeeded. lpadmin finds the server
    // through the inherited CUPS_SERVER.
    bool addDefaultPdfPrinter()
    {
        return run("lpadmin",
                   { "-p", printer_, "-E", "-v", "cups-pdf:/" + printer_, "-P",
                       "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd" })
            && run("lpadmin", { "-d", printer_ });
    }

    // Waits until no job is left; false on a time-out.
    bool waitIdle(int seconds)
    {
        // Five rounds of 200 ms make a second, so waitIdle(60) polls up to 300 times, plus the
        // time lpstat itself takes.
        for (int i = 0; i < seconds * 5; ++i) {
            QProcess lpstat;
            lpstat.start(tool("lpstat"), { "-o" });
            lpstat.waitForFinished();
            // Empty output alone is not enough: an lpstat that fails may also print nothing there,
            // so its exit code must be 0 too.
            if (lpstat.exitCode() == 0 && lpstat.readAllStandardOutput().trimmed().isEmpty())
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    // Bare file names; the caller puts outFolder() in front.
    QStringList pdfs() const { return QDir(outFolder()).entryList({ "*.pdf" }, QDir::Files); }

    // Asks cupsd to end, kills it after 5 seconds, and waits, so that it no longer uses the folder
    // when dir_ removes it.
    ~PrintService()
    {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(5000))
                cupsd_.kill();
            cupsd_.waitForFinished();
        }
        // This file lies outside the temporary folder, so nothing else here removes it.
        if (!pdfConfig_.isEmpty())
            QFile::remove(pdfConfig_);
    }

private:
    void write(const QString& name, const QString& text)
    {
        QFile file(folder() + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toLocal8Bit());
    }

    // True only for a normal exit with code 0 within 30 seconds. A tool that cannot be started
    // gives false as well.
    static bool run(const char* program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(tool(program), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // Declared before cupsd_, so it is destroyed after it. The short path matters: Linux limits a
    // socket path to about 108 bytes, and this one with /cups.sock takes 35.
    QTemporaryDir dir_ { QStringLiteral("/tmp/pikomiru-cups-XXXXXX") };
    QProcess cupsd_;
    QString printer_;
    QString pdfConfig_;
};
#endif

} // namespace

// Printing the main window for real, through CUPS, onto a PDF printer.
class TestPrint : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, so noPrinterAtAll() must stay ahead of the
    // case that starts the server.
    void initTestCase();
    void noPrinterAtAll();
    void printsTheWindowOnTheDefaultPrinter();
    void cleanupTestCase();

private:
    std::unique_ptr<PrintService> service_;
    QString folder_;
};

void TestPrint::initTestCase()
{
    // Constructing the service makes its folder, which settles the socket path, but starts no
    // process.
    service_ = std::make_unique<PrintService>();
    // libcups reads the server once; it names our service from the start, running or not.
    qputenv("CUPS_SERVER", service_->socket().toLocal8Bit());
}

void TestPrint::noPrinterAtAll()
{
    // No print service is running yet: Qt finds no printer.
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    platform.answers = { platform::MessageAnswer::Yes };
    child<QAction>(window, "mnuPrint")->trigger();
    QCOMPARE(platform.printCount, 1);
    // The first message is the question answered with Yes, the second the failure checked below.
    QCOMPARE(platform.messages.size(), 2);
    QCOMPARE(platform.messages.at(1).text, QStringLiteral("印刷できません。プリンタが見つかりません。"));
    QCOMPARE(platform.messages.at(1).icon, platform::MessageIcon::Critical);
}

void TestPrint::printsTheWindowOnTheDefaultPrinter()
{
    const QString why = PrintService::unavailable();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private print service: ") + why));
    QString failure;
    QVERIFY2(service_->start(failure), qPrintable(failure));
    QVERIFY(service_->addDefaultPdfPrinter());

    QTemporaryDir dir;
    // Yellow top left, red top right, green bottom left, blue bottom right.
    const QString file = dir.filePath(QStringLiteral("quadrants.bmp"));
    fixtures::writeFile(file, fixtures::bmp24(fixtures::picture(QSize(64, 48), Qt::yellow, true)));
    TestPlatform platform;
    MainWindow window(platform);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(loadAndWait(window, file));

    // The No comes first, so a printCount of 1 after both rounds shows that only the Yes led to
    // printing.
    platform.answers = { platform::MessageAnswer::No };
    child<QAction>(window, "mnuPrint")->trigger();
    platform.answers = { platform::MessageAnswer::Yes };
    child<QAction>(window, "mnuPrint")->trigger();
    QCOMPARE(platform.printCount, 1);
    QCOMPARE(platform.messages.size(), 2); // the two questions, no failure
    QVERIFY2(service_->waitIdle(60), "the print job did not finish");
    // The PDF may show up a little after the queue empties, so allow another 50 times 100 ms.
    for (int i = 0; i < 50 && service_->pdfs().isEmpty(); ++i)
        QTest::qWait(100);
    const QStringList pdfs = service_->pdfs();
    QCOMPARE(pdfs.size(), 1); // one job: the No printed nothing

    // The page as an image: the window's picture is the one coloured area on white paper.
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess render;
    // With -singlefile the output is the prefix plus .png, without a page number. At 50 dpi an A4
    // page is about 413 x 585 pixels, quick to scan.
    render.start(tool("pdftoppm"),
        { "-png", "-r", "50", "-singlefile", service_->outFolder() + QLatin1Char('/') + pdfs.first(),
            prefix });
    QVERIFY(render.waitForFinished(30000));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // Grows from an empty rectangle to the bounds of all pixels that are not paper. The saturation
    // test catches pale colours that pass as bright: (255, 255, 190) has grey 244 but saturation
    // 65.
    QRect printed;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 240 || QColor(page.pixel(x, y)).saturation() > 60)
                printed |= QRect(x, y, 1, 1);
    QVERIFY2(printed.width() > 20 && printed.height() > 15, "nothing printed on the page");
    // Takes fractions of the printed area, so the check does not depend on where or how large the
    // page shows it: with left 100 and width 40, 0.25 reads column 110.
    const auto at = [&](double fx, double fy) {
        return QColor(page.pixel(
            printed.left() + int(fx * printed.width()), printed.top() + int(fy * printed.height())));
    };
    // Leaves room for colour conversion and smoothing: (40, 230, 30) passes as green. Any two of
    // the four colours differ by 255 in some channel, so none passes for another.
    const auto near = [](const QColor& seen, const QColor& wanted) {
        return qAbs(seen.red() - wanted.red()) < 60 && qAbs(seen.green() - wanted.green()) < 60
            && qAbs(seen.blue() - wanted.blue()) < 60;
    };
    const QList<std::tuple<double, double, QColor>> quadrants = {
        { 0.25, 0.25, QColor(Qt::yellow) },
        { 0.75, 0.25, QColor(Qt::red) },
        { 0.25, 0.75, QColor(Qt::green) },
        { 0.75, 0.75, QColor(Qt::blue) },
    };
    // The points are quadrant centres, away from blended edges. A mirrored or turned print fails,
    // as red would then stand where yellow is wanted, for example.
    for (const auto& [fx, fy, colour] : quadrants)
        QVERIFY2(near(at(fx, fy), colour),
            qPrintable(QStringLiteral("%1 at %2,%3 of %4x%5 printed, %6 wanted")
                           .arg(at(fx, fy).name())
                           .arg(fx)
                           .arg(fy)
                           .arg(printed.width())
                           .arg(printed.height())
                           .arg(colour.name())));
}

void TestPrint::cleanupTestCase()
{
    // Runs after a skipped or failed case too; if cupsd was never started, the destructor has no
    // process to stop.
    service_.reset();
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
