// The yardsticks bench_startup measures the viewer against: a bare Qt main window with the viewer's
// title, menus and window size, loading Qt's Japanese texts as the viewer does; with --view FILE, a
// plain Qt viewer that reads FILE with QImageReader (allocation limit lifted) and scales it smoothly,
// once, to the window. Nothing of the viewer's own code is linked.
#include <QApplication>
#include <QImageReader>
#include <QLayout>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTranslator>

namespace {

class PictureWidget : public QWidget
{
public:
    QImage picture;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pikomiru"));
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&translator);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ピコミル"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("開く(&O)"));
    file->addSeparator();
    file->addAction(QStringLiteral("印刷(&P)"));
    file->addSeparator();
    file->addAction(QStringLiteral("終了(&X)"));
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addAction(QStringLiteral("フォームサイズに合わせる"))->setCheckable(true);
    view->addAction(QStringLiteral("画像サイズに合わせる"))->setCheckable(true);
    view->addSeparator();
    view->addAction(QStringLiteral("プレビュー表示"))->setCheckable(true);
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(QStringLiteral("バージョン(&V)"));

    auto* client = new PictureWidget;
    window.setCentralWidget(client);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.width() / 10, screen.height() / 10, screen.width() / 3, screen.height() / 3);

    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype viewAt = arguments.indexOf(QStringLiteral("--view"));
    if (viewAt >= 0 && viewAt + 1 < arguments.size()) {
        QImageReader::setAllocationLimit(0);
        QImageReader reader(arguments.at(viewAt + 1));
        const QImage picture = reader.read();
        window.layout()->activate();
        client->picture = picture.scaled(client->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    window.show();
    return app.exec();
}
