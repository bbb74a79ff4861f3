// A drag source for the end-to-end tests: a window that starts a real drag when pressed.
//   pikomiru_dragsource [--text TEXT] [FILE...]
// Drags the files (absolute paths) as a file list, or TEXT as plain text. A file's name is sent as
// the bytes it was given, percent-encoded, as file managers send names that are not UTF-8. Each drag's
// outcome is printed as "result: copy|move|link|none". The program stays up until it is killed.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget
{
public:
    Source(QList<QByteArray> files, QString text)
        : files_(std::move(files))
        , text_(std::move(text))
    {
        setWindowTitle(QStringLiteral("dragsource"));
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::darkMagenta));
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* mime = new QMimeData;
        if (!text_.isNull()) {
            mime->setText(text_);
        } else {
            QByteArray list;
            for (const QByteArray& file : files_)
                list += "file://" + file.toPercentEncoding("/") + "\r\n";
            mime->setData(QStringLiteral("text/uri-list"), list);
        }
        // Kept on the heap and never deleted while the program runs: the target may ask for the
        // data after exec() has returned.
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        const char* name = result == Qt::CopyAction ? "copy"
            : result == Qt::MoveAction              ? "move"
            : result == Qt::LinkAction              ? "link"
                                                    : "none";
        std::printf("result: %s\n", name);
        std::fflush(stdout);
    }

private:
    QList<QByteArray> files_;
    QString text_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    QString text;
    if (arguments.size() >= 2 && arguments.first() == "--text") {
        text = QString::fromUtf8(arguments.at(1));
        arguments = arguments.mid(2);
    }
    Source source(arguments, text);
    source.setGeometry(700, 500, 200, 150);
    source.show();
    return app.exec();
}
