/*
 * Installs the Japanese translator for Qt and checks, one table row for each button, how a message
 * box built afterwards captions Yes, No and OK.
 */
#include "app/Application.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

// Qt's own buttons speak Japanese once the program's translations are in.
class TestJapanese : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data();
    void buttons();
};

void TestJapanese::buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << QStringLiteral("はい");
    QTest::newRow("No") << int(QMessageBox::No) << QStringLiteral("いいえ");
    QTest::newRow("OK") << int(QMessageBox::Ok) << QStringLiteral("OK");
}

void TestJapanese::buttons()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    // Static, so the translator outlives the row that installs it; later rows reuse the stored
    // result.
    static QTranslator translator;
    static const bool installed = installQtJapanese(translator);
    QVERIFY(installed);
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
    // The mnemonic ampersand is dropped and only the start compared, so a suffix such as (Y) does
    // no harm.
    QVERIFY(
        box.button(QMessageBox::StandardButton(button))->text().remove(QLatin1Char('&')).startsWith(caption));
}

QTEST_MAIN(TestJapanese)
#include "tst_japanese.moc"
