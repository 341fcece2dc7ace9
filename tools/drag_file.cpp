// drag_file: a small window that drags a file as a file manager does, for the screenshots of a
// drop (scripts/make-screenshots): a press of the mouse on it starts the drag of FILE, which
// ends where the button is let go; the program ends a few seconds later.
//   drag_file FILE

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace {

class DragSource : public QLabel
{
public:
    explicit DragSource(const QString &path) : QLabel(QFileInfo(path).fileName()), m_path(path)
    {
        setWindowTitle(QStringLiteral("drag_file"));
        setMinimumSize(160, 60);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(m_path)});
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction);
        // The target asks for the file's name once the drop is over: the source must still be
        // there to answer.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DragSource source(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    source.move(0, 0);
    source.show();
    return app.exec();
}
