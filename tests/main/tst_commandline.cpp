#include "app/CommandLine.h"

#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("nothing") << QStringList {} << "" << false << QStringList {};
    QTest::newRow("a file") << QStringList { "/p/a.bmp" } << "/p/a.bmp" << false << QStringList {};
    QTest::newRow("extra files ignored")
        << QStringList { "a.bmp", "b.bmp" } << "a.bmp" << false << QStringList {};
    QTest::newRow("version") << QStringList { "--version" } << "" << true << QStringList {};
    QTest::newRow("unknown option, file kept")
        << QStringList { "--zoom", "a.bmp" } << "a.bmp" << false << QStringList { "--zoom" };
    QTest::newRow("file named like an option after --")
        << QStringList { "--", "-x.bmp" } << "-x.bmp" << false << QStringList {};
    QTest::newRow("a lone dash is a name") << QStringList { "-" } << "-" << false << QStringList {};
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(bool, version);
    QFETCH(QStringList, unknown);
    arguments.prepend(QStringLiteral("pikomiru"));
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.file, file);
    QCOMPARE(line.version, version);
    QCOMPARE(line.unknownOptions, unknown);
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
