#include "support/TestPlatform.h"
#include "support/UserActions.h"
#include "windows/about/AboutDialog.h"
#include "windows/chooser/FolderChooser.h"
#include "windows/scroll/ScrollView.h"

#include <QApplication>
#include <QtTest>
#include <memory>

// A modal window has no minimise box, but a window manager may minimise it all the same, and its
// owner with it: it comes back at once, in its normal state and active, so that something is left on
// the screen to take the input.
class TestModalMinimise : public QObject
{
    Q_OBJECT
private slots:
    void comesBackWhenMinimised_data();
    void comesBackWhenMinimised();
};

void TestModalMinimise::comesBackWhenMinimised_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("chooser") << "chooser";
    QTest::newRow("about") << "about";
    QTest::newRow("scroll view") << "scroll";
}

void TestModalMinimise::comesBackWhenMinimised()
{
    QFETCH(QString, window);
    TestPlatform platform;
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("chooser"))
        dialog = std::make_unique<FolderChooser>(platform);
    else if (window == QLatin1String("about"))
        dialog = std::make_unique<AboutDialog>(platform);
    else
        dialog = std::make_unique<ScrollView>(platform, QString(), pictures::PictureLoad {});
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    const QSize size = dialog->size();

    dialog->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!(dialog->windowState() & Qt::WindowMinimized));
    QVERIFY(dialog->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), dialog.get());
    QCOMPARE(dialog->size(), size);
    // Minimised again, it comes back again.
    dialog->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!(dialog->windowState() & Qt::WindowMinimized));
}

QTEST_MAIN(TestModalMinimise)
#include "tst_modal_minimise.moc"
